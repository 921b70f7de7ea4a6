#!/usr/bin/env bash
# The pictures of the charts in the demo school: the dashboard's (collections by month, recovery by
# class) and the reports screen's (collections by mode and by cashier), seen by the administrator,
# at the three widths, light and dark. Writes PNGs into DIR (default captures/).
#
#   scripts/captures-graphiques.sh [DIR]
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

shot=(scripts/screenshot.sh)
admin="admin@demo.velaro.test"
for taille in 1400x900 1100x800 800x900; do
  for theme in clair sombre; do
    option=()
    [ "$theme" = sombre ] && option=(--dark)
    "${shot[@]}" "$dir/graphiques-accueil-$taille-$theme.png" --size "$taille" --login "$admin" --route /dashboard "${option[@]}" --wait 6
    "${shot[@]}" "$dir/graphiques-rapports-$taille-$theme.png" --size "$taille" --login "$admin" --route /rapports "${option[@]}" --wait 6
  done
done
