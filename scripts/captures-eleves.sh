#!/usr/bin/env bash
# The pictures of the students screen, to look at after a change: the class hub (three widths,
# light and dark), a class list with its payment badges, a search, and the first page of a printed
# class list (made by the printing end-to-end test, drawn by pdftoppm). Writes into DIR
# (default captures/). Needs the dev build (VELARO_BUILD_DIR, default build/dev).
#
#   scripts/captures-eleves.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-captures}"
mkdir -p "$dir"
compte="secretaire@demo.velaro.test"
shot=(scripts/screenshot.sh)

"${shot[@]}" "$dir/eleves-hub-1400x900.png" --size 1400x900 --login "$compte" --route /eleves --wait 6
"${shot[@]}" "$dir/eleves-hub-1100x800.png" --size 1100x800 --login "$compte" --route /eleves --wait 6
"${shot[@]}" "$dir/eleves-hub-800x900.png" --size 800x900 --login "$compte" --route /eleves --wait 6
"${shot[@]}" "$dir/eleves-hub-1400x900-sombre.png" --size 1400x900 --login "$compte" --route /eleves --dark --wait 6
"${shot[@]}" "$dir/eleves-hub-800x900-sombre.png" --size 800x900 --login "$compte" --route /eleves --dark --wait 6
# A class list with its payment badges: the third card of the first row (CE1 in the demo school).
"${shot[@]}" "$dir/eleves-classe-1400x900.png" --size 1400x900 --login "$compte" --route /eleves --wait 6 \
  --click 964,403
"${shot[@]}" "$dir/eleves-classe-1400x900-sombre.png" --size 1400x900 --login "$compte" --route /eleves --dark \
  --wait 6 --click 964,403
"${shot[@]}" "$dir/eleves-recherche-1100x800.png" --size 1100x800 --login "$compte" --route /eleves --wait 6 \
  --click 560,228 --type di

# The printed list of the largest class of the demo school, first page.
build="${VELARO_BUILD_DIR:-build/dev}"
copie="$(cd "$dir" && pwd)/liste-eleves.pdf"
VELARO_COPIE_LISTE="$copie" LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen \
  "$build/tests/tst_e2e_impression_liste_e2e" imprimerUneClassePuisUneRecherche >/dev/null
pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$dir/liste-eleves.pdf" "$dir/liste-eleves-page1"
