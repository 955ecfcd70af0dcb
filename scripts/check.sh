#!/bin/sh
# Builds and runs every test: the SARIF schema the tests validate against
# (npm, tests/sarif), the Windows build (MinGW-w64) and its suites under
# Wine, its ZIP and installer made and tried under Wine (installed, used,
# uninstalled), the normal build (GCC; the hostile cases once more under valgrind;
# the golden cases once more with the Windows programs under Wine), its Debian package unpacked and used, the same suites
# under AddressSanitizer and UndefinedBehaviorSanitizer (Clang), the tests of
# what runs on several threads under ThreadSanitizer (Clang), then a
# three-minute fuzz run of both editions, the mender and the checker. Each
# step's output goes to its log in build/logs/; a step that passes prints one
# line and the tests it skipped, a step that fails the end of its log. Two
# skips are expected: valgrind.hostile.HostileRace.OutputNameSwappedDuringRuns,
# a race that wants the programs at full speed (it runs without valgrind in
# the same step), and check.CheckProgram.FixOutOfMemoryIsAFileFailure under
# the sanitizers, whose shadow memory an address-space limit leaves no room for.
set -eu
cd "$(dirname "$0")/.."
mkdir -p build/logs
echo "Each step's whole output goes to build/logs/STEP.log."

step() {
    name=$1
    shift
    log=build/logs/$name.log
    start=$(date +%s)
    if "$@" > "$log" 2>&1; then
        summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true)
        echo "$name: passed in $(($(date +%s) - start)) s${summary:+ ($summary)}"
        grep -E '\(Skipped\)$' "$log" | sed -E 's/^[[:space:]]*[0-9]+ - /  skipped: /; s/ \(Skipped\)$//' || true
    else
        tail -n 60 "$log"
        echo "$name: FAILED after $(($(date +%s) - start)) s; the whole log is $log" >&2
        exit 1
    fi
}

step sarif-schema npm ci --prefix tests/sarif --ignore-scripts --no-audit --no-fund
step windows cmake --workflow --preset windows
step windows-package scripts/windows-package.sh
step windows-package-check scripts/windows-package-check.sh
step default cmake --workflow --preset default
step package scripts/package-check.sh
step sanitize cmake --workflow --preset sanitize
step tsan cmake --workflow --preset tsan
step fuzz fuzz/smoke.sh
echo "Every step passed; the logs are in build/logs/ (one a step)."
