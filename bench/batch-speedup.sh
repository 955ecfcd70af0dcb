#!/bin/sh
# kvadrix-batch on many generated part programs: wall time with one job and
# with one job per core, the speed-up, and the peak resident size, which must
# grow with the jobs but not with the number or the length of the files.
# Usage: bench/batch-speedup.sh [FILES [BLOCKS [ARC_PERCENT [REPETITIONS]]]]
#        (default: 1000 10000 10 3; the speed-up is the median of the repetitions,
#        each timing -j 1 and -j CORES one after the other)
# The files go to a new folder under $BENCH_DIR (default /dev/shm when it
# exists, so the disk does not set the pace; every output is still fsynced).
# Uses the default build (build/default), built here when missing.
set -eu
cd "$(dirname "$0")/.."
build=$(pwd)/build/default
[ -x "$build/bench/kvadrix-generate" ] && [ -x "$build/batch/kvadrix-batch" ] ||
    { cmake --preset default >/dev/null && cmake --build --preset default >/dev/null; }
files=${1:-1000}
blocks=${2:-10000}
arcs=${3:-10}
repetitions=${4:-3}
cores=$(nproc)
base=${BENCH_DIR:-$( [ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}" )}
work=$(mktemp -d "$base/kvadrix-batch-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# FILES programs of BLOCKS blocks in folder $1, seeds 1 to FILES.
generate() {
    mkdir -p "$1"
    i=1
    while [ "$i" -le "$2" ]; do
        "$build/bench/kvadrix-generate" 1 "$i" "$3" "$arcs" > "$1/P$i.UP"
        i=$((i + 1))
    done
}

# One run: "SECONDS PEAK_KIB" of kvadrix-batch -j $2 on every program in $1.
run() {
    rm -f "$1"/*_t.dat
    (cd "$1" && /usr/bin/time -f "%e %M" -o ../time "$build/batch/kvadrix-batch" -m 1 -t T1 -j "$2" -- *.UP)
    cat "$1/../time"
}

generate "$work/many" "$files" "$blocks"
echo "$files programs of $blocks blocks ($arcs % arcs), $(du -sh "$work/many" | cut -f1) in $work; $cores cores"
ratios=
r=1
while [ "$r" -le "$repetitions" ]; do
    one=$(run "$work/many" 1)
    all=$(run "$work/many" "$cores")
    # time(1) counts in hundredths: a run too short to see counts as one.
    ratio=$(awk -v one="${one% *}" -v all="${all% *}" 'BEGIN {
        if (all < 0.01) all = 0.01
        printf "%.2f", one / all }')
    ratios="$ratios $ratio"
    echo "run $r: -j 1 ${one% *} s (peak resident ${one#* } KiB), -j $cores ${all% *} s (peak resident ${all#* } KiB): speed-up $ratio"
    r=$((r + 1))
done
echo "inputs and outputs: $(du -sh "$work/many" | cut -f1)"
printf '%s\n' $ratios | sort -n | awk -v cores="$cores" '{ s[NR] = $1 }
    END { m = s[int((NR + 1) / 2)]; printf "speed-up %.2f on %d cores = %.2f x cores (median of %d)\n", m, cores, m / cores, NR }'

# Peak memory against the number and the length of the files, one job and all cores.
few=$((files / 10))
[ "$few" -ge 1 ] || few=1
generate "$work/few" "$few" "$blocks"
generate "$work/long" "$few" $((blocks * 10))
for jobs in 1 "$cores"; do
    f=$(run "$work/few" "$jobs")
    m=$(run "$work/many" "$jobs")
    l=$(run "$work/long" "$jobs")
    echo "peak resident -j $jobs: $few files ${f#* } KiB, $files files ${m#* } KiB, $few files of $((blocks * 10)) blocks ${l#* } KiB"
done
