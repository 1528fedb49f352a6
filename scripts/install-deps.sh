#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Daubery need,
# but only those that are missing, so a second run costs nothing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    libpng-dev libx11-dev libxext-dev
    libgtest-dev libgmock-dev libbenchmark-dev libmypaint-dev
    clang libclang-rt-14-dev
    # The X11 tests: a private X server, synthetic input, the screen saver daemon,
    # dpkg-shlibdeps for the Debian package's dependencies, and ps for the daemon test.
    xvfb xdotool xscreensaver dpkg-dev procps
    # Time-lapse videos of the tools.
    ffmpeg
)
packages+=(sway grim wtype)                 # the Wayland tests: a headless compositor, screenshots, typed keys
[ "${1:-}" = "--runtime-only" ] && packages=(build-essential cmake ninja-build pkg-config libpng-dev libx11-dev libxext-dev)
packages+=(qt6-base-dev xdg-utils)          # the configuration dialog and its help page
packages+=(libjpeg62-turbo-dev)             # daubery paint reads JPEG pictures
packages+=(libwayland-dev libwayland-bin wayland-protocols plasma-wayland-protocols libxkbcommon-dev) # the Wayland backend
packages+=(qt6-wayland)                     # the configuration dialog in a Wayland session
packages+=(python3-pil)                     # an independent reader of the exported bitmaps in the tests
packages+=(libxrandr-dev libxinerama-dev)   # the saver asks the X server for its monitors
# A real X server with several monitors for the multi-monitor tests (the Xorg dummy driver).
packages+=(xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils)
packages+=(desktop-file-utils)              # checks the MATE screensaver entry
packages+=(mate-screensaver)                # starts Daubery from that entry in a test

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
