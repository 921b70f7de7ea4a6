#!/usr/bin/env bash
# The pictures of the arrears screen, to look at after a change: all classes at three widths,
# light and dark, one class (the first of the filter), the reminder dialog of the first row, the
# administrator's view, and the first pages of the printed list (made by the arrears end-to-end
# test, drawn by pdftoppm). Writes into DIR (default captures/). Needs the dev build
# (VELARO_BUILD_DIR, default build/dev).
#
#   scripts/captures-retards.sh [DIR]
#
# A server already answering on 127.0.0.1:8080 is used as it is: when it was built from another
# tree, run this inside a network namespace of its own (as root: unshare -n, with lo up).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-captures}"
mkdir -p "$dir"
compte="secretaire@demo.velaro.test"
shot=(scripts/screenshot.sh)
route=/retards

for taille in 1400x900 1100x800 800x900; do
  "${shot[@]}" "$dir/retards-$taille.png" --size "$taille" --login "$compte" --route "$route" --wait 6
  "${shot[@]}" "$dir/retards-$taille-sombre.png" --size "$taille" --login "$compte" --route "$route" --dark --wait 6
done
"${shot[@]}" "$dir/retards-admin-1400x900.png" --size 1400x900 --login admin@demo.velaro.test --route "$route" --wait 6
# One class: the filter opened, then the first class chosen with the keyboard.
"${shot[@]}" "$dir/retards-classe-1400x900.png" --size 1400x900 --login "$compte" --route "$route" --wait 6 \
  --click "${VELARO_CLIC_FILTRE:-400,230}" --key "Down Return"
# The reminder dialog of the first row.
"${shot[@]}" "$dir/retards-rappel-1400x900.png" --size 1400x900 --login "$compte" --route "$route" --wait 6 \
  --click "${VELARO_CLIC_RAPPEL:-1311,317}"

# The printed list of all classes, first pages.
build="${VELARO_BUILD_DIR:-build/dev}"
copie="$(cd "$dir" && pwd)/retards.pdf"
VELARO_COPIE_RETARDS="$copie" LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen \
  "$build/tests/tst_e2e_retards_e2e" >/dev/null
pdftoppm -png -r 80 -f 1 -l 2 "$dir/retards.pdf" "$dir/retards-page"
