#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing VELARO need.
# Does nothing when they are all present already.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-declarative-dev qt6-svg-dev qt6-httpserver-dev
  qt6-declarative-dev-tools qt6-tools-dev-tools libgl-dev
  qml6-module-qtquick qml6-module-qtqml qml6-module-qtquick-controls
  qml6-module-qtquick-templates qml6-module-qtquick-layouts qml6-module-qtquick-window
  qml6-module-qtquick-dialogs qml6-module-qtquick-shapes qml6-module-qtqml-workerscript
  qml6-module-qttest qml6-module-qt5compat-graphicaleffects qt6-image-formats-plugins
  qt6-pdf-dev qml6-module-qtquick-pdf qt6-charts-dev qml6-module-qtcharts qt6-translations-l10n
  qcoro-qt6-dev qtkeychain-qt6-dev libsqlite3-dev sqlite3 libssl-dev libsodium-dev libsimdjson-dev libqrencode-dev
  xvfb xauth xdotool x11-apps imagemagick poppler-utils dbus-x11
  curl ccache
  desktop-file-utils appstream dpkg-dev file groff-base man-db systemd
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installation des paquets manquants : ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
