#!/usr/bin/env bash
# Load run: CAISSIERS cashiers collect payments at once for SECONDES seconds against a velaro-server
# on 127.0.0.1 (a fresh database with the demo school). Halfway through, the server is killed with
# SIGKILL and restarted on the same file and port; the cashiers keep collecting (offline while it is
# down), then sync until every outbox is empty. The driver (velaro-charge) prints requests per
# second, p50/p99 latency of its own requests, and the receipts lost or doubled in the server's file.
# Exits non-zero unless both are 0 and every cashier converged.
#   scripts/charge.sh [CAISSIERS] [SECONDES]        (defaults: 20 cashiers, 60 s)
# VELARO_BUILD_DIR: the build holding bin/velaro-server and bin/velaro-charge (build/dev).
set -euo pipefail
cd "$(dirname "$0")/.."

caissiers="${1:-20}"
secondes="${2:-60}"
hote="${VELARO_CHARGE_HOST:-127.0.0.1}"
if [ "$hote" != "127.0.0.1" ]; then
  echo "charge.sh : seule l’adresse 127.0.0.1 est permise (VELARO_CHARGE_HOST=$hote refusée)." >&2
  exit 2
fi
if ! [[ "$caissiers" =~ ^[0-9]+$ ]] || [ "$caissiers" -lt 1 ] || [ "$caissiers" -gt 200 ]; then
  echo "charge.sh : CAISSIERS entre 1 et 200." >&2
  exit 2
fi
if ! [[ "$secondes" =~ ^[0-9]+$ ]] || [ "$secondes" -lt 2 ] || [ "$secondes" -gt 3600 ]; then
  echo "charge.sh : SECONDES entre 2 et 3600." >&2
  exit 2
fi

build="${VELARO_BUILD_DIR:-build/dev}"
serveur_bin="$build/bin/velaro-server"
pilote_bin="$build/bin/velaro-charge"
for b in "$serveur_bin" "$pilote_bin"; do
  [ -x "$b" ] || { echo "charge.sh : $b introuvable (cmake --build $build --target velaro-server velaro-charge)." >&2; exit 2; }
done

travail="$(mktemp -d)"
base_db="$travail/serveur.sqlite"
serveur_pid=""
pilote_pid=""
# shellcheck disable=SC2317  # called by the trap
fin() {
  if [ -n "$pilote_pid" ]; then kill "$pilote_pid" 2>/dev/null || true; fi
  if [ -n "$serveur_pid" ]; then kill "$serveur_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$travail"
}
trap fin EXIT

# Starts the server on port $1 (0: a free one) and sets $port from the line giving its address.
demarrer() {
  local journal="$travail/serveur-$2.log"
  VELARO_DEMO_PASSWORD=velaro-demo QT_QPA_PLATFORM=offscreen \
    "$serveur_bin" --bind 127.0.0.1 --port "$1" --db "$base_db" --demo >"$journal" 2>&1 &
  serveur_pid=$!
  for _ in $(seq 1 600); do
    if grep -q "listening on http://127.0.0.1:" "$journal"; then
      port="$(grep -o "listening on http://127.0.0.1:[0-9]*" "$journal" | head -1 | sed 's/.*://')"
      return 0
    fi
    kill -0 "$serveur_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "charge.sh : le serveur n’a pas démarré :" >&2
  cat "$journal" >&2
  return 1
}

port=0
demarrer 0 1
echo "serveur 127.0.0.1:$port, $caissiers caissiers, $secondes s"

"$pilote_bin" --base "http://127.0.0.1:$port/api/v1" --db "$base_db" \
  --caissiers "$caissiers" --secondes "$secondes" >"$travail/pilote.log" 2>"$travail/pilote.err" &
pilote_pid=$!

# Collecting starts once every cashier has signed in and synced: the driver says so.
for _ in $(seq 1 3000); do
  grep -q "^caissiers " "$travail/pilote.log" && break
  kill -0 "$pilote_pid" 2>/dev/null || break
  sleep 0.1
done
if grep -q "^caissiers " "$travail/pilote.log"; then
  sleep "$(awk -v s="$secondes" 'BEGIN { print s / 2 }')"
  kill -9 "$serveur_pid"
  wait "$serveur_pid" 2>/dev/null || true
  echo "serveur tué (SIGKILL) à mi-parcours"
  # A short outage, during which the cashiers fall back to the offline path.
  sleep 1
  demarrer "$port" 2
  echo "serveur redémarré sur la même base"
fi

statut=0
wait "$pilote_pid" || statut=$?
pilote_pid=""
cat "$travail/pilote.log"
if [ "$statut" -ne 0 ]; then
  tail -n 20 "$travail/pilote.err" >&2
  echo "charge.sh : échec (statut $statut)" >&2
fi
exit "$statut"
