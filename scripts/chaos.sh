#!/usr/bin/env bash
# Crash-injection runs: a cashier (velaro-chaos, the client's repositories, local store and sync engine
# without a window) collects and cancels payments against a real velaro-server with the demo school,
# while this script kills the driver and/or the server with SIGKILL, at random moments and at named
# points armed through VELARO_CHAOS_KILL_AT (src/common/point_de_crash.h): inside a local write,
# between a push and its answer, during a pull, during a server commit. After each cycle both are
# restarted on the same files, the sync is left to converge (bounded) and velaro-chaos verifier checks
# the server's database and the local stores against the journal of the receipts shown.
#
#   scripts/chaos.sh [CYCLES]      (default 200; builds nothing: VELARO_BUILD_DIR, default build/dev)
#
# Prints one line per cycle, then "cycles N, receipts R, lost L, doubled D, stuck S"; exits 1 when
# L, D or S (or a wrong total, or a failed check) is not 0. CHAOS_KEEP=1 keeps the work folder,
# CHAOS_SEED fixes the draw of the scenarios, CHAOS_OPERATIONS (default 6) sets a cycle's operations.
set -u

CYCLES=${1:-200}
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${VELARO_BUILD_DIR:-$ROOT/build/dev}
SERVER_BIN=$BUILD/bin/velaro-server
CHAOS_BIN=$BUILD/bin/velaro-chaos
OPERATIONS=${CHAOS_OPERATIONS:-6}
for bin in "$SERVER_BIN" "$CHAOS_BIN"; do
  [[ -x $bin ]] || { echo "chaos.sh: $bin missing (build velaro-server and velaro-chaos)" >&2; exit 2; }
done
# Without the crash points the armed kills never happen and the run would prove nothing.
grep -qx 'VELARO_POINTS_DE_CRASH:BOOL=ON' "$BUILD/CMakeCache.txt" 2>/dev/null || {
  echo "chaos.sh: $BUILD was configured without VELARO_POINTS_DE_CRASH=ON (use the dev, ci or asan preset)" >&2
  exit 2
}
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8

WORK=$(mktemp -d "${TMPDIR:-/tmp}/velaro-chaos.XXXXXX")
DB=$WORK/serveur.sqlite
POSTE=$WORK/poste
mkdir -p "$POSTE" "$WORK/run"
chmod 700 "$WORK/run"
export XDG_RUNTIME_DIR=$WORK/run
PORT=0
SERVER_PID=
DRIVER_PID=

