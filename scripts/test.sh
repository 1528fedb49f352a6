#!/usr/bin/env bash
# Sets up a fresh machine, then builds and runs every test three times: in the
# Release build with GCC, in the AddressSanitizer + UndefinedBehaviorSanitizer build,
# and in a Release build with clang; then runs every fuzz target for a minute, all
# at once. Every build treats a compiler warning as an error. DAUBERY_JOBS sets the
# parallel jobs of builds and tests (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=${DAUBERY_JOBS:-$(nproc)}
export DAUBERY_WERROR=ON

run_suite() {
    local dir=$1; shift
    local start=$SECONDS
    cmake -S . -B "$dir" -G Ninja -DDAUBERY_TESTS=ON -DDAUBERY_WERROR=ON "$@"
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure -j "$jobs")
    echo "$dir: built and tested in $((SECONDS - start)) s"
}

run_suite build/release -DCMAKE_BUILD_TYPE=Release -DDAUBERY_BENCH=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DDAUBERY_SANITIZE=ON
CC=clang CXX=clang++ run_suite build/clang -DCMAKE_BUILD_TYPE=Release -DDAUBERY_BENCH=ON
# A fixed seed: CI explores the same inputs on every run; long runs by hand take new ones.
FUZZ_SEED=1 scripts/fuzz.sh 60
echo "scripts/test.sh: everything passed in $SECONDS s"
