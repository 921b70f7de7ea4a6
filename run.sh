#!/usr/bin/env bash
# Builds VELARO and starts it, with the local reference server and its demo school
# when no server answers on 127.0.0.1:8080 yet.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev

exec scripts/start-with-server.sh build/dev/bin/velaro "$@"
