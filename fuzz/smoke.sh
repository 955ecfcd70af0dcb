#!/bin/sh
# smoke.sh [SECONDS] — the short fuzz run of scripts/check.sh. For each
# edition: replays the seed corpus and the kept findings, then fuzzes for
# SECONDS (default 55); then the same for the mender of kvadrix-check --fix
# and for the checker (both editions in one fuzzer each) for half as long. Fails on the first
# finding; the input that found it is saved under build/fuzz/findings/.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-55}
out=build/fuzz

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p "$out/findings"

for edition in kvadrix kvadrix-legacy; do
    fuzzer=$out/fuzz/$edition-fuzz
    log=$out/smoke-$edition.log
    corpus=$out/smoke-corpus/$edition
    rm -rf "$corpus"
    mkdir -p "$corpus"

    # Every seed and every kept finding, once each.
    if ! find "$out/fuzz/seeds" fuzz/regressions -type f | sort | xargs "$fuzzer" -timeout=2 -rss_limit_mb=2048 \
            -artifact_prefix="$out/findings/$edition-" >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "$edition: a seed or a kept finding fails; see $log" >&2
        exit 1
    fi

    if ! "$fuzzer" -max_total_time="$seconds" -timeout=2 -rss_limit_mb=2048 -max_len=4096 -dict=fuzz/kvadrix.dict \
            -artifact_prefix="$out/findings/$edition-" -print_final_stats=1 \
            "$corpus" "$out/fuzz/seeds" fuzz/regressions >>"$log" 2>&1; then
        tail -n 40 "$log"
        echo "$edition: the fuzzer found a fault; the input is in $out/findings/, the log is $log" >&2
        exit 1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    echo "$edition: $runs inputs in $seconds s, no finding"
done

# The mender: slower per input (it converts each program several times; a
# short program of arcs beyond reach and comment letters in many rounds takes
# seconds, tens of them under the sanitizers), so only a hang is a finding.
fuzzer=$out/fuzz/kvadrix-mend-fuzz
log=$out/smoke-mend.log
corpus=$out/smoke-corpus/mend
rm -rf "$corpus"
mkdir -p "$corpus"
if ! find "$out/fuzz/seeds" fuzz/mend-regressions -type f | sort | xargs "$fuzzer" -timeout=20 -rss_limit_mb=2048 \
        -artifact_prefix="$out/findings/mend-" >"$log" 2>&1 ||
   ! "$fuzzer" -max_total_time="$((seconds / 2))" -timeout=300 -rss_limit_mb=2048 -max_len=1024 -dict=fuzz/kvadrix.dict \
        -artifact_prefix="$out/findings/mend-" -print_final_stats=1 \
        "$corpus" "$out/fuzz/seeds" fuzz/mend-regressions >>"$log" 2>&1; then
    tail -n 40 "$log"
    echo "mender: the fuzzer found a fault; the input is in $out/findings/, the log is $log" >&2
    exit 1
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
echo "mender: $runs inputs in $((seconds / 2)) s, no finding"

# The checker: slower per input too (it measures every arc), with its own seeds.
fuzzer=$out/fuzz/kvadrix-check-fuzz
log=$out/smoke-check.log
corpus=$out/smoke-corpus/check
rm -rf "$corpus"
mkdir -p "$corpus"
if ! find "$out/fuzz/seeds" "$out/fuzz/check-seeds" fuzz/regressions -type f | sort | xargs "$fuzzer" -timeout=20 \
        -rss_limit_mb=2048 -artifact_prefix="$out/findings/check-" >"$log" 2>&1 ||
   ! "$fuzzer" -max_total_time="$((seconds / 2))" -timeout=20 -rss_limit_mb=2048 -max_len=1024 -dict=fuzz/kvadrix.dict \
        -artifact_prefix="$out/findings/check-" -print_final_stats=1 \
        "$corpus" "$out/fuzz/seeds" "$out/fuzz/check-seeds" fuzz/regressions >>"$log" 2>&1; then
    tail -n 40 "$log"
    echo "checker: the fuzzer found a fault; the input is in $out/findings/, the log is $log" >&2
    exit 1
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
echo "checker: $runs inputs in $((seconds / 2)) s, no finding"
