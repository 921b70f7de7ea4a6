#!/usr/bin/env bash
# The pictures of the reports screen (secretary) and of the audit log (manager) in the demo school, at
# the three widths, light and dark. Writes PNGs into DIR (default captures/).
#
#   scripts/captures-rapports.sh [DIR]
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
secretaire="secretaire@demo.velaro.test"
gerant="gerant@demo.velaro.test"
for taille in 1400x900 1100x800 800x900; do
  "${shot[@]}" "$dir/rapports-$taille.png" --size "$taille" --login "$secretaire" --route /rapports --wait 5
  "${shot[@]}" "$dir/rapports-$taille-sombre.png" --size "$taille" --login "$secretaire" --route /rapports --dark --wait 5
  "${shot[@]}" "$dir/audit-$taille.png" --size "$taille" --login "$gerant" --route /audit --wait 6
  "${shot[@]}" "$dir/audit-$taille-sombre.png" --size "$taille" --login "$gerant" --route /audit --dark --wait 6
done
