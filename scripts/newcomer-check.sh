#!/usr/bin/env bash
# Follows the README as a newcomer does, on a bare Debian 12: a minbase tree made
# with debootstrap, a clean clone of BRANCH inside, and exactly the README's two
# commands, scripts/run.sh then scripts/test.sh, run in a chroot, first as root and
# then as a user who has sudo; between the two, the README's commands that need no
# display. Needs root (debootstrap, chroot, mount).
#
#   sudo scripts/newcomer-check.sh [BRANCH]        (default: main)
#
# The bare tree is made once and kept in NEWCOMER_CACHE (default
# /var/cache/daubery-newcomer/rootfs); every run works on a fresh copy of it, so no
# run sees what an earlier one installed. Downloaded .deb files are kept beside it
# (apt's archive folder), so a second run only installs them again.
# NEWCOMER_AS=root|user|both picks the runs (default both); DAUBERY_JOBS (default 6)
# is passed in for the builds and tests. Logs and times go to NEWCOMER_CACHE/logs/.
# A developer's tool: CI does not run it.
set -euo pipefail
[ "$(id -u)" -eq 0 ] || { echo "error: run as root (debootstrap, chroot and mount need it)" >&2; exit 1; }
repo=$(cd "$(dirname "$0")/.." && git rev-parse --path-format=absolute --git-common-dir)
branch=${1:-main}
git --git-dir="$repo" rev-parse --verify -q "refs/heads/$branch" >/dev/null ||
    { echo "error: no branch '$branch' in $repo" >&2; exit 1; }
cache=${NEWCOMER_CACHE:-/var/cache/daubery-newcomer}
who=${NEWCOMER_AS:-both}
jobs=${DAUBERY_JOBS:-6}
mkdir -p "$cache/apt-archives/partial" "$cache/logs"

# The Debian mirror this machine uses, from its apt sources (one-line or deb822 form).
mirror() {
    local uri
    uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
          awk '$1 == "deb" && $0 ~ /bookworm/ && $0 !~ /security/ {for (i = 2; i <= NF; i++) if ($i ~ /^https?:/) {print $i; exit}}')
    [ -n "$uri" ] || uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
          awk '/^URIs:/ && $2 ~ /debian\/?$/ && $2 !~ /security/ {print $2; exit}')
    echo "${uri:-http://deb.debian.org/debian}"
}

pristine=$cache/rootfs
if [ ! -x "$pristine/bin/bash" ]; then
    command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap
    rm -rf "$pristine.tmp"
    echo "making a bare Debian 12 in $pristine from $(mirror)"
    debootstrap --variant=minbase bookworm "$pristine.tmp" "$(mirror)" >"$cache/logs/debootstrap.log" 2>&1 ||
        { tail -20 "$cache/logs/debootstrap.log"; exit 1; }
    mv "$pristine.tmp" "$pristine"
fi

root=""
mounts=()
cleanup() {
    [ -n "$root" ] || return 0
    # Whatever a run left behind in the tree (an X server, a daemon) goes first.
    local p
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -9 "${p#/proc/}" 2>/dev/null
    done
    local i
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" 2>/dev/null || true; done
    mounts=()
    rm -rf --one-file-system "$(dirname "$root")"
    root=""
}
trap cleanup EXIT
trap "exit 130" INT TERM

mount_in() {  # mount_in TARGET MOUNT-ARGS...
    local target=$root$1; shift
    mkdir -p "$target"
    mount "$@" "$target"
    mounts+=("$target")
}

# Between the two: the README's commands that need neither a display nor an
# install, as typed after scripts/run.sh (they must work without scripts/test.sh).
readme_commands='
build/release/daubery --version
build/release/daubery list
build/release/daubery config
build/release/daubery help render >/dev/null
build/release/daubery render build/release/art/evening-lake.bcm --video lake.mp4 --seconds 2
build/release/daubery paint docs/paint/chelsea.jpg -o chelsea.bcm --title "Chelsea" --strokes 300 --report
(cd build/release && cpack -G DEB)
scripts/check-package.sh build/release
man --warnings -l dist/daubery.1 >/dev/null
cp -r art "$HOME/art-before" && python3 art/tools/gallery.py && diff -r -x __pycache__ "$HOME/art-before" art
rm -rf lake.mp4 chelsea.bcm "$HOME/art-before"
'

# One run: a fresh copy, the clone, the two commands. Prints and logs their times;
# a failing command sets status (a fault of the check itself ends the script).
status=0
newcomer_run() {
    local as=$1
    root=$(mktemp -d "$cache/run.XXXXXX")/root
    cp -a "$pristine" "$root"
    mount_in /proc -t proc proc
    mount_in /sys -t sysfs sysfs
    mount_in /dev --bind /dev
    mount_in /dev/pts --bind /dev/pts
    mount_in /dev/shm -t tmpfs -o mode=1777 shm
    mount_in /var/cache/apt/archives --bind "$cache/apt-archives"
    cp -L /etc/resolv.conf "$root/etc/resolv.conf"
    echo "deb $(mirror) bookworm main" >"$root/etc/apt/sources.list"
    echo "deb $(mirror) bookworm-updates main" >>"$root/etc/apt/sources.list"

    local home=/root user=root
    if [ "$as" = user ]; then
        # A user's own machine: sudo is set up for them, nothing else is.
        chroot "$root" sh -c 'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q sudo' \
            >"$cache/logs/$as-sudo.log" 2>&1 || { tail -20 "$cache/logs/$as-sudo.log"; exit 1; }
        chroot "$root" useradd --create-home --shell /bin/bash newcomer
        echo "newcomer ALL=(ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/newcomer"
        chmod 440 "$root/etc/sudoers.d/newcomer"
        home=/home/newcomer user=newcomer
    fi
    git clone -q --branch "$branch" --single-branch "$repo" "$root$home/daubery"
    chroot "$root" chown -R "$user:" "$home/daubery"
    local commit
    commit=$(git --git-dir="$repo" log -1 --format='%h %s' "refs/heads/$branch")
    echo "$as: clone of $branch at $commit"

    local step
    for step in run readme test; do
        local log=$cache/logs/$as-$step.log start=$SECONDS command="scripts/$step.sh" label="scripts/$step.sh"
        [ $step = readme ] && command=$readme_commands label="the README's commands"
        if chroot "$root" runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" \
               PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 TERM=dumb \
               DAUBERY_JOBS="$jobs" bash -c "cd ~/daubery && set -ex"$'\n'"$command" >"$log" 2>&1; then
            echo "$as: $label passed in $((SECONDS - start)) s (log: $log)"
        else
            echo "$as: $label FAILED after $((SECONDS - start)) s (log: $log)"
            tail -30 "$log"
            status=1
            break
        fi
        grep -A40 'The following tests did not run' "$log" | grep -E '^\s+[0-9]+ - ' || true
    done
    cleanup
}

case $who in
    root|user) newcomer_run "$who" ;;
    both) newcomer_run root; newcomer_run user ;;
    *) echo "error: NEWCOMER_AS is root, user or both" >&2; exit 2 ;;
esac
exit $status
