#!/usr/bin/env bash
# Builds and runs bench/paint_bench on the photographs python3-skimage ships
# (astronaut.png, rocket.jpg: public domain; coffee.png, chelsea.png: CC0), installing the
# package when it is missing. The photographs are read where Debian puts them and
# never copied into the tree. Extra arguments go to the benchmark program; JOBS
# sets the build's parallel jobs (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."

if ! dpkg-query -W -f='${Status}' python3-skimage 2>/dev/null | grep -q "install ok installed"; then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "error: need root or sudo to install python3-skimage" >&2; exit 1; }
        sudo="sudo"
    fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q
    $sudo apt-get install -y -q --no-install-recommends python3-skimage
fi
if [ -z "${DAUBERY_PHOTOS:-}" ]; then
    astronaut="$(dpkg -L python3-skimage | grep '/skimage/data/astronaut.png$' | head -n 1)"
    export DAUBERY_PHOTOS="$(dirname "$astronaut")"
fi

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DDAUBERY_BENCH=ON >/dev/null
cmake --build build/release --target paint_bench -j "${JOBS:-4}"
# Every core, as the painter runs.
exec build/release/paint_bench "$@"
