#!/bin/sh
# Kvadrix beside other programs that read the same geometry: LinuxCNC's
# stand-alone interpreter rs274 (which does not cut arcs into points), the
# cncjs toolpath generator gcode-toolpath and bCNC's path code (both cutting
# arcs with a tolerance of 0.02; bench/peers/ holds the small drivers that
# write their points). For each length it generates three programs, with no
# arcs, 30 % and 100 % quarter arcs, and prints seconds, blocks per second,
# output MB per second and peak resident size of each program, and each
# peer's time over ours. Nothing here runs in CI.
# The programs and every output go to a new folder under $BENCH_DIR (default
# /dev/shm when it exists), so the disk sets the pace for no one; kvadrix
# still fsyncs its output there.
#
# Each program runs ROUNDS times (default 3), the programs interleaved; the
# least time of each is shown. bCNC takes minutes a million blocks: it runs
# on programs of at most BCNC_MOST blocks (default 100000).
#
# Usage: bench/peers.sh [--install] [BLOCKS ...]   (default: 100000 1000000)
#   --install  installs the peers first: linuxcnc-uspace, bcnc and
#              python3-numpy from Debian (apt-get, as root), gcode-toolpath
#              from npm into $KVADRIX_PEERS (default build/peers).
# Uses the default build (build/default), built here when missing.
set -eu
cd "$(dirname "$0")/.."
source=$(pwd)
build=$source/build/default
peers=${KVADRIX_PEERS:-$source/build/peers}

if [ "${1:-}" = --install ]; then
    shift
    apt-get install -y --no-install-recommends linuxcnc-uspace bcnc python3-numpy
    mkdir -p "$peers"
    (cd "$peers" && npm install --no-audit --no-fund gcode-toolpath@3)
fi
[ -x "$build/bench/kvadrix-generate" ] || { cmake --preset default >/dev/null && cmake --build --preset default >/dev/null; }
[ $# -gt 0 ] || set -- 100000 1000000
rounds=${ROUNDS:-3}
bcnc_most=${BCNC_MOST:-100000}

have_rs274=$(command -v rs274 >/dev/null && echo yes || echo no)
have_toolpath=$([ -d "$peers/node_modules/gcode-toolpath" ] && command -v node >/dev/null && echo yes || echo no)
have_bcnc=$([ -f /usr/share/bcnc/bCNC/CNC.py ] && echo yes || echo no)
for peer in rs274:$have_rs274 gcode-toolpath:$have_toolpath bCNC:$have_bcnc; do
    [ "${peer#*:}" = yes ] || echo "${peer%:*} is not installed: left out (bench/peers.sh --install installs it)"
done

base=${BENCH_DIR:-$( [ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}" )}
work=$(mktemp -d "$base/kvadrix-peers.XXXXXX")
echo "inputs and outputs in $work"
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"

# run NAME OUTPUT COMMAND...: times one run; the least seconds of the rounds so
# far, with that run's output size and peak memory, are kept in best_NAME.
run() {
    name=$1 output=$2
    shift 2
    start=$(date +%s%N)
    /usr/bin/time -f %M -o memory "$@" > /dev/null 2> errors || { echo "$name failed:"; cat errors; return 1; }
    end=$(date +%s%N)
    seconds=$(echo "($end - $start) / 1000000000" | bc -l)
    key=$(echo "$name" | tr -c 'a-zA-Z0-9\n' _)
    eval "previous=\${best_$key:-}"
    if [ -z "$previous" ] || [ "$(echo "$seconds < ${previous%% *}" | bc -l)" = 1 ]; then
        eval "best_$key=\"$seconds $(stat -c %s "$output") $(tail -n 1 memory)\""
    fi
}

# report NAME: prints NAME's line from its best run, against kvadrix's best.
report() {
    key=$(echo "$1" | tr -c 'a-zA-Z0-9\n' _)
    eval "set -- $1 \$best_$key \$best_kvadrix"
    awk -v name="$1" -v kind="$kind" -v s="$2" -v blocks="$blocks" -v bytes="$3" -v kib="$4" -v ours="$5" \
        'BEGIN { printf "%-16s %-9s %9d %9.3f %12.0f %9.1f %10d %8.2f\n", name, kind, blocks, s, blocks / s, bytes / s / 1e6, kib, s / ours }'
}

printf "%-16s %-9s %9s %9s %12s %9s %10s %8s\n" program arcs blocks seconds blocks/s "out MB/s" "peak KiB" "x ours"
for blocks in "$@"; do
    for percent in 0 30 100; do
        kind="$percent%"
        # The same geometry twice: absolute centres (machine 1) and centres from the start point (machine 2).
        "$build/bench/kvadrix-generate" 1 7 "$blocks" "$percent" > P.UP
        "$build/bench/kvadrix-generate" 2 7 "$blocks" "$percent" > incremental.ngc
        sed '1s/.*/G21 G17 G90 G90.1/' P.UP > absolute.ngc  # rs274 wants no %, and G90.1 for absolute centres
        unset best_kvadrix best_rs274 best_gcode_toolpath best_bCNC
        round=0
        while [ "$round" -lt "$rounds" ]; do
            round=$((round + 1))
            # A new session: without a controlling terminal the closing key wait returns at once.
            echo "P.UP 1 T1" > answers
            run kvadrix P_t.dat setsid -w sh -c "'$build/kvadrix' < answers"
            [ "$have_rs274" = no ] || run rs274 rs274.out rs274 -g absolute.ngc rs274.out
            [ "$have_toolpath" = no ] ||
                NODE_PATH="$peers/node_modules" run gcode-toolpath toolpath.out node "$source/bench/peers/toolpath.js" incremental.ngc toolpath.out
            [ "$have_bcnc" = no ] || [ "$blocks" -gt "$bcnc_most" ] ||
                run bCNC bcnc.out /usr/bin/python3 "$source/bench/peers/bcnc.py" incremental.ngc bcnc.out
            rm -f ./*.out P_t.dat
        done
        report kvadrix
        [ "$have_rs274" = no ] || report rs274
        [ "$have_toolpath" = no ] || report gcode-toolpath
        [ "$have_bcnc" = no ] || [ "$blocks" -gt "$bcnc_most" ] || report bCNC
    done
done
