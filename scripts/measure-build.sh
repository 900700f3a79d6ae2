#!/usr/bin/env bash
# Measures what a build costs, on two cores as CI may have them, from a fresh clone of the
# checkout's HEAD in a temporary folder. Prints one line per figure:
#   clean build     the normal build (player, tests, benchmarks) with the compiler cache off
#   build folder    the size of that build folder
#   tests           all tests of the normal build (CTest, two jobs)
# With --ci it measures CI's road instead:
#   ci cold         the whole .ci/run from a fresh clone with an empty compiler cache
#   ci warm         a second .ci/run from a fresh clone in another folder, same cache: the time
#                   until its first test starts, and the whole run
# Usage: scripts/measure-build.sh [--ci] [--cpus 0,1] [--keep]
# Run it on a machine that is otherwise idle; it takes a quarter of an hour (an hour with --ci).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=build
cpus=0,1
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --ci) mode=ci ;;
    --cpus) cpus=$2; shift ;;
    --keep) keep=1 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

bash scripts/install-deps.sh >/dev/null
checkout=$PWD
work=$(mktemp -d "${TMPDIR:-/tmp}/qb24-measure.XXXXXX")
cleanup() { if [ "$keep" = 0 ]; then rm -rf "$work"; else echo "kept: $work"; fi; }
trap cleanup EXIT

minutes() { awk -v s="$1" 'BEGIN { printf "%d min %02d s", s / 60, s % 60 }'; }
on_cpus() { taskset -c "$cpus" "$@"; }
ncpus=$(taskset -c "$cpus" nproc)
rev=$(git rev-parse --short HEAD)
echo "measuring $rev on $ncpus cores ($cpus), $(date -u +%Y-%m-%d)"

if [ "$mode" = build ]; then
  git clone -q "$checkout" "$work/src"
  cd "$work/src"
  start=$(date +%s)
  CCACHE_DISABLE=1 on_cpus cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/configure.log"
  CCACHE_DISABLE=1 on_cpus cmake --build build -j "$ncpus" >"$work/build.log"
  built=$(date +%s)
  echo "clean build:  $(minutes $((built - start))) ($(grep -c '^\[' "$work/build.log") steps)"
  echo "build folder: $(du -sh build | cut -f1)"
  start=$(date +%s)
  status=passed
  on_cpus xvfb-run -a -s "-screen 0 1280x800x24" \
    ctest --test-dir build -j "$ncpus" --timeout 600 >"$work/test.log" 2>&1 || status=FAILED
  echo "tests:        $(minutes $(($(date +%s) - start))) ($(grep -o '[0-9]* tests failed out of [0-9]*' "$work/test.log" || true), $status)"
else
  export CCACHE_DIR="$work/ccache"
  git clone -q "$checkout" "$work/first"
  start=$(date +%s)
  status=passed
  (cd "$work/first" && on_cpus .ci/run >"$work/first.log" 2>&1) || status=FAILED
  echo "ci cold:      $(minutes $(($(date +%s) - start))) ($status)"
  git clone -q "$checkout" "$work/second"
  start=$(date +%s)
  status=passed
  (cd "$work/second" && on_cpus .ci/run 2>&1 | while IFS= read -r line; do
    printf '%s %s\n' "$(date +%s)" "$line"
  done >"$work/second.log") || status=FAILED
  first_test=$(grep -m1 -E ' Start +[0-9]+:' "$work/second.log" | cut -d' ' -f1)
  echo "ci warm:      first test after $(minutes $((first_test - start))), whole run $(minutes $(($(date +%s) - start))) ($status)"
  echo "ccache:       $(ccache -s | grep -E 'Hits|hit rate' | head -1 | tr -s ' ')"
fi
