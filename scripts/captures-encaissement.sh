#!/usr/bin/env bash
# The pictures of a collection at the desk, to look at after a change: the collection dialog of a
# student who owes money (an amount typed, the preview of its allocation, change to give back) and
# its confirmation, light and dark at 1400×900, 1100×800 and 800×900; the student form with a full
# class (scripts/captures-formulaire.sh); the first page of a printed class list and of a receipt
# and a provisional receipt (made by the end-to-end tests, drawn by pdftoppm). Writes into DIR
# (default captures/). Needs the dev build (VELARO_BUILD_DIR, default build/dev): velaro_qml_tests,
# tst_e2e_impression_liste_e2e and tst_e2e_encaissement_e2e.
#
#   scripts/captures-encaissement.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
racine="$PWD"
build="${VELARO_BUILD_DIR:-build/dev}"
dir="${1:-captures}"
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
tests="$(cd "$build/tests" && pwd)"

(cd "$dir" && LC_ALL=C.UTF-8 QT_QUICK_CONTROLS_STYLE=Material xvfb-run -a -s "-screen 0 1600x1000x24" \
  "$tests/velaro_qml_tests" -input "$racine/tests/captures/tst_captures_encaissement.qml" >/dev/null)

# The student form with a full class.
scripts/captures-formulaire.sh "$dir" >/dev/null

# The printed list of the largest class of the demo school, first page.
VELARO_COPIE_LISTE="$dir/liste-eleves.pdf" LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen \
  "$tests/tst_e2e_impression_liste_e2e" imprimerUneClassePuisUneRecherche >/dev/null
pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$dir/liste-eleves.pdf" "$dir/liste-eleves-page1"

# A receipt from velaro-server and a provisional one drawn offline.
VELARO_COPIE_RECU="$dir/recu.pdf" LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen \
  "$tests/tst_e2e_encaissement_e2e" >/dev/null
pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$dir/recu.pdf" "$dir/recu"
pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$dir/recu-provisoire.pdf" "$dir/recu-provisoire"

cd "$dir" && ls -1 paiement-*.png confirmation-*.png formulaire-*.png liste-eleves-page1.png recu.png recu-provisoire.png
