#!/usr/bin/env bash
# Makes the pictures listed in scripts/captures.tsv (one line per screen, size and theme set).
#
#   scripts/captures.sh [DIR] [PATTERN]
#
# Writes into DIR (captures/ by default; docs/captures holds the ones kept in the repository).
# PATTERN (an extended regular expression) keeps the lines whose name matches: a new screen is one
# line of the table, and `scripts/captures.sh captures audit` remakes its pictures alone.
# The client, the server and the tests are taken from VELARO_BUILD_DIR (build/dev by default).
# A server already answering on 127.0.0.1:8080 is used as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
racine="$PWD"
dir="${1:-captures}"
motif="${2:-.}"
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
build="${VELARO_BUILD_DIR:-build/dev}"
tests="$(cd "$build/tests" && pwd)"
. scripts/serveur-demo.sh
# A server of its own on fresh data: the lines below add classes and fees to the demo school.
serveur_demo_assurer "$(mktemp -d)"

compte() {
  case "$1" in
    -) ;;
    super) echo "super@velaro.test" ;;
    *) echo "$1@demo.velaro.test" ;;
  esac
}

# A student who paid part of the fees: the file shows payments and what remains.
eleve_avec_reste() {
  local jeton
  jeton="$(jeton_demo "secretaire@demo.velaro.test")"
  curl -s "$VELARO_DEMO_API/eleves?repertoire=actifs&page=1&page_size=100" -H "Authorization: Bearer $jeton" |
    python3 -c 'import json,sys
items = json.load(sys.stdin)["items"]
print(next(i["id"] for i in items if (i.get("total_paye") or 0) > 0 and (i.get("reste_a_payer") or 0) > 0))'
}

# An optional monthly line "Goûter", made once, for the fees screen's recurrence.
ligne_gouter() {
  local jeton annee ligne
  jeton="$(jeton_demo "gerant@demo.velaro.test")"
  local auth=(-H "Authorization: Bearer $jeton" -H 'Content-Type: application/json')
  annee="$(curl -s "$VELARO_DEMO_API/annees" "${auth[@]}" |
    python3 -c 'import json,sys; a=json.load(sys.stdin); print(next((x["id"] for x in a if x.get("active")), a[0]["id"]))')"
  ligne="$(curl -s "$VELARO_DEMO_API/annees/$annee/lignes-facturation" "${auth[@]}" |
    python3 -c 'import json,sys; print(next((l["id"] for l in json.load(sys.stdin) if l["libelle"] == "Goûter"), ""))')"
  [ -n "$ligne" ] && return 0
  ligne="$(curl -s "$VELARO_DEMO_API/annees/$annee/lignes-facturation" "${auth[@]}" \
    -d '{"libelle":"Goûter","type":"AUTRE","portee":"ETABLISSEMENT","classe_ids":[],"differencie_par_classe":false,"obligatoire":false,"ordre_imputation":4,"ordre_affichage":4}' |
    python3 -c 'import json,sys; print(json.load(sys.stdin)["id"])')"
  curl -s -o /dev/null -X PATCH "$VELARO_DEMO_API/lignes-facturation/$ligne" "${auth[@]}" \
    -d '{"recurrence":"MENSUELLE","recurrence_jour":5}'
  curl -s -o /dev/null "$VELARO_DEMO_API/lignes-facturation/$ligne/generer-recurrence" "${auth[@]}" \
    -d "{\"montant\":7000,\"date_debut\":\"$(date +%Y)-09-01\",\"date_fin\":\"$(( $(date +%Y) + 1 ))-05-31\"}"
}

