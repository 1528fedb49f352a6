#!/usr/bin/env bash
# The man page against the program's own help: every command of `daubery --help`
# has its subsection ".SS "daubery COMMAND"", every option of `daubery help
# COMMAND` is described there, every saver option of the overview in SAVER MODES,
# and the page names no option the help does not know. It renders without a
# warning and every page it refers to has its section; so do the OTHER pages.
# usage: man_page_test.sh DAUBERY PAGE.1 [OTHER.1...]
set -euo pipefail
daubery=$1
page=$2
status=0
fail() { echo "error: $*"; status=1; }

for each in "${@:2}"; do
    warnings=$(groff -ww -z -man "$each" 2>&1) || fail "groff failed on $each"
    [ -z "$warnings" ] || fail "groff warns about $each:"$'\n'"$warnings"
    see_also=$(awk '$0 == ".SH SEE ALSO" {on = 1; next} on && /^\.SH/ {exit} on' "$each")
    bad=$(grep '^\.BR' <<<"$see_also" | grep -vE '^\.BR [^ ]+ \([1-9]\)' || true)
    [ -z "$bad" ] || fail "$each: SEE ALSO names pages without their section:"$'\n'"$bad"
done

# The page's source as text: \- as -, no font changes or zero-width escapes.
plain() { sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\&//g' -e 's/\\(em/ /g'; }
# Options in a text: --long, -x and the saver's /x forms, each once.
options_in() {
    grep -oE '(^|[^A-Za-z0-9/_.-])(--?[a-z][a-z0-9-]*|/[a-z])\b' | sed -E 's/^[^-/]//' | sort -u || true
}
# The lines of the page from the line matching $1 up to the next .SS or .SH.
part_of_page() { awk -v start="$1" '$0 == start {on = 1; next} on && /^\.S[HS]/ {exit} on' "$page" | plain; }

overview=$("$daubery" --help)
commands=$(awk '/^Commands:/ {on = 1; next} on && /^$/ {exit} on {print $1}' <<<"$overview")
[ -n "$commands" ] || fail "daubery --help lists no commands"
all_help=$overview

# The saver's command line: the overview's usage lines, before its command list.
saver=$(awk '/^Commands:/ {exit} {print}' <<<"$overview" | grep -v '^ *daubery COMMAND' | options_in)
saver_part=$(awk '$0 == ".SH SAVER MODES" {on = 1; next} on && /^\.SH/ {exit} on' "$page" | plain | options_in)
for option in $saver; do
    case $option in --help|-h|--version) continue ;; esac
    grep -qxF -- "$option" <<<"$saver_part" || fail "the saver option $option is not in the page's SAVER MODES"
done

for command in $commands; do
    help=$("$daubery" help "$command")
    all_help+=$'\n'"$help"
    part=$(part_of_page ".SS \"daubery $command\"")
    if [ -z "$part" ]; then
        fail "the page has no subsection .SS \"daubery $command\""
        continue
    fi
    in_page=$(options_in <<<"$part")
    in_help=$(options_in <<<"$help")
    for option in $in_help; do
        case $option in --help|-h) continue ;; esac
        grep -qxF -- "$option" <<<"$in_page" || fail "daubery $command $option is not in the page's \"daubery $command\""
    done
    for option in $in_page; do
        case $option in --help|-h|--version) continue ;; esac
        grep -qxF -- "$option" <<<"$in_help" ||
            fail "the page's \"daubery $command\" names $option, which daubery help $command does not know"
    done
done

# Subsections for commands the program does not have.
for title in $(sed -n 's/^\.SS "daubery \([a-z-]*\)"$/\1/p' "$page"); do
    grep -qxF "$title" <<<"$commands" || fail "the page describes \"daubery $title\", which daubery --help does not list"
done

# No option anywhere in the page that no help text knows (the single-dash forms
# of the saver's options are the long ones').
known=$(options_in <<<"$all_help")
for option in $(plain <"$page" | options_in); do
    grep -qxF -- "$option" <<<"$known" && continue
    [[ $option == -[a-z]?* && $option != --* ]] && grep -qxF -- "-$option" <<<"$known" && continue
    fail "the page names $option, which no help text knows"
done

[ $status = 0 ] && echo "the man page covers $(wc -w <<<"$commands") commands and every option of the help"
exit $status
