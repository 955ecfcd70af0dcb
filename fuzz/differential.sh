#!/bin/sh
# Differential run: converts the same part programs with the programs of
# another revision and with this tree's build (build/default), both editions,
# on machines 0 to 4, and compares every byte of the output file, the console
# and the exit status. Made for changes that must not change a byte, such as
# speed work. Inputs: COUNT random programs (differential-inputs.py, from
# SEED), every golden case's part program, the kept fuzz findings, the examples
# and generated benchmark programs of each machine.
# Usage: fuzz/differential.sh REVISION [COUNT] [SEED]   (defaults: 2000, 1)
set -eu
cd "$(dirname "$0")/.."
source=$(pwd)
revision=${1:?usage: fuzz/differential.sh REVISION [COUNT] [SEED]}
count=${2:-2000}
seed=${3:-1}
build=$source/build/default
[ -x "$build/kvadrix" ] || { cmake --preset default >/dev/null && cmake --build --preset default -j 6 >/dev/null; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/reference-source" "$work/inputs"
git archive "$revision" | tar -x -C "$work/reference-source"
cmake -S "$work/reference-source" -B "$work/reference" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$work/reference" -j 6 --target kvadrix kvadrix-legacy >/dev/null

python3 fuzz/differential-inputs.py "$seed" "$count" "$work/inputs"
i=0
for file in tests/golden/*/in/* fuzz/regressions/* examples/*.up; do
    [ -f "$file" ] && [ ! -L "$file" ] && cp "$file" "$work/inputs/K$((i += 1)).UP"
done
for machine in 1 2 3; do
    for percent in 0 50 100; do
        "$build/bench/kvadrix-generate" "$machine" "$seed" 3000 "$percent" > "$work/inputs/G$machine-$percent.UP"
    done
done

# One input with both builds of both editions on every machine; prints what differs.
cat > "$work/compare.sh" <<'SCRIPT'
input=$1 work=$2 build=$3
name=$(basename "$input" .UP)
for machine in 0 1 2 3 4; do
    for edition in kvadrix kvadrix-legacy; do
        for side in reference current; do
            dir=$work/run-$name-$side
            mkdir -p "$dir"
            cp "$input" "$dir/P.UP"
            program=$build/$edition
            [ "$side" = current ] || program=$work/reference/$edition
            status=0
            (cd "$dir" && echo "P.UP $machine T1" | setsid -w "$program" > console) || status=$?
            echo "$status" > "$dir/status"
        done
        for file in P_t.dat console status; do
            cmp -s "$work/run-$name-reference/$file" "$work/run-$name-current/$file" ||
                echo "DIFFERS: $name machine $machine $edition $file"
        done
        rm -rf "$work/run-$name-reference" "$work/run-$name-current"
    done
done
SCRIPT
ls "$work/inputs"/*.UP | xargs -P 6 -I{} sh "$work/compare.sh" {} "$work" "$build" > "$work/differences"
inputs=$(ls "$work/inputs" | wc -l)
differences=$(wc -l < "$work/differences")
cat "$work/differences"
echo "differential run against $revision: $inputs inputs x 5 machines x 2 editions, $differences differences"
[ "$differences" -eq 0 ]
