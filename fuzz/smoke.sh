#!/bin/sh
# smoke.sh [SECONDS] — the short fuzz run of scripts/check.sh. For each
# edition's converter and for the checker: replays the seed corpus and the
# kept findings, then fuzzes for SECONDS (default 55). Fails on the first
# finding; the input that found it is saved under build/fuzz/findings/.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-55}
out=build/fuzz

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p "$out/findings"

for edition in kvadrix kvadrix-legacy kvadrix-check; do
    fuzzer=$out/fuzz/$edition-fuzz
    # The checker measures every arc it is given: slower inputs, its own seeds too.
    timeout=2
    seeds="$out/fuzz/seeds"
    if [ "$edition" = kvadrix-check ]; then
        timeout=20
        seeds="$seeds $out/fuzz/check-seeds"
    fi
    log=$out/smoke-$edition.log
    corpus=$out/smoke-corpus/$edition
    rm -rf "$corpus"
    mkdir -p "$corpus"

    # Every seed and every kept finding, once each.
    if ! find $seeds fuzz/regressions -type f | sort | xargs "$fuzzer" -timeout=$timeout -rss_limit_mb=2048 \
            -artifact_prefix="$out/findings/$edition-" >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "$edition: a seed or a kept finding fails; see $log" >&2
        exit 1
    fi

    if ! "$fuzzer" -max_total_time="$seconds" -timeout=$timeout -rss_limit_mb=2048 -max_len=4096 -dict=fuzz/kvadrix.dict \
            -artifact_prefix="$out/findings/$edition-" -print_final_stats=1 \
            "$corpus" $seeds fuzz/regressions >>"$log" 2>&1; then
        tail -n 40 "$log"
        echo "$edition: the fuzzer found a fault; the input is in $out/findings/, the log is $log" >&2
        exit 1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    echo "$edition: $runs inputs in $seconds s, no finding"
done
