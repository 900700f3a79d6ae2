#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them. Extra arguments go to the benchmark
# program (for example --benchmark_filter=Ring).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" --target qb24_bench
"$BUILD_DIR/bench/qb24_bench" "$@"
