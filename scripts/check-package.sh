#!/usr/bin/env bash
# Makes the Debian package from a build folder, installs it into a throw-away root
# with dpkg, runs the installed program there, and removes it again. Every library
# the package depends on must be installed on this machine.
# usage: scripts/check-package.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: check-package.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/daubery_*.deb)
echo "package: $(basename "$deb")"

# The Description as dpkg -s and apt-cache show print it: the summary alone on the
# first line, then the text, every line indented by one space, none empty or
# joined from a list, the summary not repeated, each line short enough to read.
check_description() {
    local description=$1 summary first
    summary=$(sed -n 's/^set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
    first=$(head -n 1 <<<"$description")
    [ -n "$summary" ] && [ "$first" = "$summary" ] ||
        { echo "error: the Description's first line is '$first', not the summary '$summary'"; return 1; }
    local body
    body=$(tail -n +2 <<<"$description")
    [ "$(wc -l <<<"$body")" -ge 2 ] || { echo "error: the Description has no text below its summary"; return 1; }
    local bad
    bad=$(grep -nvE '^ [^ ;]' <<<"$body" || true)
    [ -z "$bad" ] || { echo "error: Description lines not indented by one space or starting a list item:"; echo "$bad"; return 1; }
    ! grep -qF "$summary" <<<"$body" || { echo "error: the Description repeats its summary"; return 1; }
    ! grep -q ';' <<<"$body" || { echo "error: the Description holds a ';' (a CMake list?)"; return 1; }
    bad=$(awk 'length > 80' <<<"$body")
    [ -z "$bad" ] || { echo "error: Description lines longer than 80 columns:"; echo "$bad"; return 1; }
}
check_description "$(dpkg-deb -f "$deb" Description)"

depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for lib in libx11-6 libxext6 libpng16-16 libc6 libstdc++6; do
    grep -q "\b$lib\b" <<<"$depends" || { echo "error: $lib is missing from Depends"; exit 1; }
done
# Each dependency (or one of its alternatives) is satisfied here.
IFS=',' read -ra clauses <<<"$depends"
for clause in "${clauses[@]}"; do
    ok=0
    IFS='|' read -ra alternatives <<<"$clause"
    for alt in "${alternatives[@]}"; do
        name=$(awk '{print $1}' <<<"$alt")
        dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed" && ok=1
    done
    [ $ok = 1 ] || { echo "error: dependency '$clause' is not installable here"; exit 1; }
done

# A root of its own, with an empty package database.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg_root=(dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless --log=/dev/null)
"${dpkg_root[@]}" -i "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }

# What dpkg -s shows once it is installed.
check_description "$(dpkg-query --admindir="$root/var/lib/dpkg" -s daubery | sed -n '/^Description:/,/^[A-Z][A-Za-z-]*:/p' |
                     sed '$ {/^[A-Z][A-Za-z-]*:/d}' | sed '1 s/^Description: //')"

for f in usr/bin/daubery usr/share/man/man1/daubery.1 usr/share/xscreensaver/config/daubery.xml \
         usr/share/applications/screensavers/daubery.desktop; do
    [ -e "$root/$f" ] || { echo "error: $f was not installed"; exit 1; }
done
ls "$root"/usr/share/daubery/art/*.bcm >/dev/null || { echo "error: no art installed"; exit 1; }
[ "$(readlink -f "$root/usr/libexec/xscreensaver/daubery")" = "$(readlink -f "$root/usr/bin/daubery")" ] ||
    { echo "error: the screen savers' folder has no link to daubery"; exit 1; }
if [ -e "$root/usr/bin/daubery-config" ] && [ ! -e "$root/usr/share/daubery/help/daubery.html" ]; then
    echo "error: the dialog's help page was not installed"; exit 1
fi
if [ -e "$root/usr/bin/daubery-config" ] && [ ! -e "$root/usr/share/man/man1/daubery-config.1" ]; then
    echo "error: the dialog's man page was not installed"; exit 1
fi
"$root/usr/bin/daubery" --version
# With no settings at all, the installed program finds its own art and plays it.
home="$work/home"
mkdir -p "$home"
as_new_user=(env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
             XDG_STATE_HOME="$home/.local/state")
"${as_new_user[@]}" "$root/usr/bin/daubery" list >"$work/list.txt"
first=$(awk -F'\t' 'NR == 1 {print $3}' "$work/list.txt")
case "$first" in
    "$root"/usr/share/daubery/art/*.bcm) ;;
    *) echo "error: the installed program does not list its own art:"; cat "$work/list.txt"; exit 1 ;;
esac
"${as_new_user[@]}" "$root/usr/bin/daubery" render "$first" -o "$work/picture.ppm"
[ -s "$work/picture.ppm" ] || { echo "error: the installed program rendered nothing"; exit 1; }

"${dpkg_root[@]}" -r daubery >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; exit 1; }
left=$( [ ! -d "$root/usr" ] || find "$root/usr" -type f -o -type l)
[ -z "$left" ] || { echo "error: files left after removal:"; echo "$left"; exit 1; }
echo "installed into a throw-away root and removed cleanly"
