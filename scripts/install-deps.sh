#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Daubery need,
# but only those that are missing, so a second run costs nothing.
#
#   scripts/install-deps.sh                  everything scripts/test.sh needs
#   scripts/install-deps.sh --runtime-only   what scripts/run.sh and the README's
#                                            desktop, package and video commands need
#
# Every program a test, a script or a README command runs comes from here: a bare
# Debian 12 (debootstrap --variant=minbase) has none of them; scripts/newcomer-check.sh
# proves it.
set -euo pipefail

# Building, the program, the dialog, the package and the time-lapse videos.
runtime=(
    build-essential cmake ninja-build pkg-config
    libpng-dev libx11-dev libxext-dev
)
runtime+=(qt6-base-dev xdg-utils)          # the configuration dialog and its help page
runtime+=(libjpeg62-turbo-dev)             # daubery paint reads JPEG pictures
runtime+=(ffmpeg)                          # daubery render --video
runtime+=(dpkg-dev)                        # cpack -G DEB: dpkg-shlibdeps finds the package's dependencies
runtime+=(file)                            # cpack -G DEB: CPackDeb tells programs from data with file(1)
runtime+=(python3)                         # art/tools/*.py, the gallery's generators
runtime+=(man-db)                          # man -l dist/daubery.1, as the README shows
runtime+=(libxrandr-dev libxinerama-dev)   # the saver asks the X server for its monitors
runtime+=(libwayland-dev libwayland-bin wayland-protocols plasma-wayland-protocols libxkbcommon-dev) # the Wayland backend

# The tests, benchmarks and fuzzers on top of that.
tests=(
    libgtest-dev libgmock-dev libbenchmark-dev libmypaint-dev
    clang libclang-rt-14-dev
    # The X11 tests: a private X server, synthetic input, the screen saver daemon,
    # and ps for the daemon test.
    xvfb xdotool xscreensaver procps
)
tests+=(python3-pil)                       # an independent reader of the exported bitmaps in the tests
tests+=(python3-skimage)                   # the photographs the painter's tests paint
tests+=(groff-base)                        # the man page test checks dist/daubery.1 with groff -ww
tests+=(sway grim wtype)                   # the Wayland tests: a headless compositor, screenshots, typed keys
tests+=(qt6-wayland)                       # the configuration dialog in a Wayland session
# A real X server with several monitors for the multi-monitor tests (the Xorg dummy driver).
tests+=(xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils)
tests+=(desktop-file-utils)                # checks the MATE screensaver entry
tests+=(mate-screensaver)                  # starts Daubery from that entry in a test

packages=("${runtime[@]}")
[ "${1:-}" = "--runtime-only" ] || packages+=("${tests[@]}")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "error: need root or sudo to install ${missing[*]}" >&2; exit 1; }
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
