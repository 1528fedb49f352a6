#!/usr/bin/env bash
# Sets up a fresh machine, builds Daubery (Release) and renders every shipped
# macro to a PNG file in out/art/, as the saver would paint it on an 800 x 600 screen,
# then puts them all on one contact sheet, out/art/gallery.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --runtime-only
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=Release -DDAUBERY_TESTS=OFF
cmake --build build/app
build/app/daubery --version
mkdir -p out/art
for macro in build/app/art/*.bcm; do
    name=$(basename "$macro" .bcm)
    build/app/daubery render "$macro" -o "out/art/$name.png" --view screen --screen 800x600 --quiet
    echo "rendered art/$name -> out/art/$name.png"
done
build/app/daubery render --contact-sheet out/art/gallery.png build/app/art/*.bcm --screen 400x300
echo "contact sheet -> out/art/gallery.png"
