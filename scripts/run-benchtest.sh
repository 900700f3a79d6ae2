#!/usr/bin/env bash
# Builds the player QB24 and the factory test program benchtest, and starts benchtest in a window
# (Xvfb when there is no display) under a stand-in unit root: BENCHTEST_ROOT (default
# var/benchtest in the checkout) holds the unit's "/var", the home folder and the player at its
# unit path "/usr/Korvel/QB24" (a link to the built one), so the version panel shows what
# "QB24 -v" prints. Start-up commands that would change this machine are only traced.
#   run-benchtest.sh                      run until the window is closed
#   run-benchtest.sh --screenshot FILE    start it, save a screenshot of the main window as FILE
#                                         (PNG) and close it again
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

shot=""
if [ "${1:-}" = "--screenshot" ]; then
  shot=${2:?"--screenshot needs a file name"}
  case "$shot" in /*) ;; *) shot=$top/$shot ;; esac
fi

bash scripts/install-deps.sh >/dev/null

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DQB_BUILD_BENCHTEST=ON >/dev/null
cmake --build "$BUILD_DIR" --target QB24 benchtest

export BENCHTEST_ROOT=${BENCHTEST_ROOT:-$top/var/benchtest}
export HOME=$BENCHTEST_ROOT/home
export XDG_CONFIG_HOME=$HOME/.config
mkdir -p "$XDG_CONFIG_HOME" "$BENCHTEST_ROOT/usr/Korvel" "$BENCHTEST_ROOT/var"
ln -sfn "$top/$BUILD_DIR/bin/QB24" "$BENCHTEST_ROOT/usr/Korvel/QB24"
program=$top/$BUILD_DIR/benchtest/Main/benchtest

if [ -z "$shot" ]; then
  if [ -z "${DISPLAY:-}" ]; then
    echo "Display: Xvfb (no display)"
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$program"
  fi
  exec "$program"
fi

# Screenshot: start it, wait for its start-up trace and its window, grab the screen, close it.
inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat >"$inner" <<'INNER'
set -euo pipefail
program=$1 shot=$2
log=$(mktemp)
"$program" >"$log" 2>&1 &
pid=$!
for _ in $(seq 600); do
  grep -q "System command: connmanctl scan wifi" "$log" && break
  kill -0 "$pid" 2>/dev/null || { cat "$log"; exit 1; }
  sleep 0.1
done
timeout 30 xdotool search --sync --onlyvisible --pid "$pid" >/dev/null
# The version panel reads its commands at start-up; give the first paint a moment.
sleep 2
import -window root "$shot"
kill "$pid"
wait "$pid" 2>/dev/null || true
rm -f "$log"
INNER
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x800x24" bash "$inner" "$program" "$shot"
else
  bash "$inner" "$program" "$shot"
fi
echo "Screenshot: $shot"
