#!/usr/bin/env bash
# The xscreensaver daemon, on a private Xvfb, starts daubery from a ~/.xscreensaver
# entry when it blanks the screen and stops it again when it unblanks. The daemon
# launches no hacks for root, so as root the test runs it as a throw-away user.
# usage: daemon_test.sh DAUBERY MACRO.bcm     (exit 77: skipped)
set -euo pipefail
daubery=$(realpath "$1")
macro=$(realpath "$2")
for program in Xvfb xscreensaver xscreensaver-command; do
    command -v "$program" >/dev/null || { echo "skipped: $program is not installed"; exit 77; }
done

work=$(mktemp -d)
chmod 755 "$work"
pids=()
user=""
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    [ -n "$user" ] && userdel "$user" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "error: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
display=":$(cat "$work/display")"

home="$work/home"
mkdir -p "$home" "$work/art"
cp "$macro" "$work/art/"
chmod -R a+rX "$work/art"
run=(env HOME="$home" DISPLAY="$display" XDG_CONFIG_HOME="$home/.config")
# A copy of its own: the build may sit where only root can reach it (a checkout in
# /root), and the test tells the daemon's daubery from those of tests running beside
# it by this path.
cp "$daubery" "$work/daubery"
chmod 755 "$work/daubery"
daubery=$work/daubery
if [ "$(id -u)" = 0 ]; then
    user="dbxss$$"
    useradd --no-create-home --home-dir "$home" --shell /bin/sh "$user"
    chown "$user:" "$home"
    run=(runuser -u "$user" -- "${run[@]}")
else
    user=""
fi

# The daemon's settings file, as a user who added one line to it would have it.
cat >"$home/.xscreensaver" <<EOT
mode:		one
selected:	0
lock:		False
fade:		False
unfade:		False
splash:		False
programs:							\\
  "Daubery"  $daubery --root --art $work/art --paint-seconds 0	\\n\\
  -          swirl --root					\\n
EOT
[ -n "$user" ] && chown "$user:" "$home/.xscreensaver"

live() {  # a running daubery started from this test's copy (a zombie has no exe link)
    local p
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/exe" 2>/dev/null)" = "$daubery" ] && return 0
    done
    return 1
}

"${run[@]}" xscreensaver -no-splash -verbose >"$work/daemon.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do "${run[@]}" xscreensaver-command -version >/dev/null 2>&1 && break; sleep 0.1; done
"${run[@]}" xscreensaver-command -activate >/dev/null
for _ in $(seq 100); do live && break; sleep 0.1; done
if ! live; then
    echo "error: the daemon did not start daubery"
    tail -20 "$work/daemon.log"
    exit 1
fi
echo "the daemon started daubery"
sleep 1
live || { echo "error: daubery ended by itself"; tail -20 "$work/daemon.log"; exit 1; }

"${run[@]}" xscreensaver-command -deactivate >/dev/null
for _ in $(seq 50); do live || break; sleep 0.1; done
if live; then
    echo "error: daubery still runs after the daemon unblanked"
    exit 1
fi
echo "the daemon stopped daubery"
"${run[@]}" xscreensaver-command -exit >/dev/null 2>&1 || true
