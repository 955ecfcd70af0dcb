#!/bin/sh
# The dialogue on a generated part program of machine 1 (BLOCKS blocks,
# ARCS percent of them quarter arcs, default 10^6 and 30), converted by the
# Linux program and by the Windows program under Wine, in alternate rounds
# of one run: the least wall time of each and their ratio (Wine / Linux).
# Both must write the same bytes. Uses the default and windows builds,
# built here when missing.
# Usage: [ARCS=PERCENT] bench/wine-ratio.sh [BLOCKS [ROUNDS]]
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
linux=$root/build/default
windows=$root/build/windows
[ -x "$linux/bench/kvadrix-generate" ] || { cmake --preset default >/dev/null && cmake --build --preset default >/dev/null; }
[ -x "$windows/kvadrix.exe" ] || { cmake --preset windows >/dev/null && cmake --build --preset windows >/dev/null; }
blocks=${1:-1000000}
rounds=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"
"$linux/bench/kvadrix-generate" 1 1 "$blocks" "${ARCS:-30}" > P.UP
export WINEPREFIX="$windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i > /dev/null 2>&1 || true
seconds() {  # wall seconds of one conversion by the command "$@"
    start=$(date +%s.%N)
    echo "P.UP 1 T1" | setsid -w "$@" > /dev/null
    echo "$(date +%s.%N) - $start" | bc
}
least() { sort -n | head -n 1; }
: > linux.times
: > wine.times
round=0
while [ "$round" -lt "$rounds" ]; do
    seconds "$linux/kvadrix" >> linux.times
    cp P_t.dat linux.dat
    seconds wine "$windows/kvadrix.exe" >> wine.times
    cmp -s P_t.dat linux.dat || { echo "the Windows program wrote other bytes" >&2; exit 1; }
    round=$((round + 1))
done
l=$(least < linux.times)
w=$(least < wine.times)
echo "$blocks blocks, $(stat -c %s P.UP) bytes in, $(stat -c %s P_t.dat) out; least of $rounds rounds:"
echo "  Linux $l s, Windows under Wine $w s, ratio $(echo "scale=2; $w / $l" | bc)"
