#!/usr/bin/env bash
# Builds the asan preset (AddressSanitizer + UndefinedBehaviorSanitizer) and runs the test suite
# under it; any sanitizer report fails the test that produced it.
#   scripts/sanitize.sh [ctest arguments…]      e.g. scripts/sanitize.sh -R '^server\.'
# VELARO_SANITIZE_TARGETS="t1 t2" builds only these targets (a partial run on a slow machine);
# VELARO_SANITIZE_JOBS sets the build's and ctest's parallelism (2 by default).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="${VELARO_SANITIZE_JOBS:-2}"
scripts/install-deps.sh
cmake --preset asan >/dev/null
if [ -n "${VELARO_SANITIZE_TARGETS:-}" ]; then
  # shellcheck disable=SC2086
  cmake --build --preset asan -j "$jobs" --target ${VELARO_SANITIZE_TARGETS}
else
  cmake --build --preset asan -j "$jobs"
fi

supp="$PWD/scripts/sanitizers/lsan.supp"
asan_supp="$PWD/scripts/sanitizers/asan.supp"
# halt_on_error / abort: a report ends the process with a failure, so ctest counts it.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:suppressions=$asan_supp:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0:${LSAN_OPTIONS:-}"
# The QML engine's JIT writes code at run time; the interpreter keeps the reports readable.
export QV4_FORCE_INTERPRETER=1

run() { xvfb-run -a -s "-screen 0 1920x1080x24" ctest --preset asan -j "$jobs" "$@"; }
if [ $# -gt 0 ]; then
  run "$@"
  exit
fi
# Leaks are checked in every suite but the three that show QML windows (the Qt Quick tests, the
# shell's end-to-end walk, the installed program's first frame): Qt's scene graph keeps the
# textures of its images to the end of the process, Qt Quick Test leaves the objects its cases
# create, with the loads they wait for, to the engine, and a graphics plugin unloaded at exit
# leaves a few bytes no stack can name. AddressSanitizer and UBSan still stop those three at the
# first report.
fenetres='^(qml|e2e\.parcours_shell_e2e|packaging\.installation)$'
statut=0
run -E "$fenetres" || statut=1
ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" run -R "$fenetres" || statut=1
exit "$statut"
