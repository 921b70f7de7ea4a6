#!/usr/bin/env bash
# Takes a picture of the client as a person would see it.
#
#   scripts/screenshot.sh OUT.png [--size WxH] [--login IDENTIFIER] [--route PATH] [--dark] [--wait S]
#
# Starts the client on its own virtual X server (Xvfb) at the given size (1280x800 by
# default), waits S seconds (3 by default) and saves the window as a PNG.
#   --dark        starts in the dark theme mode (VELARO_THEME=sombre, read at start-up).
#   --login ID    starts the demo server when none answers (scripts/start-with-server.sh),
#                 then types ID, Tab, the password of VELARO_DEMO_PASSWORD (default
#                 "velaro-demo") and Return into the sign-in form with xdotool. This needs
#                 the sign-in screen: the client is sent to "/login" with VELARO_START=/login
#                 and the identifier field must hold the keyboard focus when it opens.
#                 The screen shown is the one the redirect picks after the sign-in.
#   --click X,Y   clicks at X,Y in the window (the narrow layout's menu button at 28,28 opens
#                 the drawer), then waits 1 s.
#   --key KEYS    presses KEYS (xdotool key names, e.g. "ctrl+k"), then waits 1 s.
#   --type TEXT   types TEXT, then waits 2 s (the search palette with its results:
#                 --key ctrl+k --type ad).
#   --pause S     waits S seconds more (a screen loading after a click).
#   --scroll X,Y,N turns the mouse wheel N notches down over X,Y (N < 0: up), then waits 1 s
#                 (what lies below the fold: --scroll 800,600,10).
#                 These act after the wait, in the order given, and may be repeated: the
#                 administrator of two schools picks the first one, then the route opens:
#                 --click 554,306 --pause 5.
#   --rss FILE    also writes the client's resident memory (kB, VmRSS) at the moment of the
#                 picture into FILE (bench/memoire_accueil.sh reads it).
#   --route PATH  opens PATH: with --login, once signed in (VELARO_ROUTE, followed when the
#                 workspace first shows); without, at start-up (a public page such as "/").
# The client is taken from $VELARO_BUILD_DIR/bin/velaro (build/dev by default) and built
# there first when missing.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: $0 OUT.png [--size WxH] [--login IDENTIFIER] [--route PATH] [--dark] [--wait S] [--key KEYS] [--type TEXT] [--click X,Y] [--pause S] [--scroll X,Y,N] [--rss FILE]" >&2
  exit 2
}

out=""
size="1280x800"
login=""
route=""
rss_out=""
actions=() # "kind:argument", in the order given
dark=0
wait_s=3
while [ $# -gt 0 ]; do
  case "$1" in
    --size) [ $# -ge 2 ] || usage; size="$2"; shift 2 ;;
    --login) [ $# -ge 2 ] || usage; login="$2"; shift 2 ;;
    --route) [ $# -ge 2 ] || usage; route="$2"; shift 2 ;;
    --rss) [ $# -ge 2 ] || usage; rss_out="$2"; shift 2 ;;
    --key) [ $# -ge 2 ] || usage; actions+=("key:$2"); shift 2 ;;
    --type) [ $# -ge 2 ] || usage; actions+=("type:$2"); shift 2 ;;
    --click) [[ $# -ge 2 && "$2" =~ ^[0-9]+,[0-9]+$ ]] || usage; actions+=("click:$2"); shift 2 ;;
    --pause) [[ $# -ge 2 && "$2" =~ ^[0-9]+([.][0-9]+)?$ ]] || usage; actions+=("pause:$2"); shift 2 ;;
    --scroll) [[ $# -ge 2 && "$2" =~ ^[0-9]+,[0-9]+,-?[0-9]+$ ]] || usage; actions+=("scroll:$2"); shift 2 ;;
    --dark) dark=1; shift ;;
    --wait) [ $# -ge 2 ] || usage; wait_s="$2"; shift 2 ;;
    -h|--help) usage ;;
    -*) echo "option inconnue : $1" >&2; usage ;;
    *) [ -z "$out" ] || usage; out="$1"; shift ;;
  esac
