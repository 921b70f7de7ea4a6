#!/usr/bin/env bash
# Builds the Release preset and makes, in dist/: velaro-linux.tar.gz (run bin/velaro from the
# unpacked folder on Debian 12 with the Qt packages) and velaro_<version>_amd64.deb.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
deps_qml=$(scripts/deps-qml-debian.sh)
# Never the crash-injection hook of the test builds in a package.
cmake --preset release -DCMAKE_INSTALL_PREFIX=/usr -DVELARO_DEB_DEPENDS_QML="$deps_qml" -DVELARO_POINTS_DE_CRASH=OFF
cmake --build --preset release
if grep -l VELARO_CHAOS_KILL_AT build/release/bin/velaro build/release/bin/velaro-server; then
  echo "package.sh: the binaries above carry the crash-injection hook" >&2
  exit 1
fi
mkdir -p dist
(cd build/release && cpack -B "$PWD/../../dist")
rm -rf dist/_CPack_Packages
ls -l dist/velaro-linux.tar.gz dist/velaro_*_amd64.deb
