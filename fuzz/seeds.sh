#!/bin/sh
# seeds.sh GOLDEN_DIR SEED_DIR MACHINE... — writes every part program of the
# golden cases (GOLDEN_DIR/*/in/*, regular files only) into SEED_DIR, once per
# machine byte, as the fuzzers take them: the machine byte, then the program.
set -eu
golden=$1
seeds=$2
shift 2
rm -rf "$seeds"
mkdir -p "$seeds"
for file in "$golden"/*/in/*; do
    [ -f "$file" ] && [ ! -L "$file" ] || continue
    case_name=$(basename "$(dirname "$(dirname "$file")")")
    for machine in "$@"; do
        { printf "\\$(printf '%03o' "$machine")"; cat "$file"; } >"$seeds/$case_name-$(basename "$file")-m$machine"
    done
done
