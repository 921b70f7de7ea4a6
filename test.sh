#!/usr/bin/env bash
# Builds VELARO and runs the whole test suite; the QML tests draw on a virtual X server.
# VELARO_PRESET chooses the CMake preset (dev by default; CI uses ci, where warnings are errors).
set -euo pipefail
cd "$(dirname "$0")"

preset="${VELARO_PRESET:-dev}"
scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest --preset "$preset" -j2 "$@"
