#!/usr/bin/env bash
# Builds VELARO and runs the whole test suite; the QML tests draw on a virtual X server.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev

exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest --preset dev -j2 "$@"