done
[ -n "$out" ] || usage
[[ "$size" =~ ^([0-9]+)x([0-9]+)$ ]] || { echo "taille invalide : $size (attendu LxH)" >&2; exit 2; }
width="${BASH_REMATCH[1]}"
height="${BASH_REMATCH[2]}"
[[ "$wait_s" =~ ^[0-9]+([.][0-9]+)?$ ]] || { echo "durée invalide : $wait_s" >&2; exit 2; }

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "outil manquant : $tool (scripts/install-deps.sh)" >&2; exit 1; }
done

build_dir="${VELARO_BUILD_DIR:-build/dev}"
client="$build_dir/bin/velaro"
if [ ! -x "$client" ]; then
  cmake --build "$build_dir" --target velaro
fi

# A free display of our own.
display_num=99
while [ -e "/tmp/.X${display_num}-lock" ] || [ -e "/tmp/.X11-unix/X${display_num}" ]; do
  display_num=$((display_num + 1))
done
display=":${display_num}"

pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
}
trap cleanup EXIT

Xvfb "$display" -screen 0 "${width}x${height}x24" -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 50); do
  [ -e "/tmp/.X11-unix/X${display_num}" ] && break
  sleep 0.1
done
export DISPLAY="$display"

# No session bus: the client never reaches (nor starts) a keyring, whose password prompt would
# cover the window; it keeps the credentials in memory for the run.
env_vars=(QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled:)
[ "$dark" -eq 1 ] && env_vars+=(VELARO_THEME=sombre)
if [ -n "$login" ]; then
  env_vars+=(VELARO_START=/login)
  [ -n "$route" ] && env_vars+=("VELARO_ROUTE=$route")
elif [ -n "$route" ]; then
  env_vars+=("VELARO_START=$route")
fi

if [ -n "$login" ]; then
  env "${env_vars[@]}" scripts/start-with-server.sh "$client" >/dev/null 2>&1 &
else
  env "${env_vars[@]}" "$client" >/dev/null 2>&1 &
fi
pids+=($!)

window=""
# A loaded machine may need longer for the first window (VELARO_ATTENTE_FENETRE, tenths of a second).
for _ in $(seq 1 "${VELARO_ATTENTE_FENETRE:-100}"); do
  window="$(xdotool search --onlyvisible --name '^VELARO$' 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "la fenêtre VELARO n’est pas apparue" >&2; exit 1; }

# No window manager: place and size the window ourselves.
xdotool windowmove "$window" 0 0 windowsize "$window" "$width" "$height"

if [ -n "$login" ]; then
  sleep 1.5
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool type --delay 20 "$login"
  xdotool key Tab
  xdotool type --delay 20 "${VELARO_DEMO_PASSWORD:-velaro-demo}"
  xdotool key Return
fi

sleep "$wait_s"

for action in "${actions[@]}"; do
  argument="${action#*:}"
  case "$action" in
    click:*)
      xdotool mousemove --window "$window" "${argument%,*}" "${argument#*,}" click 1
      sleep 1 ;;
    key:*)
      xdotool windowfocus --sync "$window" 2>/dev/null || true
      # Several names in one argument ("Down Down Return") are several presses.
      # shellcheck disable=SC2086
      xdotool key $argument
      sleep 1 ;;
    type:*)
      xdotool windowfocus --sync "$window" 2>/dev/null || true
      xdotool type --delay 40 "$argument"
      sleep 2 ;;
    pause:*) sleep "$argument" ;;
    scroll:*)
      IFS=',' read -r sx sy crans <<<"$argument"
      bouton=5
      [ "$crans" -lt 0 ] && { bouton=4; crans=$((-crans)); }
      xdotool mousemove --window "$window" "$sx" "$sy" click --repeat "$crans" --delay 30 "$bouton"
      sleep 1 ;;
  esac
done

if [ -n "$rss_out" ]; then
  client_pid="$(xdotool getwindowpid "$window")"
  awk '/^VmRSS:/ { print $2 }' "/proc/${client_pid}/status" >"$rss_out"
fi

mkdir -p "$(dirname "$out")"
if command -v import >/dev/null; then
  import -display "$display" -window root "$out"
else
  xwd -display "$display" -root -silent | convert xwd:- "$out"
fi
echo "$out"
