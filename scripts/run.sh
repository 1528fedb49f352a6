#!/usr/bin/env bash
# Sets up a fresh machine, builds Daubery (Release) and shows it working.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --runtime-only
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DDAUBERY_TESTS=OFF
cmake --build build/release
build/release/daubery --version
