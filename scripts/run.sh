#!/usr/bin/env bash
# Builds QB24 and starts it on this machine with the embedded default: the bundled configuration
# and skin, its settings and data under var/unit of the checkout (the unit's "/media", "/tmp"...
# paths are mapped there), a demo drive folder, a JACK server with the dummy driver when there is
# no sound card, and Xvfb when there is no display. Arguments are passed to QB24.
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

set +e
"${exec_prefix[@]}" "$BUILD_DIR/bin/QB24" "$@"
rc=$?
set -e
exit $rc
