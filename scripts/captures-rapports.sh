#!/usr/bin/env bash
# The pictures of the reports screen (secretary) and of the audit log (manager) in the demo school, at
# the three widths, light and dark. Writes PNGs into DIR (default captures/).
#
#   scripts/captures-rapports.sh [DIR]
#
# A server already answering on 127.0.0.1:8080 is used as it is: when it was built from another
# tree, run this inside a network namespace of its own (as root: unshare -n, with lo up and a
# default route so that the client does not see itself offline).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-captures}"
mkdir -p "$dir"
build_dir="${VELARO_BUILD_DIR:-build/dev}"
port=8080
api="http://127.0.0.1:${port}/api/v1"
export VELARO_DEMO_PASSWORD="${VELARO_DEMO_PASSWORD:-velaro-demo}"

server_pid=""
if ! curl -s -o /dev/null --max-time 2 "$api/health"; then
  data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/velaro-server"
  mkdir -p "$data_dir"
  "$build_dir/bin/velaro-server" --port "$port" --db "$data_dir/demo.sqlite" --demo >>"$data_dir/server.log" 2>&1 &
  server_pid=$!
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    curl -s -o /dev/null --max-time 1 "$api/health" && break
    sleep 0.1
  done
fi

shot=(scripts/screenshot.sh)
secretaire="secretaire@demo.velaro.test"
gerant="gerant@demo.velaro.test"
for taille in 1400x900 1100x800 800x900; do
  "${shot[@]}" "$dir/rapports-$taille.png" --size "$taille" --login "$secretaire" --route /rapports --wait 5
  "${shot[@]}" "$dir/rapports-$taille-sombre.png" --size "$taille" --login "$secretaire" --route /rapports --dark --wait 5
  "${shot[@]}" "$dir/audit-$taille.png" --size "$taille" --login "$gerant" --route /audit --wait 6
  "${shot[@]}" "$dir/audit-$taille-sombre.png" --size "$taille" --login "$gerant" --route /audit --dark --wait 6
done
