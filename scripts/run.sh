#!/usr/bin/env bash
# Sets up a fresh machine, builds Daubery (Release) in build/release and renders every
# shipped macro to a PNG file in out/art/, as the saver would paint it on an 800 x 600
# screen, then puts them all on one contact sheet, out/art/gallery.png.
# build/release is the folder scripts/test.sh builds its Release suite in, too: the
# tests are left out here unless that folder was already configured with them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --runtime-only
build=build/release
tests=()
[ -f "$build/CMakeCache.txt" ] || tests=(-DDAUBERY_TESTS=OFF)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${tests[@]}"
cmake --build "$build"
"$build/daubery" --version
mkdir -p out/art
for macro in "$build"/art/*.bcm; do
    name=$(basename "$macro" .bcm)
    "$build/daubery" render "$macro" -o "out/art/$name.png" --view screen --screen 800x600 --quiet
    echo "rendered art/$name -> out/art/$name.png"
done
"$build/daubery" render --contact-sheet out/art/gallery.png "$build"/art/*.bcm --screen 400x300
echo "contact sheet -> out/art/gallery.png"
