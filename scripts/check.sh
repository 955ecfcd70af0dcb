#!/bin/sh
# Builds and runs every test: the normal build (GCC), its Debian package
# unpacked and used, then the same suites under AddressSanitizer and
# UndefinedBehaviorSanitizer (Clang).
set -eu
cd "$(dirname "$0")/.."
cmake --workflow --preset default
scripts/package-check.sh
cmake --workflow --preset sanitize
