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
sheet=()
for macro in build/app/art/*.bcm; do
    name=$(basename "$macro" .bcm)
    build/app/daubery render "$macro" -o "out/art/$name.png" --view screen --screen 800x600
    echo "rendered art/$name -> out/art/$name.png"
    title=$(build/app/daubery dump "$macro" | sed -n 's/^title "\(.*\)"$/\1/p')
    sheet+=(-label "${title:-$name}" "out/art/$name.png")
done
montage "${sheet[@]}" -tile 4x -geometry 400x300+8+8 -font DejaVu-Sans -pointsize 16 -background '#202020' -fill '#e0e0e0' \
    out/art/gallery.png
echo "contact sheet -> out/art/gallery.png"
