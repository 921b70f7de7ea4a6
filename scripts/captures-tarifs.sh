#!/usr/bin/env bash
# The pictures of "Tarifs": the classes page, each step of the fee scale wizard with a realistic
# scale (registration 25 000, tuition 180 000 over nine months) and the read-only scale, as the
# manager and the administrator (yearly totals) see them, light and dark, at the desk's widths.
# Writes PNGs into DIR (default captures/).
#
#   scripts/captures-tarifs.sh [DIR]
#
# A server already answering on 127.0.0.1:8080 is used as it is: when it was built from another
# tree (without PUT /classes/{id}/bareme), run this inside a network namespace of its own (as root:
# unshare -n, with lo up), e.g. unshare -n bash -c 'ip link set lo up; scripts/captures-tarifs.sh'.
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
  data_dir="$(mktemp -d)"
  "$build_dir/bin/velaro-server" --port "$port" --db "$data_dir/demo.sqlite" --demo >>"$data_dir/server.log" 2>&1 &
  server_pid=$!
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    curl -s -o /dev/null --max-time 1 "$api/health" && break
    sleep 0.1
  done
fi

jeton="$(curl -s "$api/auth/login" -H 'Content-Type: application/json' \
  -d "{\"identifiant\":\"gerant@demo.velaro.test\",\"mot_de_passe\":\"$VELARO_DEMO_PASSWORD\"}" |
  python3 -c 'import json,sys; print(json.load(sys.stdin)["access"])')"
appel() { curl -s -X "$1" "$api$2" -H "Authorization: Bearer $jeton" -H 'Content-Type: application/json' ${3:+-d "$3"}; }
nouvelle_classe() {
  appel POST /classes "{\"nom\":\"$1\",\"capacite\":35}" | python3 -c 'import json,sys; print(json.load(sys.stdin)["id"])'
}

# A class without a scale for the wizard, and one with the realistic scale for the read-only card.
suffixe="$(date +%H%M%S)"
neuve="$(nouvelle_classe "6ème A $suffixe")"
prete="$(nouvelle_classe "6ème B $suffixe")"
bareme="$(python3 - <<'PY'
import calendar, datetime, json
debut = datetime.date.today().year + (1 if datetime.date.today().month > 9 else 0)
noms = ["septembre", "octobre", "novembre", "décembre", "janvier", "février", "mars", "avril", "mai"]
e = [{"type": "INSCRIPTION", "libelle": "Frais d'inscription", "montant": 25000,
      "date_limite": (datetime.date.today() + datetime.timedelta(days=15)).isoformat()}]
for i, nom in enumerate(noms):
    a, m = (debut, 9 + i) if i < 4 else (debut + 1, i - 3)
    e.append({"type": "SCOLARITE", "libelle": f"Scolarité — {nom} {a}", "montant": 20000,
              "date_limite": datetime.date(a, m, calendar.monthrange(a, m)[1]).isoformat()})
e.append({"type": "AUTRE", "libelle": "Tenue scolaire", "montant": 7500,
          "date_limite": (datetime.date.today() + datetime.timedelta(days=30)).isoformat()})
print(json.dumps({"echeances": e}, ensure_ascii=False))
PY
)"
appel PUT "/classes/$prete/bareme" "$bareme" >/dev/null

shot=(scripts/screenshot.sh)
gerant="gerant@demo.velaro.test"
admin="admin@demo.velaro.test"

# The classes page: the administrator sees the yearly totals, the manager does not.
"${shot[@]}" "$dir/tarifs-admin-1400x900.png" --size 1400x900 --login "$admin" --route /classes --wait 6
"${shot[@]}" "$dir/tarifs-admin-800x900.png" --size 800x900 --login "$admin" --route /classes --wait 6
"${shot[@]}" "$dir/tarifs-gerant-1100x800.png" --size 1100x800 --login "$gerant" --route /classes --wait 6
"${shot[@]}" "$dir/tarifs-admin-1400x900-sombre.png" --size 1400x900 --login "$admin" --route /classes --dark --wait 6

# The wizard: step 1, then step 2 with the prices typed, then step 3 in "Mensuel (9 mois)"
# (Enter continues each step; Tab from the chosen "3 périodes" chip reaches the monthly chip).
route="/classes/$neuve"
"${shot[@]}" "$dir/assistant-1-classe-1400x900.png" --size 1400x900 --login "$gerant" --route "$route" --wait 6
"${shot[@]}" "$dir/assistant-2-prix-1400x900.png" --size 1400x900 --login "$gerant" --route "$route" --wait 6 \
  --key Return --type $'25000\t180000'
"${shot[@]}" "$dir/assistant-3-periodes-1400x900.png" --size 1400x900 --login "$gerant" --route "$route" --wait 6 \
  --key Return --type $'25000\t180000\n\t '
"${shot[@]}" "$dir/assistant-3-periodes-1100x800-sombre.png" --size 1100x800 --login "$gerant" --route "$route" \
  --dark --wait 6 --key Return --type $'25000\t180000\n\t '
"${shot[@]}" "$dir/assistant-3-periodes-800x900.png" --size 800x900 --login "$gerant" --route "$route" --wait 6 \
  --key Return --type $'25000\t180000\n\t '

# The read-only scale.
route="/classes/$prete"
"${shot[@]}" "$dir/bareme-lecture-1400x900.png" --size 1400x900 --login "$admin" --route "$route" --wait 6
"${shot[@]}" "$dir/bareme-lecture-1100x800-sombre.png" --size 1100x800 --login "$admin" --route "$route" --dark --wait 6
"${shot[@]}" "$dir/bareme-lecture-800x900.png" --size 800x900 --login "$admin" --route "$route" --wait 6
