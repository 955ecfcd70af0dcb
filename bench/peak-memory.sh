#!/bin/sh
# Peak resident size of the real kvadrix program converting generated part
# programs of 10^3 and 10^7 blocks (arc-heavy, machine 1). The output file
# is a link to /dev/null: the program writes all of it, nothing is kept.
# Usage: bench/peak-memory.sh [BUILD_DIR]   (default: build/default)
set -eu
build=$(cd "${1:-build/default}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"
for blocks in 1000 10000000; do
    "$build/bench/kvadrix-generate" 1 1 "$blocks" > "P$blocks.UP"
    ln -s /dev/null "P${blocks}_t.dat"
    echo "P$blocks.UP 1 T1" | /usr/bin/time -f "$blocks blocks: peak resident %M KiB, %e s" "$build/kvadrix" > /dev/null
    rm "P$blocks.UP"
done
