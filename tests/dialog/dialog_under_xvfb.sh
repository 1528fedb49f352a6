#!/usr/bin/env bash
# The configuration dialog as a user meets it, on a real X server (Xvfb):
#  1. the view's preview test, which needs native X windows;
#  2. `daubery /c` opens the dialog; the keyboard deselects the first piece, lowers
#     the percentage one step and presses OK; settings.reg must hold both;
#  3. SIGTERM closes the dialog with its preview saver and scratch folder.
# usage: dialog_under_xvfb.sh DAUBERY TEST_DIALOG   (exit 77: Xvfb or xdotool missing)
set -euo pipefail
daubery=$1
test_dialog=$2
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

config_program=$(dirname "$daubery")/daubery-config

# Without a display the dialog says where to turn, in one line, instead of Qt's abort.
if message=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$config_program" 2>&1); then
    echo "daubery-config without a display should fail"; exit 1
fi
[ "$(printf '%s\n' "$message" | wc -l)" -eq 1 ] && [[ $message == *"'daubery config'"* ]] ||
    { echo "unexpected message without a display: $message"; exit 1; }

scratch=$(mktemp -d)
xvfb=""
dialog=""
cleanup() {
    [ -n "$dialog" ] && kill "$dialog" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# The server picks a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "Xvfb did not start"; cat "$scratch/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$scratch/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

echo "== preview wiring on xcb"
"$test_dialog" -platform xcb previewFollowsTheCurrentLine

echo "== daubery /c under xdotool"
export XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data XDG_STATE_HOME=$scratch/state
art=$scratch/art
mkdir -p "$XDG_CONFIG_HOME/daubery" "$art"
printf '[Daubery]\nInstallPath=%s\n' "$art" >"$XDG_CONFIG_HOME/daubery/daubery.ini"
# Macro files with only their titles: enough for the list.
printf '\377\377\005Alpha' >"$art/alpha.bcm"
printf '\377\377\004Beta' >"$art/beta.bcm"
printf '\377\377\005Gamma' >"$art/gamma.bcm"

"$daubery" /c >"$scratch/dialog.log" 2>&1 &
dialog=$!
window=$(timeout 30 xdotool search --sync --name '^Daubery Configuration$' | head -n 1)
[ -n "$window" ] || { echo "the dialog did not open"; cat "$scratch/dialog.log"; exit 1; }
xdotool windowfocus --sync "$window"
# Focus starts in the list with the caret on its first line (Alpha): Space clears
# it; three Tabs reach the percentage (past Select All and Deselect All).
xdotool key --delay 50 space Tab Tab Tab Down Return
for _ in $(seq 100); do kill -0 "$dialog" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$dialog" 2>/dev/null; then
    echo "the dialog is still open after OK"
    exit 1
fi
wait "$dialog" || { echo "daubery-config failed"; cat "$scratch/dialog.log"; exit 1; }
dialog=""

settings=$XDG_CONFIG_HOME/daubery/settings.reg
[ -f "$settings" ] || { echo "no settings were written"; exit 1; }
status=0
expect() {
    if grep -qF -- "$1" "$settings"; then
        echo "ok: $1"
    else
        echo "missing in settings.reg: $1"
        status=1
    fi
}
expect "\"$art/alpha.bcm\"=dword:00000000"
expect "\"$art/beta.bcm\"=dword:00000001"
expect "\"$art/gamma.bcm\"=dword:00000001"
expect '"iPercent"=dword:0000005f'
expect '"iMacroNum"=dword:00000000'
[ $status -eq 0 ] || { cat "$settings"; exit $status; }

echo "== SIGTERM"
# A process is gone when it has no /proc entry or is a zombie not yet reaped.
live() { [ -r "/proc/$1/stat" ] && ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$1/stat"; }
children_of() {
    for stat in /proc/[0-9]*/stat; do
        read -r pid _ _ ppid _ <"$stat" 2>/dev/null || continue
        if [ "$ppid" = "$1" ]; then echo "$pid"; fi
    done
}
export TMPDIR=$scratch/tmp
mkdir -p "$TMPDIR"
"$config_program" >"$scratch/dialog.log" 2>&1 &
dialog=$!
timeout 30 xdotool search --sync --name '^Daubery Configuration$' >/dev/null
# The preview starts shortly after the dialog shows; without one there is nothing
# to check, so its absence after a generous wait fails the test.
preview=""
for _ in $(seq 300); do
    preview=$(children_of "$dialog")
    [ -n "$preview" ] && break
    sleep 0.1
done
if [ -z "$preview" ]; then
    echo "no preview saver started within 30 s of the dialog showing"
    exit 1
fi
kill -TERM "$dialog"
for _ in $(seq 50); do live "$dialog" || break; sleep 0.1; done
if live "$dialog"; then
    echo "the dialog did not close on SIGTERM"
    exit 1
fi
wait "$dialog" || { echo "daubery-config failed after SIGTERM"; cat "$scratch/dialog.log"; exit 1; }
dialog=""
for pid in $preview; do
    if live "$pid"; then
        echo "the preview saver $pid outlived the dialog"
        exit 1
    fi
done
if [ -n "$(ls -A "$TMPDIR")" ]; then
    echo "the dialog left files behind: $(ls "$TMPDIR")"
    exit 1
fi
echo "ok: closed; preview savers ended: $preview"
