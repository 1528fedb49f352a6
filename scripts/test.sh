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

# The builds are CMakePresets.json's: build/release, build/asan, build/clang.
run_suite() {
    local preset=$1
    local start=$SECONDS
    cmake --preset "$preset" -DDAUBERY_WERROR=ON
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
    echo "build/$preset: built and tested in $((SECONDS - start)) s"
}

run_suite release
# Once more on the portable loops alone, as a processor without AVX2 runs them.
DAUBERY_SIMD=plain ctest --preset release -j "$jobs"
run_suite asan
run_suite clang
# A fixed seed: CI explores the same inputs on every run; long runs by hand take new ones.
FUZZ_SEED=1 scripts/fuzz.sh 60
echo "scripts/test.sh: everything passed in $SECONDS s"
