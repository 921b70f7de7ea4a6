#!/usr/bin/env bash
# Starts the demo server on 127.0.0.1:8080 unless one already answers there, then runs
# the given client command; the server started here stops with the client.
set -euo pipefail
cd "$(dirname "$0")/.."

server="${VELARO_BUILD_DIR:-build/dev}/bin/velaro-server"
port=8080
data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/velaro-server"
export VELARO_DEMO_PASSWORD="${VELARO_DEMO_PASSWORD:-velaro-demo}"

server_pid=""
if ! curl -s -o /dev/null --max-time 2 "http://127.0.0.1:${port}/api/v1/health"; then
  if [ -x "$server" ] && "$server" --help 2>/dev/null | grep -q -- '--demo'; then
    mkdir -p "$data_dir"
    "$server" --port "$port" --db "$data_dir/demo.sqlite" --demo >>"$data_dir/server.log" 2>&1 &
    server_pid=$!
    trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true' EXIT
    for _ in $(seq 1 100); do
      curl -s -o /dev/null --max-time 1 "http://127.0.0.1:${port}/api/v1/health" && break
      sleep 0.1
    done
  fi
fi

"$@"
