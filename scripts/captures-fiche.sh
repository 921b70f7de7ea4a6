#!/usr/bin/env bash
# The pictures of a student's file: a student of the demo school whose schedule is partly paid,
# seen by the secretary at the three widths, light and dark, and by the manager (no money).
# Writes PNGs into DIR (default captures/).
#
#   scripts/captures-fiche.sh [DIR]
#
# A server already answering on 127.0.0.1:8080 is used as it is: when it was built from another
# tree, run this inside a network namespace of its own (as root: unshare -n, with lo up and a
# default route so that the client does not see itself offline).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-captures}"
mkdir -p "$dir"
# The demo server, kept for every picture (screenshot.sh uses the one already running).
. scripts/serveur-demo.sh
serveur_demo_assurer
api="$VELARO_DEMO_API"

# The first active student with something paid and something left to pay.
jeton="$(jeton_demo "secretaire@demo.velaro.test")"
eleve="$(curl -s "$api/eleves?repertoire=actifs&page=1&page_size=100" -H "Authorization: Bearer $jeton" |
  python3 -c 'import json,sys
items = json.load(sys.stdin)["items"]
print(next(i["id"] for i in items if (i.get("total_paye") or 0) > 0 and (i.get("reste_a_payer") or 0) > 0))')"

shot=(scripts/screenshot.sh)
route="/eleves/$eleve"
secretaire="secretaire@demo.velaro.test"
"${shot[@]}" "$dir/fiche-1400x900.png" --size 1400x900 --login "$secretaire" --route "$route" --wait 6
"${shot[@]}" "$dir/fiche-1100x800.png" --size 1100x800 --login "$secretaire" --route "$route" --wait 6
"${shot[@]}" "$dir/fiche-800x900.png" --size 800x900 --login "$secretaire" --route "$route" --wait 6
"${shot[@]}" "$dir/fiche-1400x900-sombre.png" --size 1400x900 --login "$secretaire" --route "$route" --dark --wait 6
"${shot[@]}" "$dir/fiche-800x900-sombre.png" --size 800x900 --login "$secretaire" --route "$route" --dark --wait 6
# The manager is shown identity and class only.
"${shot[@]}" "$dir/fiche-gerant-1100x800.png" --size 1100x800 --login gerant@demo.velaro.test --route "$route" --wait 6
