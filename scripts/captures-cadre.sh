#!/usr/bin/env bash
# The pictures of the application frame, to look at after a change: sign-in, the secretary's
# dashboard of the demo school at the three widths (full side bar, compact, narrow), dark mode,
# and the search palette with results. Writes PNGs into DIR (default captures/).
#
#   scripts/captures-cadre.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-captures}"
mkdir -p "$dir"
compte="secretaire@demo.velaro.test"
shot=(scripts/screenshot.sh)

"${shot[@]}" "$dir/connexion-1400x900.png" --size 1400x900 --route /login
"${shot[@]}" "$dir/connexion-800x900-sombre.png" --size 800x900 --route /login --dark
"${shot[@]}" "$dir/accueil-1400x900.png" --size 1400x900 --login "$compte" --wait 6
"${shot[@]}" "$dir/accueil-1100x800.png" --size 1100x800 --login "$compte" --wait 6
"${shot[@]}" "$dir/accueil-800x900.png" --size 800x900 --login "$compte" --wait 6
# The drawer of the narrow layout, opened by the app bar's menu button.
"${shot[@]}" "$dir/accueil-800x900-tiroir.png" --size 800x900 --login "$compte" --wait 6 --click 28,28
"${shot[@]}" "$dir/accueil-1400x900-sombre.png" --size 1400x900 --login "$compte" --dark --wait 6
"${shot[@]}" "$dir/accueil-800x900-sombre.png" --size 800x900 --login "$compte" --dark --wait 6
"${shot[@]}" "$dir/recherche-1400x900.png" --size 1400x900 --login "$compte" --wait 6 --key ctrl+k --type ad
"${shot[@]}" "$dir/recherche-1400x900-sombre.png" --size 1400x900 --login "$compte" --dark --wait 6 \
  --key ctrl+k --type ad