cleanup() {
  [[ -n $DRIVER_PID ]] && kill -KILL "$DRIVER_PID" 2>/dev/null
  [[ -n $SERVER_PID ]] && kill -TERM "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
  if [[ ${CHAOS_KEEP:-0} == 1 ]]; then echo "work folder kept: $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

alive() { [[ -n $1 ]] && kill -0 "$1" 2>/dev/null; }

# Starts the server on the same database (and, after the first start, the same port), armed at the
# kill point $1 when given. Waits for its "listening" line, bounded; retries a port still held.
start_server() {
  local point=${1:-} try out
  for try in 1 2 3 4 5 6 7 8 9 10; do
    out=$WORK/serveur.out
    : > "$out"
    if [[ -n $point ]]; then
      VELARO_CHAOS_KILL_AT=$point VELARO_DEMO_PASSWORD=velaro-demo \
        "$SERVER_BIN" --port "$PORT" --db "$DB" --demo > "$out" 2>> "$WORK/serveur.log" &
    else
      VELARO_DEMO_PASSWORD=velaro-demo \
        "$SERVER_BIN" --port "$PORT" --db "$DB" --demo > "$out" 2>> "$WORK/serveur.log" &
    fi
    SERVER_PID=$!
    local waited=0
    while alive "$SERVER_PID" && ! grep -q 'listening on' "$out" && (( waited < 600 )); do
      sleep 0.05; waited=$((waited + 1))
    done
    if grep -q 'listening on' "$out"; then
      PORT=$(sed -n 's|.*listening on http://127\.0\.0\.1:\([0-9]*\).*|\1|p' "$out" | head -n 1)
      return 0
    fi
    kill -KILL "$SERVER_PID" 2>/dev/null; wait "$SERVER_PID" 2>/dev/null
    SERVER_PID=
    sleep 0.2
  done
  echo "chaos.sh: velaro-server does not start (see $WORK/serveur.log)" >&2
  exit 2
}

kill_server() {
  if alive "$SERVER_PID"; then kill -KILL "$SERVER_PID" 2>/dev/null; fi
  [[ -n $SERVER_PID ]] && wait "$SERVER_PID" 2>/dev/null
  SERVER_PID=
}

# The server as the next step needs it: running, not armed.
server_unarmed() {
  if [[ -n $SERVER_ARMED ]] || ! alive "$SERVER_PID"; then
    kill_server
    start_server
  fi
  SERVER_ARMED=
}

# Runs the driver in the background with the given kill point (or none) and extra arguments.
start_driver() {
  local point=$1; shift
  if [[ -n $point ]]; then
    VELARO_CHAOS_KILL_AT=$point "$CHAOS_BIN" travailler --dossier "$POSTE" --serveur "$URL" "$@" \
      >> "$WORK/pilote.log" 2>&1 &
  else
    "$CHAOS_BIN" travailler --dossier "$POSTE" --serveur "$URL" "$@" >> "$WORK/pilote.log" 2>&1 &
  fi
  DRIVER_PID=$!
}

# Sets DRIVER_STATUS (137: killed).
wait_driver() {
  DRIVER_STATUS=0
  { wait "$DRIVER_PID"; } 2>/dev/null || DRIVER_STATUS=$?
  DRIVER_PID=
}

pick() { local a=("$@"); echo "${a[RANDOM % ${#a[@]}]}"; }
# A random pause of 0.05 to 1.2 s (a driver's run lasts about a second), the moment of a kill.
random_pause() { sleep "$(printf '%d.%02d' $((RANDOM % 4 == 0)) $((5 + RANDOM % 90)))"; }

# Collections kept offline (the server stopped), so that the next run has an outbox to push.
offline_backlog() {
  kill_server
  start_driver "" --graine "$((seed + 1))" --operations 3
  wait_driver
}

CLIENT_POINTS=(local.ecriture sync.push.reponse sync.pull)
SERVER_POINTS=(serveur.paiement.commit serveur.paiement.reponse serveur.push.commit serveur.push.reponse)

start_server
URL="http://127.0.0.1:$PORT/api/v1"
SERVER_ARMED=
RANDOM=${CHAOS_SEED:-$$}
started=$(date +%s)
failures=0
summary=""
for ((cycle = 1; cycle <= CYCLES; cycle++)); do
  seed=$((cycle * 7919 + RANDOM))
  scenario=$((RANDOM % 6))
  what=""
  case $scenario in
    0) # the driver dies at a named point of its local store or sync engine
      point=$(pick "${CLIENT_POINTS[@]}")
      case $point in
        local.ecriture) # local writes happen offline
          point="$point:$((1 + RANDOM % 3))"; kill_server ;;
        sync.push.reponse) # the start-up sync pushes the offline backlog
          point="$point:1"; offline_backlog; start_server ;;
        *) point="$point:$((1 + RANDOM % 3))" ;;
      esac
      what="pilote tué à $point"
      start_driver "$point" --graine "$seed" --operations "$OPERATIONS"
      ;;
    1) # the server dies at a named point of a payment's or a push's commit
      point="$(pick "${SERVER_POINTS[@]}"):$((1 + RANDOM % 2))"
      what="serveur tué à $point"
      if [[ $point == serveur.push.* ]]; then offline_backlog; fi
      kill_server; start_server "$point"; SERVER_ARMED=$point
      start_driver "" --graine "$seed" --operations "$OPERATIONS"
      ;;
    2) # the driver dies at a random moment
      what="pilote tué au hasard"
      start_driver "" --graine "$seed" --operations "$OPERATIONS"
      random_pause; kill -KILL "$DRIVER_PID" 2>/dev/null
      ;;
    3) # the server dies at a random moment; the driver carries on offline
      what="serveur tué au hasard"
      start_driver "" --graine "$seed" --operations "$OPERATIONS"
      random_pause; kill_server
      ;;
    4) # the server is down for the whole run: offline collections, provisional receipts
      what="serveur arrêté"
      kill_server
      start_driver "" --graine "$seed" --operations "$OPERATIONS"
      ;;
    5) # both die at a random moment
      what="pilote et serveur tués au hasard"
      start_driver "" --graine "$seed" --operations "$OPERATIONS"
      random_pause; kill -KILL "$DRIVER_PID" 2>/dev/null; kill_server
      ;;
  esac
  wait_driver; driver_status=$DRIVER_STATUS
  if alive "$SERVER_PID"; then server_state=vivant; else server_state=mort; fi

  # Both restarted on the same files; the sync converges, bounded by the driver itself.
  server_unarmed
  start_driver "" --graine "$seed" --operations 0 --converger
  wait_driver; converge_status=$DRIVER_STATUS

  report=$("$CHAOS_BIN" verifier --dossier "$POSTE" --base-serveur "$DB" 2>&1)
  verify_status=$?
  bilan=$(grep '^bilan:' <<< "$report" | tail -n 1)
  if (( verify_status != 0 )) || (( converge_status != 0 )); then
    failures=$((failures + 1))
    grep -v '^bilan:' <<< "$report" | sed 's/^/    /'
  fi
  echo "cycle $cycle/$CYCLES: $what; pilote $driver_status, serveur $server_state, convergence $converge_status; ${bilan#bilan: }"
  [[ -n $bilan ]] && summary=$bilan
done

duration=$(( $(date +%s) - started ))
read -r receipts lost doubled stuck totals < <(sed -n \
  's/^bilan: receipts \([0-9]*\), lost \([0-9]*\), doubled \([0-9]*\), stuck \([0-9]*\), totals \([0-9]*\).*/\1 \2 \3 \4 \5/p' \
  <<< "$summary")
receipts=${receipts:-0} lost=${lost:-0} doubled=${doubled:-0} stuck=${stuck:-0} totals=${totals:-0}
echo "durée ${duration} s; totaux faux $totals; cycles en échec $failures"
echo "cycles $CYCLES, receipts $receipts, lost $lost, doubled $doubled, stuck $stuck"
if (( lost > 0 || doubled > 0 || stuck > 0 || totals > 0 || failures > 0 )) || [[ -z $summary ]]; then
  CHAOS_KEEP=1
  exit 1
fi
exit 0
