#!/usr/bin/env bash
# Runs one libFuzzer target of fuzz/ for a while:   scripts/fuzz.sh TARGET SECONDS
#   TARGET: enregistrements | lecteur_rapide | api_error | montant | requete_serveur
# Builds the fuzz preset (clang 14) when needed. New inputs go to build/fuzz/nouveaux/TARGET;
# a crash is written to build/fuzz/crashes/TARGET/ — keep it in fuzz/corpus/TARGET/ and as a
# unit test once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."

cible="${1:?usage: scripts/fuzz.sh TARGET SECONDS}"
secondes="${2:-60}"
[ -f "fuzz/fuzz_${cible}.cpp" ] || { echo "Cible inconnue : ${cible}" >&2; exit 2; }

command -v clang++-14 >/dev/null || { echo "clang++-14 manque : apt-get install -y clang-14 libclang-rt-14-dev" >&2; exit 2; }
[ -f build/fuzz/build.ninja ] || cmake --preset fuzz >/dev/null
cmake --build build/fuzz --target "fuzz_${cible}" -j "${VELARO_FUZZ_JOBS:-2}"

nouveaux="build/fuzz/nouveaux/${cible}"
crashes="build/fuzz/crashes/${cible}"
mkdir -p "$nouveaux" "$crashes"
export LSAN_OPTIONS="suppressions=$PWD/scripts/sanitizers/lsan.supp:${LSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
exec "build/fuzz/fuzz/fuzz_${cible}" -max_total_time="$secondes" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$crashes/" "$nouveaux" "fuzz/corpus/${cible}"
