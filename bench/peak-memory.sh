#!/bin/sh
# peak-memory.sh — the peak memory (maximum resident set, GNU time -v) of both
# programs converting part programs of 10, 100,000 and 1,000,000 lines. The
# conversion holds one block and its look-ahead at a time, so the figures
# should not grow with the input; the only step is the 256 KiB output buffer,
# touched in full once the output outgrows it. Uses the default build (built
# here when missing).
set -eu
cd "$(dirname "$0")/.."
[ -x build/default/kvadrix ] || { cmake --preset default >/dev/null && cmake --build --preset default >/dev/null; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A straight move, a quarter arc and a move back, over and over.
for lines in 10 100000 1000000; do
    awk -v lines=$lines 'BEGIN {
        split("G1 X10 Y0 F100|G3 X0 Y10 I0 J0|G1 X0 Y0", blocks, "|")
        for (n = 0; n < lines; ++n) print blocks[n % 3 + 1]
    }' >"$work/P$lines.UP"
done

for program in kvadrix kvadrix-legacy; do
    for part in P10 P100000 P1000000; do
        # A new session: without a controlling terminal the closing key wait returns at once.
        (cd "$work" && printf '%s.UP\n1\nT1\n' "$part" |
            setsid -w /usr/bin/time -v "$OLDPWD/build/default/$program" >/dev/null 2>"$part.time")
        lines=$(wc -l <"$work/$part.UP")
        peak=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/$part.time")
        size=$(wc -c <"$work/${part}_t.dat")
        echo "$program: $lines lines -> $size bytes of CLDATA, peak memory $peak KB"
    done
done
