#!/usr/bin/env bash
# Resident memory of the client with the demo school's dashboard open after the first sync,
# against the 150 MiB budget.
#
#   bench/memoire_accueil.sh [IDENTIFIER]     (default: the demo secretary)
#
# Signs in through scripts/screenshot.sh (demo server started when none answers), waits for the
# first sync to settle, and reads the client's VmRSS. Last line: "ratio X" = RSS / 150 MiB.
set -euo pipefail
cd "$(dirname "$0")/.."
identifiant="${1:-secretaire@demo.velaro.test}"
dossier="$(mktemp -d)"
trap 'rm -rf "$dossier"' EXIT
# Under Xvfb the OpenGL scene graph runs on Mesa's llvmpipe, whose JIT alone takes about 100 MiB
# that a desktop's GPU driver does not; the budget is checked with Qt Quick's software renderer,
# and the llvmpipe figure is printed beside it.
mesurer() {
  env "$@" scripts/screenshot.sh "$dossier/accueil.png" --size 1400x900 --login "$identifiant" \
    --wait 12 --rss "$dossier/rss" >/dev/null
  cat "$dossier/rss"
}
gl_kb="$(mesurer QT_QUICK_BACKEND=)"
logiciel_kb="$(mesurer QT_QUICK_BACKEND=software)"
awk -v gl="$gl_kb" -v sw="$logiciel_kb" 'BEGIN {
  printf "rss (OpenGL on llvmpipe) %.1f MiB\n", gl / 1024
  printf "rss (software renderer) %.1f MiB, budget 150 MiB\n", sw / 1024
  printf "ratio %.2f\n", sw / 1024 / 150
}'
