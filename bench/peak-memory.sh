#!/bin/sh
# Peak resident size (GNU time) of both programs converting generated,
# arc-heavy part programs for machine 1, and of kvadrix-check checking them. The conversion holds one block and
# its look-ahead at a time, so the figure must not grow with the input; the
# output file is a link to /dev/null, so the program writes all of it and
# nothing is kept.
# Usage: bench/peak-memory.sh [BLOCKS ...]   (default: 10 1000 1000000 10000000)
# Uses the default build (build/default), built here when missing.
set -eu
cd "$(dirname "$0")/.."
build=$(pwd)/build/default
[ -x "$build/bench/kvadrix-generate" ] || { cmake --preset default >/dev/null && cmake --build --preset default >/dev/null; }
[ $# -gt 0 ] || set -- 10 1000 1000000 10000000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"
for blocks in "$@"; do
    "$build/bench/kvadrix-generate" 1 1 "$blocks" > "P$blocks.UP"
    ln -s /dev/null "P${blocks}_t.dat"
    for program in kvadrix kvadrix-legacy; do
        # A new session: without a controlling terminal the closing key wait returns at once.
        echo "P$blocks.UP 1 T1" | setsid -w /usr/bin/time -f "$program: $blocks blocks, peak resident %M KiB, %e s" \
            "$build/$program" > /dev/null
    done
    /usr/bin/time -f "kvadrix-check: $blocks blocks, peak resident %M KiB, %e s" \
        "$build/check/kvadrix-check" -m 1 "P$blocks.UP" > /dev/null
    rm "P$blocks.UP" "P${blocks}_t.dat"
done
