#!/usr/bin/env bash
# Makes the README's contact sheet, docs/gallery/contact-sheet.jpg, from the built
# art: every piece as the saver paints it for a 400 x 300 screen, with its title,
# turned into a JPEG by ffmpeg so that it stays small in the repository.
# Usage: art/tools/contact-sheet.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
cmake --build "$build" --target art >/dev/null
sheet=$(mktemp --suffix=.png)
trap 'rm -f "$sheet"' EXIT
"$build/daubery" render --contact-sheet "$sheet" "$build"/art/*.bcm --screen 320x240
mkdir -p docs/gallery
ffmpeg -v error -y -i "$sheet" -q:v 7 docs/gallery/contact-sheet.jpg
echo "contact sheet -> docs/gallery/contact-sheet.jpg"
