#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over the project's own C++ files, using the
# compile commands of a configured build folder (build/dev by default).
#   scripts/lint.sh [BUILD_DIR] [FILE_REGEX]
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build/dev}"
filter="${2:-.*}"
if [ ! -f "$build/compile_commands.json" ]; then
  cmake --preset dev >/dev/null
  build=build/dev
fi
# Generated sources (moc, QML type registration, resources) must exist before they are read.
cmake --build "$build" --target velaro_core_autogen velaro_server_lib_autogen >/dev/null 2>&1 || true

files=$(git ls-files 'src/*.cpp' 'server/*.cpp' 'tests/*.cpp' 'bench/*.cpp' | grep -E "$filter" || true)
[ -n "$files" ] || { echo "Aucun fichier à analyser."; exit 0; }
# GCC's -fcoroutines is unknown to clang, which has coroutines in C++20 mode already.
db=$(mktemp -d)
trap 'rm -rf "$db"' EXIT
sed 's/ -fcoroutines\b//g' "$build/compile_commands.json" > "$db/compile_commands.json"
# shellcheck disable=SC2086
run-clang-tidy -quiet -p "$db" -j "$(nproc)" $files
