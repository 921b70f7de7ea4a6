#!/usr/bin/env bash
# The pictures of "Tarifs": the classes page, each step of the fee scale wizard with a realistic
# scale (registration 25 000, tuition 180 000 over nine months), the read-only scale and that
# scale back in the wizard (with its other fee), as the manager and as the administrator (who
# sees the yearly totals and first picks the demo school), light and dark, at 1400x900, 1100x800
# and 800x900. Writes PNGs into DIR (default captures/).
#
#   scripts/captures-tarifs.sh [DIR]
#
# A server already answering on 127.0.0.1:8080 is used as it is: when it was built from another
# tree (without PUT /classes/{id}/bareme), run this inside a network namespace of its own (as root:
# unshare -n, with lo up and a default route, or the client sees itself offline), e.g.
#   unshare -n bash -c 'ip link set lo up; ip route add default dev lo; scripts/captures-tarifs.sh'
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-captures}"
mkdir -p "$dir"
. scripts/serveur-demo.sh
serveur_demo_assurer "$(mktemp -d)"
api="$VELARO_DEMO_API"

jeton="$(jeton_demo "gerant@demo.velaro.test")"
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

# The administrator has two schools and lands on the chooser: a click on the demo school's card
# (the first one) opens it, then the route; the keys wait for the page before going on.
carte_ecole() {
  case "$1" in
    1400x900) echo "${TARIFS_ECOLE_1400:-560,420}" ;;
    1100x800) echo "${TARIFS_ECOLE_1100:-420,380}" ;;
    *) echo "${TARIFS_ECOLE_800:-260,400}" ;;
  esac
}
# Where "Modifier" of the read-only scale lies (the window sits at 0,0 on its own screen).
bouton_modifier() {
  case "$1" in
    1400x900) echo "${TARIFS_MODIFIER_1400:-1180 130}" ;;
    1100x800) echo "${TARIFS_MODIFIER_1100:-1030 130}" ;;
    *) echo "${TARIFS_MODIFIER_800:-730 180}" ;;
  esac
}

# prendre NOM TAILLE COMPTE ROUTE THEME KEYS [TEXT]: one picture, DIR/NOM-COMPTE-TAILLE[-sombre].png.
# KEYS are xdotool commands after the key command ("Return", "Return sleep 1 key Tab", …).
prendre() {
  local nom="$1" taille="$2" compte="$3" route="$4" theme="$5" touches="$6" saisie="${7:-}"
  local qui=gerant options=(--size "$taille" --login "$compte" --route "$route" --wait 7)
  [ "$theme" = sombre ] && options+=(--dark)
  if [ "$compte" = "$admin" ]; then
    qui=admin
    options+=(--click "$(carte_ecole "$taille")")
    touches="shift sleep 6 ${touches:+key $touches}"
  fi
  [ -n "$touches" ] && options+=(--key "$touches")
  [ -n "$saisie" ] && options+=(--type "$saisie")
  "${shot[@]}" "$dir/$nom-$qui-$taille${theme:+-$theme}.png" "${options[@]}"
}

for compte in "$gerant" "$admin"; do
  for taille in 1400x900 1100x800 800x900; do
    for theme in "" sombre; do
      # The classes page: the administrator sees the yearly totals, the manager does not.
      prendre tarifs "$taille" "$compte" /classes "$theme" ""
      # The wizard on a class without a scale: step 1; step 2 with the prices typed (Enter
      # continues); step 3 in "Mensuel (9 mois)" (Tab from the chosen "3 périodes" chip, Space).
      prendre assistant-1-classe "$taille" "$compte" "/classes/$neuve" "$theme" ""
      prendre assistant-2-prix "$taille" "$compte" "/classes/$neuve" "$theme" "Return" $'25000\t180000'
      prendre assistant-3-periodes "$taille" "$compte" "/classes/$neuve" "$theme" "Return" $'25000\t180000\n\t '
      # The read-only scale, then "Modifier": the saved scale back in the wizard's step 3, with its
      # other fee ("Personnalisé").
      prendre bareme-lecture "$taille" "$compte" "/classes/$prete" "$theme" ""
      prendre assistant-3-modification "$taille" "$compte" "/classes/$prete" "$theme" \
        "shift mousemove $(bouton_modifier "$taille") click 1 sleep 2 key Return sleep 2 key Return"
    done
  done
done
echo "captures in $dir"
