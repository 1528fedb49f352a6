#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang in build/fuzz and runs each
# for SECONDS on its corpus, all at once, one core each.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]      (default: 60 seconds, every target)
#
# Seeds come from the shipped art (assembled), the fixtures under tests/data and the
# kept regression inputs; what the fuzzer adds stays in build/fuzz/corpus/TARGET for
# the next run. A fault leaves its input in build/fuzz/findings/ and makes the
# script fail; copy it under tests/data/ once it is fixed. FUZZ_JOBS limits how many
# targets run at the same time (default: all); FUZZ_NICE runs them nice'd;
# FUZZ_KEEP_GOING=1 goes on after a fault (libFuzzer's fork mode), for long runs.
# FUZZ_SEED=N fixes libFuzzer's random seed, so a short run explores the same inputs
# every time (CI); without it every run takes a new one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
shift || true

scripts/install-deps.sh
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
cmake --preset fuzz -B "$build" -DDAUBERY_WERROR="${DAUBERY_WERROR:-OFF}" >/dev/null

all_targets=()
while read -r line; do all_targets+=("$line"); done < <(
    sed -n 's/^ *daubery_fuzz_target(\([a-z_]*\) .*/\1/p' tests/fuzz/CMakeLists.txt)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-4}" --target daubery art "${targets[@]}"

# Seed folders, made again on every run from what the checkout holds.
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds/macro" "$seeds/text"
cp "$build"/art/*.bcm "$seeds/macro/"
find tests/data -name '*.bcm' -exec cp {} "$seeds/macro/" \;
for text in art/*.txt $(find tests/data -name '*.txt'); do
    cp "$text" "$seeds/text/"
    name=$(basename "$text" .txt)
    "$build/daubery" asm "$text" -o "$seeds/macro/$name-assembled.bcm" 2>/dev/null || true
done
for macro in "$seeds"/macro/*.bcm; do
    "$build/daubery" dump "$macro" >"$seeds/text/$(basename "$macro" .bcm)-dump.txt" 2>/dev/null || true
done

seed_folder() {
    case $1 in
        macro_asm_fuzz) echo "$seeds/text" ;;
        *) [ -d "tests/fuzz/seeds/$1" ] && echo "$root/tests/fuzz/seeds/$1" || echo "$seeds/macro" ;;
    esac
}

# Options per target: inputs of a few kilobytes at most (a longer macro is only
# more of the same), a hang limit well above what any one input should take in
# this checked build, and a memory limit far below the machine's.
options() {
    case $1 in
        macro_play_fuzz) echo "-max_len=4096 -timeout=30 -rss_limit_mb=2560" ;;
        *) echo "-max_len=16384 -timeout=10 -rss_limit_mb=2048" ;;
    esac
}

mkdir -p "$build/findings" "$build/logs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
nice_cmd=()
[ -n "${FUZZ_NICE:-}" ] && nice_cmd=(nice -n "${FUZZ_NICE}")
max_jobs=${FUZZ_JOBS:-${#targets[@]}}

pids=()
names=()
start_target() {
    local target=$1
    local corpus=$build/corpus/$target
    mkdir -p "$corpus"
    local going=""
    [ -n "${FUZZ_KEEP_GOING:-}" ] && going="-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1"
    # shellcheck disable=SC2046,SC2086
    "${nice_cmd[@]}" "$build/tests/fuzz/$target" "$corpus" "$(seed_folder "$target")" \
        $(options "$target") $going ${FUZZ_SEED:+-seed="$FUZZ_SEED"} -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/findings/$target-" >"$build/logs/$target.log" 2>&1 &
    pids+=($!)
    names+=("$target")
}

status=0
wait_one() {
    local pid=${pids[0]} name=${names[0]}
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
    if wait "$pid"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$name.log" | tail -1)
        # Fork mode prints running totals instead: "#RUNS: cov: ... crash: C ...".
        [ -z "$runs" ] && runs=$(sed -n 's/^#\([0-9]*\): cov:.*/\1/p' "$build/logs/$name.log" | tail -1)
        found=$(find "$build/findings" -name "$name-*" ! -name "$name-slow-unit-*" | wc -l)
        if [ "$found" -gt 0 ]; then
            echo "$name: ${runs:-?} runs, $found inputs kept in build/fuzz/findings/"
            status=1
            return
        fi
        echo "$name: ${runs:-?} runs, no fault"
    else
        echo "$name: FAULT (log: build/fuzz/logs/$name.log)"
        grep -E 'ERROR|runtime error|SUMMARY|Test unit written|round trip|refused' "$build/logs/$name.log" | head -8 || true
        status=1
    fi
}

for target in "${targets[@]}"; do
    while [ ${#pids[@]} -ge "$max_jobs" ]; do wait_one; done
    start_target "$target"
done
while [ ${#pids[@]} -gt 0 ]; do wait_one; done
exit $status
