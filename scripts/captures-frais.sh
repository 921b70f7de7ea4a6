#!/usr/bin/env bash
# The pictures of the fees screen ("/frais"): a line with a monthly recurrence among the demo
# school's lines, seen by the manager at the three widths, light and dark; the "Nouvelle ligne"
# dialog (Ctrl+N); the recurrence dialog opened from a line's menu; the administrator's view.
# Writes PNGs into DIR (default captures/).
#
#   scripts/captures-frais.sh [DIR]
#
# A server already answering on 127.0.0.1:8080 is used as it is: when it was built from another
# tree, run this inside a network namespace of its own (as root: unshare -n, with lo up and a
# default route so that the client does not see itself offline).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-captures}"
mkdir -p "$dir"
. scripts/serveur-demo.sh
serveur_demo_assurer
api="$VELARO_DEMO_API"

# A line "Goûter" with a monthly recurrence (September to May, 5th of the month), made once.
gerant="gerant@demo.velaro.test"
jeton="$(jeton_demo "$gerant")"
auth=(-H "Authorization: Bearer $jeton" -H 'Content-Type: application/json')
annee="$(curl -s "$api/annees" "${auth[@]}" |
  python3 -c 'import json,sys; a=json.load(sys.stdin); print(next((x["id"] for x in a if x.get("active")), a[0]["id"]))')"
ligne="$(curl -s "$api/annees/$annee/lignes-facturation" "${auth[@]}" |
  python3 -c 'import json,sys; print(next((l["id"] for l in json.load(sys.stdin) if l["libelle"] == "Goûter"), ""))')"
if [ -z "$ligne" ]; then
  ligne="$(curl -s "$api/annees/$annee/lignes-facturation" "${auth[@]}" \
    -d '{"libelle":"Goûter","type":"AUTRE","portee":"ETABLISSEMENT","classe_ids":[],"differencie_par_classe":false,"obligatoire":false,"ordre_imputation":4,"ordre_affichage":4}' |
    python3 -c 'import json,sys; print(json.load(sys.stdin)["id"])')"
  curl -s -o /dev/null -X PATCH "$api/lignes-facturation/$ligne" "${auth[@]}" \
    -d '{"recurrence":"MENSUELLE","recurrence_jour":5}'
  curl -s -o /dev/null "$api/lignes-facturation/$ligne/generer-recurrence" "${auth[@]}" \
    -d "{\"montant\":7000,\"date_debut\":\"$(date +%Y)-09-01\",\"date_fin\":\"$(( $(date +%Y) + 1 ))-05-31\"}"
fi

shot=(scripts/screenshot.sh)
route="/frais"
"${shot[@]}" "$dir/frais-1400x900.png" --size 1400x900 --login "$gerant" --route "$route" --wait 6
"${shot[@]}" "$dir/frais-1100x800.png" --size 1100x800 --login "$gerant" --route "$route" --wait 6
"${shot[@]}" "$dir/frais-800x900.png" --size 800x900 --login "$gerant" --route "$route" --wait 6
"${shot[@]}" "$dir/frais-1400x900-sombre.png" --size 1400x900 --login "$gerant" --route "$route" --dark --wait 6
"${shot[@]}" "$dir/frais-1100x800-sombre.png" --size 1100x800 --login "$gerant" --route "$route" --dark --wait 6
"${shot[@]}" "$dir/frais-800x900-sombre.png" --size 800x900 --login "$gerant" --route "$route" --dark --wait 6
# The creation dialog (Ctrl+N), light and dark.
"${shot[@]}" "$dir/frais-nouvelle-ligne-1400x900.png" --size 1400x900 --login "$gerant" --route "$route" --wait 6 --key ctrl+n
"${shot[@]}" "$dir/frais-nouvelle-ligne-1100x800.png" --size 1100x800 --login "$gerant" --route "$route" --wait 6 --key ctrl+n
"${shot[@]}" "$dir/frais-nouvelle-ligne-800x900-sombre.png" --size 800x900 --login "$gerant" --route "$route" --dark --wait 6 --key ctrl+n
# The recurrence dialog: the menu of "Goûter" (the last card; its button at the right), second entry.
"${shot[@]}" "$dir/frais-recurrence-1400x900.png" --size 1400x900 --login "$gerant" --route "$route" --wait 6 \
  --click "${FRAIS_MENU_1400:-1347,527}" --key "Down Down Return"
"${shot[@]}" "$dir/frais-recurrence-1100x800.png" --size 1100x800 --login "$gerant" --route "$route" --wait 6 \
  --click "${FRAIS_MENU_1100:-1047,527}" --key "Down Down Return"
"${shot[@]}" "$dir/frais-recurrence-800x900-sombre.png" --size 800x900 --login "$gerant" --route "$route" --dark --wait 6 \
  --click "${FRAIS_MENU_800:-755,586}" --key "Down Down Return"
# The administrator sees the same controls, once the demo school is picked on the chooser (the
# first card; the key waits for the page).
"${shot[@]}" "$dir/frais-admin-1100x800.png" --size 1100x800 --login admin@demo.velaro.test --route "$route" --wait 7 \
  --click "${FRAIS_ECOLE_1100:-420,380}" --key "shift sleep 6"
echo "captures in $dir"
