#!/usr/bin/env bash
# mate-screensaver, on a private Xvfb with a session bus of its own, finds Daubery
# by its screensaver entry, starts it in its own window (XSCREENSAVER_WINDOW) when
# it blanks the screen, Daubery plays a piece there, and it is stopped again when
# the screen unblanks. mate-screensaver runs only commands it finds in the screen
# savers' own folder, so the test puts a link to this build's program there under
# a name of its own, for the time of the test.
# usage: mate_test.sh DAUBERY.desktop DAUBERY MACRO.bcm     (exit 77: skipped)
set -euo pipefail
entry=$(realpath "$1")
daubery=$(realpath "$2")
macro=$(realpath "$3")
for program in Xvfb mate-screensaver mate-screensaver-command dbus-run-session gsettings; do
    command -v "$program" >/dev/null || { echo "skipped: $program is not installed"; exit 77; }
done
savers=/usr/libexec/xscreensaver
[ -d "$savers" ] && [ -w "$savers" ] || { echo "skipped: cannot add a link to $savers"; exit 77; }

work=$(mktemp -d)
xvfb=""
link="$savers/daubery-test-$$"
cleanup() {
    rm -f "$link"
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
ln -s "$daubery" "$link"
mkdir -p "$work/share/applications/screensavers"
sed -E "s/^(Try)?Exec=daubery/&-test-$$/" "$entry" >"$work/share/applications/screensavers/daubery.desktop"
grep -q "^Exec=daubery-test-$$ --root$" "$work/share/applications/screensavers/daubery.desktop" ||
    { echo "error: the entry does not run daubery --root"; exit 1; }

Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done

home="$work/home"
mkdir -p "$home/.config/daubery" "$work/art"
cp "$macro" "$work/art/"
# Quick pieces, and a log line for each, in the test's own art folder.
printf '[Daubery]\nInstallPath=%s\n' "$work/art" >"$home/.config/daubery/daubery.ini"
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quenvale\\Festovia\\Daubery]\n"PaintSeconds"=dword:00000000\n"DelayTime"=dword:00000001\n"bLog"=dword:00000001\n' \
    >"$home/.config/daubery/settings.reg"

cat >"$work/session.sh" <<'EOT'
#!/usr/bin/env bash
# Inside the session bus: the settings, the daemon, blank, check, unblank.
set -euo pipefail
gsettings set org.mate.screensaver mode single
gsettings set org.mate.screensaver themes "['screensavers-daubery']"
gsettings set org.mate.screensaver lock-enabled false
mate-screensaver --no-daemon --debug >"$WORK/mate.log" 2>&1 &
daemon=$!
trap 'kill $daemon 2>/dev/null || true; wait $daemon 2>/dev/null || true' EXIT
for _ in $(seq 100); do mate-screensaver-command --query >/dev/null 2>&1 && break; sleep 0.1; done
mate-screensaver-command --activate >/dev/null

saver() {  # the pid of the running daubery that the daemon started, if any
    for p in $(pgrep -f "^$LINK_NAME --root" || true); do
        [ "$(ps -o stat= -p "$p" 2>/dev/null | cut -c1)" = Z ] || { echo "$p"; return; }
    done
    return 0
}
for _ in $(seq 100); do [ -n "$(saver)" ] && break; sleep 0.1; done
pid=$(saver)
if [ -z "$pid" ]; then
    echo "error: mate-screensaver did not start daubery"
    grep -E "command for job|job" "$WORK/mate.log" | tail -5
    exit 1
fi
echo "mate-screensaver started: $(tr '\0' ' ' </proc/$pid/cmdline)"
tr '\0' '\n' </proc/$pid/environ | grep -q '^XSCREENSAVER_WINDOW=' ||
    { echo "error: daubery was not given mate-screensaver's window"; exit 1; }
for _ in $(seq 200); do [ -s "$WORK/art/daubery.log" ] && break; sleep 0.1; done
[ -s "$WORK/art/daubery.log" ] || { echo "error: daubery played no piece in mate-screensaver's window"; exit 1; }
echo "daubery played: $(head -1 "$WORK/art/daubery.log" | tr -d '\r')"

mate-screensaver-command --deactivate >/dev/null
for _ in $(seq 50); do [ -z "$(saver)" ] && break; sleep 0.1; done
[ -z "$(saver)" ] || { echo "error: daubery still runs after mate-screensaver unblanked"; exit 1; }
echo "mate-screensaver stopped daubery"
EOT
chmod +x "$work/session.sh"

# The keyfile settings backend keeps the daemon's settings in the test's home;
# the entry is listed only on the MATE desktop.
env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_STATE_HOME="$home/.local/state" XDG_DATA_DIRS="$work/share:/usr/share" XDG_CURRENT_DESKTOP=MATE \
    GSETTINGS_BACKEND=keyfile DISPLAY=":$(cat "$work/display")" WORK="$work" LINK_NAME="$(basename "$link")" \
    dbus-run-session -- "$work/session.sh" 2> >(grep -v "dbus-daemon" >&2)
