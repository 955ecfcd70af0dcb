#!/bin/sh
# long-run.sh [SECONDS] [JOBS] — fuzzes both editions side by side for SECONDS
# (default 1800) on JOBS worker processes in all (default 10, half per
# edition), starting from the golden part programs on all five machine
# selectors and the kept findings. Findings do not stop the run; they are
# counted and saved. Prints one line per edition:
#   EDITION: inputs N, crashes N, hangs N, out-of-memory N, coverage A at three quarters, B at the end
# Corpus, findings and logs go to $KVADRIX_FUZZ_WORK (default /tmp/kvadrix-fuzz-long).
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-1800}
jobs=${2:-10}
work=${KVADRIX_FUZZ_WORK:-/tmp/kvadrix-fuzz-long}
per_edition=$(( (jobs + 1) / 2 ))

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
# The fuzzers run from copies: fork mode starts them anew for every job, and a
# rebuild during the run must not change them.
mkdir -p "$work/bin"
cp build/fuzz/fuzz/kvadrix-fuzz build/fuzz/fuzz/kvadrix-legacy-fuzz "$work/bin/"
sh fuzz/seeds.sh tests/golden "$work/seeds" 0 1 2 3 4

for edition in kvadrix kvadrix-legacy; do
    mkdir -p "$work/$edition/corpus" "$work/$edition/findings"
    "$work/bin/$edition-fuzz" -fork="$per_edition" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        -max_total_time="$seconds" -timeout=2 -rss_limit_mb=2048 -max_len=4096 -dict=fuzz/kvadrix.dict \
        -artifact_prefix="$work/$edition/findings/" \
        "$work/$edition/corpus" "$work/seeds" fuzz/regressions >"$work/$edition.log" 2>&1 &
done
wait

# The fork-mode status lines: "#RUNS: cov: C ft: F corp: N exec/s E oom/timeout/crash: O/T/C time: Ss ...".
for edition in kvadrix kvadrix-legacy; do
    awk -v edition="$edition" -v quarter="$((seconds * 3 / 4))" '
        /^#[0-9]+: cov: / {
            runs = substr($1, 2) + 0; cov = $3; split($11, found, "/"); time = $13 + 0
            if (time <= quarter) covQuarter = cov
        }
        END {
            printf "%s: inputs %d, crashes %d, hangs %d, out-of-memory %d, coverage %d at three quarters, %d at the end\n",
                edition, runs, found[3], found[2], found[1], covQuarter, cov
        }' "$work/$edition.log"
done
