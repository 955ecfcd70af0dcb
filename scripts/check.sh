#!/bin/sh
# Builds and runs every test: the normal build (GCC), then the same suites
# under AddressSanitizer and UndefinedBehaviorSanitizer (Clang).
set -eu
cd "$(dirname "$0")/.."
cmake --workflow --preset default
cmake --workflow --preset sanitize
