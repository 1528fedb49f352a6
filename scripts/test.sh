#!/usr/bin/env bash
# Sets up a fresh machine, then builds and runs every test twice: in the Release
# build and in the AddressSanitizer + UndefinedBehaviorSanitizer build, then runs
# every fuzz target for a minute, all at once.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@"
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

run_suite build/release -DCMAKE_BUILD_TYPE=Release -DDAUBERY_BENCH=ON
# Once more on the portable loops alone, as a processor without AVX2 runs them.
(cd build/release && DAUBERY_SIMD=plain ctest --output-on-failure -j "$jobs")
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DDAUBERY_SANITIZE=ON
# A fixed seed: CI explores the same inputs on every run; long runs by hand take new ones.
FUZZ_SEED=1 scripts/fuzz.sh 60
