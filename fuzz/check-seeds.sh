#!/bin/sh
# check-seeds.sh SEEDS_DIR EXAMPLES_DIR OUT_DIR — writes every program of
# SEEDS_DIR and every bundled example into OUT_DIR once per control byte the
# checker's fuzzer reads: machines 1, 2 and 3, each in both editions.
set -eu
seeds=$1
examples=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
for file in "$seeds"/* "$examples"/*.up; do
    [ -f "$file" ] || continue
    for byte in 0 1 2 16 17 18; do
        { printf "\\$(printf '%03o' "$byte")"; cat "$file"; } >"$out/$(basename "$file")-$byte"
    done
done
