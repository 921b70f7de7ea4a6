#!/usr/bin/env bash
# The pictures of the student form, to look at after a change: creation mode and the full-class
# question, light and dark, at 1400x900 and 800x900. Writes PNGs into DIR (default captures/).
# Uses the QML test runner of $VELARO_BUILD_DIR (build/dev by default) on its own X server.
#
#   scripts/captures-formulaire.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
racine="$PWD"
build="${VELARO_BUILD_DIR:-build/dev}"
dir="${1:-captures}"
mkdir -p "$dir"
[ -x "$build/tests/velaro_qml_tests" ] || cmake --build "$build" --target velaro_qml_tests
runner="$(cd "$build/tests" && pwd)/velaro_qml_tests"
cd "$dir"
LC_ALL=C.UTF-8 QT_QUICK_CONTROLS_STYLE=Material xvfb-run -a -s "-screen 0 1600x1000x24" \
  "$runner" -input "$racine/scripts/captures/capture_formulaire.qml"
ls formulaire-*.png
