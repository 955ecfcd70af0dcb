#!/bin/sh
# Builds kvadrix, converts the bundled example part program and says where
# the result is and what it holds.
set -eu
cd "$(dirname "$0")/.."
cmake --preset default > /dev/null
cmake --build --preset example
output=build/default/example-run/vf11-bracket_t.dat
records=$(grep -c '' "$output")
points=$(grep -c -E '^ *(FROM|GOTO)/' "$output")
arcs=$(grep -c '^ *SURFACE/' "$output")
echo
echo "Output: $output"
echo "$records records: $points points, $arcs arcs"
