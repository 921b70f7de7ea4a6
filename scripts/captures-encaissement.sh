#!/usr/bin/env bash
# The pictures of the collection dialog, to look at after a change: the dialog of a student who
# owes money, with an amount typed, the preview of its allocation and change to give back, then
# its confirmation; light and dark, at 1400×900 and 800×900. Writes PNGs into DIR (default
# captures/). Needs the QML test runner built (cmake --build build/dev --target velaro_qml_tests).
#
#   scripts/captures-encaissement.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
racine="$PWD"
build="${VELARO_BUILD_DIR:-build/dev}"
dir="${1:-captures}"
mkdir -p "$dir"
cd "$dir"
LC_ALL=C.UTF-8 QT_QUICK_CONTROLS_STYLE=Material xvfb-run -a -s "-screen 0 1600x1000x24" \
  "$racine/$build/tests/velaro_qml_tests" -input "$racine/tests/captures/tst_captures_encaissement.qml"
ls -1 paiement-*.png confirmation-*.png
