#!/usr/bin/env bash
# Builds QB24 and starts it on this machine with the embedded default: the bundled configuration
# and skin, its settings and data under var/unit of the checkout (the unit's "/media", "/tmp"...
# paths are mapped there), a demo drive folder whose tracks are added to the drive's library and
# loaded on the decks, a JACK server with the dummy driver when there is no sound card, and Xvfb
# when there is no display. Arguments are passed to QB24.
#   QB24_ROOT  the data root (default: var/unit in the checkout)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

bash scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
cmake --build "$BUILD_DIR" --target QB24

export QB24_ROOT=${QB24_ROOT:-$top/var/unit}
mkdir -p "$QB24_ROOT/media/wm55-internal/.config" "$QB24_ROOT/media/DEMO" "$QB24_ROOT/tmp"
bash scripts/make-demo-drive.sh "$QB24_ROOT/media/DEMO"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# No sound card: a JACK server with the dummy driver gives RtAudio a real device.
if [ ! -d /dev/snd ] || [ -z "$(ls /dev/snd 2>/dev/null)" ]; then
  export JACK_DEFAULT_SERVER=${JACK_DEFAULT_SERVER:-qb24-$$}
  jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 -P 4 -C 2 \
    >"$QB24_ROOT/tmp/jackd.log" 2>&1 &
  pids+=($!)
  jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 15 >/dev/null 2>&1
  echo "Audio: JACK dummy server \"$JACK_DEFAULT_SERVER\" (no sound card)"
fi

# No display: a virtual one.
if [ -z "${DISPLAY:-}" ]; then
  exec_prefix=(xvfb-run -a -s "-screen 0 1280x800x24")
  echo "Display: Xvfb (no display)"
else
  exec_prefix=()
fi

# The property console: once the demo drive has its library, the demo tracks are added to it and
# loaded (the MP3 and the FLAC on deck 2, the WAV on deck 1), as the library browser would; then
# what is typed on the terminal goes to the console ("get <path>", "set <path> <json>").
export QB24_PROPERTY_CONSOLE=stdin
console=$QB24_ROOT/tmp/console.$$
rm -f "$console"
mkfifo "$console"
add_and_load() {
  local url="file://$QB24_ROOT/media/DEMO/Demo/$2"
  echo "set /Client/Librarian/AddToDatabaseAndLoadToDeck$1 {\"url\":\"${url// /%20}\"}"
}
# The terminal, kept on descriptor 3: a background job's standard input is /dev/null.
exec 3<&0
{
  for _ in $(seq 300); do
    [ -f "$QB24_ROOT/media/DEMO/Korvel Library/m.db" ] && break
    sleep 0.1
  done
  sleep 1
  add_and_load 2 "Demo Pulse 128.mp3"
  add_and_load 2 "Demo Tone 124.flac"
  add_and_load 1 "Demo Beat 120.wav"
  # Once they are in the library, every track not analysed yet (one whose analysis a deck
  # stopped when the next track replaced it) is analysed by the library's analysis controller.
  sleep 5
  echo 'set /Client/Librarian/Analyzer/AnalyzeUnanalyzed {"state":true}'
  [ -t 3 ] && exec cat <&3
} >"$console" &
pids+=($!)

set +e
"${exec_prefix[@]}" "$BUILD_DIR/bin/QB24" "$@" <"$console"
rc=$?
set -e
rm -f "$console"
exit $rc
