#!/usr/bin/env bash
# Fuzzes the importers' readers and the controller QML reader: builds their libFuzzer targets with clang (AddressSanitizer and
# UBSan) in build-fuzz, seeds each from the fixture writers of the test build and runs it for
# FUZZ_SECONDS (20 by default). Exits non-zero on any finding; the input that caused it is kept in
# build-fuzz/findings/<target>/ (add it to the reader's tests once mended).
#   BUILD_DIR  the test build that holds importers_fuzz_seeds (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
FUZZ_DIR=${FUZZ_DIR:-build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-20}
JOBS=${JOBS:-$(nproc)}
TARGETS=(serato_database serato_markers nml rekordbox_xml itunes_xml export_pdb analysis_files
         assignment_qml)

cmake --build "$BUILD_DIR" -j "$JOBS" --target importers_fuzz_seeds
seeds="$FUZZ_DIR/seeds"
rm -rf "$seeds"
"$BUILD_DIR/qb24/importers/fuzz/importers_fuzz_seeds" "$seeds"

CC=clang CXX=clang++ cmake -S . -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQB_FUZZ=ON -DQB_BUILD_TESTS=OFF -DQB_BUILD_BENCH=OFF -DQB_BUILD_BENCHTEST=OFF
cmake --build "$FUZZ_DIR" -j "$JOBS" --target "${TARGETS[@]/#/fuzz_}"
# The controller QML reader starts from the program's own script files.
mkdir -p "$seeds/assignment_qml"
find qb24/assignments/scripts -name '*.qml' -exec cp {} "$seeds/assignment_qml/" \;

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
status=0
for t in "${TARGETS[@]}"; do
  corpus="$FUZZ_DIR/corpus/$t"
  findings="$FUZZ_DIR/findings/$t/"
  mkdir -p "$corpus" "$findings"
  echo "== fuzz_$t for $FUZZ_SECONDS s"
  binary="$FUZZ_DIR/qb24/importers/fuzz/fuzz_$t"
  [ "$t" = assignment_qml ] && binary="$FUZZ_DIR/qb24/assignments/fuzz/fuzz_$t"
  if ! "$binary" -max_total_time="$FUZZ_SECONDS" -seed=1 \
      -print_final_stats=1 -artifact_prefix="$findings" "$corpus" "$seeds/$t" \
      > "$FUZZ_DIR/fuzz_$t.log" 2>&1; then
    echo "fuzz_$t found a fault:"; tail -n 40 "$FUZZ_DIR/fuzz_$t.log"
    status=1
  else
    grep -E "stat::number_of_executed_units" "$FUZZ_DIR/fuzz_$t.log" || true
  fi
done
exit "$status"
