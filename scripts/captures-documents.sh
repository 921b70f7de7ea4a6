#!/usr/bin/env bash
# The pictures of the document view: a receipt from velaro-server shown inside the program, light
# and dark at 1400×900, 1100×800 and 800×900, and a saved CSV with the offer to open it. Writes into
# DIR (default captures/). Needs the build (VELARO_BUILD_DIR, default build/dev): velaro_qml_tests
# and tst_e2e_encaissement_e2e (which makes the receipt).
#
#   scripts/captures-documents.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
racine="$PWD"
build="${VELARO_BUILD_DIR:-build/dev}"
dir="${1:-captures}"
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
tests="$(cd "$build/tests" && pwd)"

if [ ! -f "$dir/recu.pdf" ]; then
  VELARO_COPIE_RECU="$dir/recu.pdf" LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen \
    "$tests/tst_e2e_encaissement_e2e" >/dev/null
fi

(cd "$dir" && LC_ALL=C.UTF-8 QT_QUICK_CONTROLS_STYLE=Material xvfb-run -a -s "-screen 0 1600x1000x24" \
  "$tests/velaro_qml_tests" -input "$racine/tests/captures/tst_captures_documents.qml" >/dev/null)

cd "$dir" && ls -1 visionneuse-*.png
