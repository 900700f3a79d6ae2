#!/usr/bin/env bash
# Takes a screenshot of the player with a demo track playing: builds QB24, starts it under a
# virtual display (Xvfb) with a JACK dummy server and a fresh data root holding the demo drive,
# adds "Demo Beat 120.wav" to the drive's library and loads it onto deck 1 through the property
# console, presses play, waits a few seconds and grabs the screen.
#   screenshot.sh [output.png]   (default: build/screenshot.png)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
BUILD_DIR=${BUILD_DIR:-build}
out=${1:-$BUILD_DIR/screenshot.png}
case "$out" in /*) ;; *) out=$top/$out ;; esac

bash scripts/install-deps.sh >/dev/null
cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
cmake --build "$BUILD_DIR" --target QB24 >/dev/null

work=$(mktemp -d)
export QB24_ROOT=$work/unit
mkdir -p "$QB24_ROOT/media/wm55-internal/.config" "$QB24_ROOT/media/DEMO" "$QB24_ROOT/tmp"
bash scripts/make-demo-drive.sh "$QB24_ROOT/media/DEMO" >/dev/null
track="$QB24_ROOT/media/DEMO/Demo/Demo Beat 120.wav"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export JACK_DEFAULT_SERVER=qb24-shot-$$
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 -P 4 -C 2 \
  >"$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 15 >/dev/null 2>&1

# A free display number for Xvfb.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=:$display
for _ in $(seq 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done

export QB24_PROPERTY_CONSOLE=stdin QB24_INSTANCE_KEY=QB24.screenshot.$$
coproc PLAYER { exec "$BUILD_DIR/bin/QB24" 2>"$work/qb24.log"; }
pids+=($PLAYER_PID)

# Sends a console command and prints its answer.
ask() {
  echo "$1" >&"${PLAYER[1]}"
  local answer
  IFS= read -r -t 30 answer <&"${PLAYER[0]}" || { echo "QB24 did not answer: $1" >&2; exit 1; }
  echo "$answer"
}
# Asks for a property until its value contains a text (up to 60 s).
wait_for() {
  for _ in $(seq 600); do
    case "$(ask "get $1")" in *"$2"*) return 0 ;; esac
    sleep 0.1
  done
  echo "Timed out waiting for $1 to hold $2; the log is in $work/qb24.log" >&2
  tail -20 "$work/qb24.log" >&2
  exit 1
}

wait_for /Didiro/Deck1/Play '"state"'
for _ in $(seq 600); do
  [ -f "$QB24_ROOT/media/DEMO/Korvel Library/m.db" ] && break
  sleep 0.1
done
url="file://${track// /%20}"
ask "set /Client/Librarian/AddToDatabaseAndLoadToDeck1 {\"url\":\"$url\"}" >/dev/null
wait_for /Didiro/Deck1/Track/SongLoaded '"state":true'
ask 'set /Didiro/Deck1/Play {"state":true}' >/dev/null
wait_for /Didiro/Deck1/PlayState '"state":true'
sleep 3
mkdir -p "$(dirname "$out")"
import -display ":$display" -window root "$out"
ask 'set /Client/Quit {"state":true}' >/dev/null || true
wait "$PLAYER_PID" 2>/dev/null || true
echo "Screenshot: $out"
