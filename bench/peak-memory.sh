#!/bin/sh
# Peak resident size (GNU time) of both programs converting generated part
# programs for machine 1, ARCS percent of their blocks quarter arcs (default
# 90), and of kvadrix-check checking them. The conversion holds one 64 KiB
# block of the input and its own output buffer, so the figure must not grow
# with the input. The output is a real
# file (the programs replace a link at the output name, never follow it),
# written to the work folder and removed after each run: an arc-heavy block
# writes about 1.4 kB, so 10^7 of them need 14 GB of disk; straight moves
# (ARCS=0) about 36 bytes a block.
# Usage: [ARCS=PERCENT] bench/peak-memory.sh [BLOCKS ...]   (default: 10 1000 1000000)
# Uses the default build (build/default), built here when missing.
set -eu
cd "$(dirname "$0")/.."
build=$(pwd)/build/default
[ -x "$build/bench/kvadrix-generate" ] || { cmake --preset default >/dev/null && cmake --build --preset default >/dev/null; }
[ $# -gt 0 ] || set -- 10 1000 1000000
arcs=${ARCS:-90}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"
for blocks in "$@"; do
    "$build/bench/kvadrix-generate" 1 1 "$blocks" "$arcs" > "P$blocks.UP"
    for program in kvadrix kvadrix-legacy; do
        # A new session: without a controlling terminal the closing key wait returns at once.
        echo "P$blocks.UP 1 T1" | setsid -w /usr/bin/time -o time -f "%M KiB, %e s" "$build/$program" > /dev/null
        echo "$program: $blocks blocks ($arcs % arcs), $(stat -c %s "P$blocks.UP") bytes in," \
            "$(stat -c %s "P${blocks}_t.dat") out, peak resident $(cat time)"
        rm -f "P${blocks}_t.dat"
    done
    /usr/bin/time -o time -f "%M KiB, %e s" "$build/check/kvadrix-check" -m 1 "P$blocks.UP" > /dev/null
    echo "kvadrix-check: $blocks blocks ($arcs % arcs), peak resident $(cat time)"
    rm "P$blocks.UP"
done
