#!/usr/bin/env bash
# Builds everything and runs all tests through CTest; exits non-zero when anything fails.
# Installs the missing Debian packages first. Extra arguments go to CMake's configure step.
#   BUILD_DIR  build folder (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD_DIR" -G Ninja "$@"
cmake --build "$BUILD_DIR" -j "$JOBS"

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

ctest_cmd=(ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 600)

# Tests that render Qt Quick need a display: use Xvfb when there is none.
status=0
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x800x24" "${ctest_cmd[@]}" || status=$?
else
  "${ctest_cmd[@]}" || status=$?
fi
if [ "$status" != 0 ]; then
  bash scripts/failed-tests-digest.sh "$BUILD_DIR"
  exit "$status"
fi
