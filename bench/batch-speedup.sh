#!/bin/sh
# kvadrix-batch on many generated part programs: wall time with one job and
# with JOBS, the speed-up, and the peak resident size, which must grow with
# the jobs but not with the number or the length of the files. Exits 77 when
# the median speed-up is not above 1 (on a shared machine the other programs'
# load can do that; the smoke test counts it as skipped, never as passed),
# and 1 when the benchmark itself failed.
# Usage: bench/batch-speedup.sh [--build DIR] [--jobs JOBS] [FILES [BLOCKS [ARC_PERCENT [REPETITIONS]]]]
#        (default: build/default, one job per core, 1000 10000 10 3; the
#        speed-up is the median of the repetitions, each timing -j 1 and
#        -j JOBS one after the other)
# The files go to a new folder under $BENCH_DIR (default /dev/shm when it
# exists, so the disk does not set the pace; every output is still fsynced).
set -eu
build=$(cd "$(dirname "$0")/.." && pwd)/build/default
jobs=$(nproc)
while [ $# -gt 0 ]; do
    case $1 in
        --build) build=$(cd "$2" && pwd); shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        *) break ;;
    esac
done
for program in bench/kvadrix-generate batch/kvadrix-batch; do
    [ -x "$build/$program" ] || { echo "no $program in $build: build it first (cmake --workflow --preset default)" >&2; exit 1; }
done
files=${1:-1000}
blocks=${2:-10000}
arcs=${3:-10}
repetitions=${4:-3}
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
echo "$files programs of $blocks blocks ($arcs % arcs), $(du -sh "$work/many" | cut -f1) in $work; $jobs jobs on $(nproc) cores"
ratios=
r=1
while [ "$r" -le "$repetitions" ]; do
    one=$(run "$work/many" 1)
    all=$(run "$work/many" "$jobs")
    # time(1) counts in hundredths: a run too short to see counts as one.
    ratio=$(awk -v one="${one% *}" -v all="${all% *}" 'BEGIN {
        if (all < 0.01) all = 0.01
        printf "%.2f", one / all }')
    ratios="$ratios $ratio"
    echo "run $r: -j 1 ${one% *} s (peak resident ${one#* } KiB), -j $jobs ${all% *} s (peak resident ${all#* } KiB): speed-up $ratio"
    r=$((r + 1))
done
echo "inputs and outputs: $(du -sh "$work/many" | cut -f1)"
median=$(printf '%s\n' $ratios | sort -n | awk '{ s[NR] = $1 } END { print s[int((NR + 1) / 2)] }')
awk -v m="$median" -v jobs="$jobs" -v n="$repetitions" \
    'BEGIN { printf "speed-up %.2f with %d jobs = %.2f x jobs (median of %d)\n", m, jobs, m / jobs, n }'
awk -v m="$median" 'BEGIN { exit !(m > 1) }' || { echo "no speed-up with $jobs jobs" >&2; exit 77; }

# Peak memory against the number and the length of the files, one job and JOBS.
few=$((files / 10))
[ "$few" -ge 1 ] || few=1
generate "$work/few" "$few" "$blocks"
generate "$work/long" "$few" $((blocks * 10))
for j in 1 "$jobs"; do
    f=$(run "$work/few" "$j")
    m=$(run "$work/many" "$j")
    l=$(run "$work/long" "$j")
    echo "peak resident -j $j: $few files ${f#* } KiB, $files files ${m#* } KiB, $few files of $((blocks * 10)) blocks ${l#* } KiB"
done
