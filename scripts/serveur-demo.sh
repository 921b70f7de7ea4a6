# The demo server for the scripts that run the client against it; sourced, not run:
#
#   . scripts/serveur-demo.sh
#   serveur_demo_assurer            # starts it on 127.0.0.1:8080 unless one answers there
#   jeton="$(jeton_demo gerant@demo.velaro.test)"
#
# The server started here stops when the sourcing script exits. It is the one of
# VELARO_BUILD_DIR (build/dev by default), with its data in DIR when serveur_demo_assurer is given
# one, else in the user's data folder. The demo accounts' password is VELARO_DEMO_PASSWORD.

VELARO_DEMO_PORT=8080
VELARO_DEMO_API="http://127.0.0.1:${VELARO_DEMO_PORT}/api/v1"
export VELARO_DEMO_PASSWORD="${VELARO_DEMO_PASSWORD:-velaro-demo}"
serveur_demo_pid=""

# serveur_demo_assurer [DIR]: a server answering /health, started here when none did. A binary
# missing or without the demo mode starts nothing (the caller's requests then fail as they would).
serveur_demo_assurer() {
  curl -s -o /dev/null --max-time 2 "$VELARO_DEMO_API/health" && return 0
  local serveur="${VELARO_BUILD_DIR:-build/dev}/bin/velaro-server"
  local donnees="${1:-${XDG_DATA_HOME:-$HOME/.local/share}/velaro-server}"
  if [ -x "$serveur" ] && "$serveur" --help 2>/dev/null | grep -q -- '--demo'; then
    mkdir -p "$donnees"
    "$serveur" --port "$VELARO_DEMO_PORT" --db "$donnees/demo.sqlite" --demo >>"$donnees/server.log" 2>&1 &
    serveur_demo_pid=$!
    trap '[ -n "$serveur_demo_pid" ] && kill "$serveur_demo_pid" 2>/dev/null || true' EXIT
    for _ in $(seq 1 100); do
      curl -s -o /dev/null --max-time 1 "$VELARO_DEMO_API/health" && break
      sleep 0.1
    done
  fi
}

# jeton_demo EMAIL: the access token of a demo account.
jeton_demo() {
  curl -s "$VELARO_DEMO_API/auth/login" -H 'Content-Type: application/json' \
    -d "{\"identifiant\":\"$1\",\"mot_de_passe\":\"$VELARO_DEMO_PASSWORD\"}" |
    python3 -c 'import json,sys; print(json.load(sys.stdin)["access"])'
}