# Two classes of the gérant's school: one without a fee scale (the wizard), one with (its scale).
classe_neuve=""
classe_prete=""
classes() {
  local jeton suffixe
  jeton="$(jeton_demo "gerant@demo.velaro.test")"
  appel() { curl -s -X "$1" "$VELARO_DEMO_API$2" -H "Authorization: Bearer $jeton" -H 'Content-Type: application/json' ${3:+-d "$3"}; }
  nouvelle() { appel POST /classes "{\"nom\":\"$1\",\"capacite\":35}" | python3 -c 'import json,sys; print(json.load(sys.stdin)["id"])'; }
  suffixe="$(date +%H%M%S)"
  classe_neuve="$(nouvelle "6ème A $suffixe")"
  classe_prete="$(nouvelle "6ème B $suffixe")"
  appel PUT "/classes/$classe_prete/bareme" "$(python3 - <<'PY'
import calendar, datetime, json
debut = datetime.date.today().year + (1 if datetime.date.today().month > 9 else 0)
noms = ["septembre", "octobre", "novembre", "décembre", "janvier", "février", "mars", "avril", "mai"]
e = [{"type": "INSCRIPTION", "libelle": "Frais d’inscription", "montant": 25000,
      "date_limite": (datetime.date.today() + datetime.timedelta(days=15)).isoformat()}]
for i, nom in enumerate(noms):
    a, m = (debut, 9 + i) if i < 4 else (debut + 1, i - 3)
    e.append({"type": "SCOLARITE", "libelle": f"Scolarité — {nom} {a}", "montant": 20000,
              "date_limite": datetime.date(a, m, calendar.monthrange(a, m)[1]).isoformat()})
e.append({"type": "AUTRE", "libelle": "Tenue scolaire", "montant": 7500,
          "date_limite": (datetime.date.today() + datetime.timedelta(days=30)).isoformat()})
print(json.dumps({"echeances": e}, ensure_ascii=False))
PY
)" >/dev/null
}

eleve=""
champ() { local v="${1#"${1%%[![:space:]]*}"}"; echo "${v%"${v##*[![:space:]]}"}"; }

while IFS= read -r ligne || [ -n "$ligne" ]; do
  [[ -z "${ligne// }" || "$ligne" == \#* ]] && continue
  IFS='|' read -r -a f <<<"$ligne"
  for i in "${!f[@]}"; do f[i]="$(champ "${f[i]}")"; done
  genre="${f[0]}"
  if [ "$genre" = preparer ]; then
    case "${f[1]}" in
      ligne_gouter) ligne_gouter ;;
      classes) classes ;;
      *) echo "étape inconnue : ${f[1]}" >&2; exit 1 ;;
    esac
    continue
  fi
  nom="${f[1]}"
  [[ "$nom" =~ $motif ]] || continue
  case "$genre" in
    ecran)
      login="$(compte "${f[2]}")"
      route="${f[3]}"
      case "$route" in
        @eleve@)
          [ -n "$eleve" ] || eleve="$(eleve_avec_reste)"
          route="/eleves/$eleve" ;;
        @classe_neuve@) route="/classes/$classe_neuve" ;;
        @classe_prete@) route="/classes/$classe_prete" ;;
      esac
      read -r -a options <<<"${f[6]:-}"
      IFS=',' read -r -a tailles <<<"${f[4]}"
      IFS=',' read -r -a themes <<<"${f[5]}"
      for taille in "${tailles[@]}"; do
        for theme in "${themes[@]}"; do
          args=(--size "$taille")
          [ -n "$login" ] && args+=(--login "$login" --wait 6)
          [ "$route" != - ] && args+=(--route "$route")
          suffixe=""
          [ "$theme" = sombre ] && { args+=(--dark); suffixe="-sombre"; }
          scripts/screenshot.sh "$dir/$nom-$taille$suffixe.png" "${args[@]}" "${options[@]}" >/dev/null
          echo "$dir/$nom-$taille$suffixe.png"
        done
      done ;;
    qml)
      (cd "$dir" && LC_ALL=C.UTF-8 QT_QUICK_CONTROLS_STYLE=Material xvfb-run -a -s "-screen 0 1600x1000x24" \
        "$tests/velaro_qml_tests" -input "$racine/${f[2]}" >/dev/null)
      echo "$dir: $nom" ;;
    pdf)
      fonction=()
      [ -n "${f[4]:-}" ] && fonction=("${f[4]}")
      env "${f[3]}=$dir/$nom.pdf" LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen "$tests/${f[2]}" "${fonction[@]}" >/dev/null
      pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$dir/$nom.pdf" "$dir/$nom"
      echo "$dir/$nom.png" ;;
    *) echo "genre inconnu : $genre" >&2; exit 1 ;;
  esac
done <scripts/captures.tsv
