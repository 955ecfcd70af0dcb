#!/bin/sh
# Builds and runs every test: the normal build (GCC; the hostile cases once
# more under valgrind), its Debian package unpacked and used, the same suites
# under AddressSanitizer and UndefinedBehaviorSanitizer (Clang), then a
# two-minute fuzz run of both editions.
set -eu
cd "$(dirname "$0")/.."
cmake --workflow --preset default
scripts/package-check.sh
cmake --workflow --preset sanitize
fuzz/smoke.sh
