#!/usr/bin/env bash
# Starts the demo server on 127.0.0.1:8080 unless one already answers there, then runs
# the given client command; the server started here stops with the client.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/serveur-demo.sh
serveur_demo_assurer

"$@"
