#!/bin/sh
# Builds kvadrix and converts the bundled part program for machine 1 in the
# dialogue, answered from examples/vf11-bracket.answers. Prints the dialogue
# as the operator sees it, each answer after its question, then where the
# output is and what it holds.
set -eu
cd "$(dirname "$0")/.."
example=vf11-bracket
mkdir -p build
log=build/example-build.log
echo "Building kvadrix in build/default (the build's log: $log)"
if ! { cmake --preset default && cmake --build --preset default --target kvadrix; } > "$log" 2>&1; then
    tail -n 40 "$log"
    echo "example: the build failed; the whole log is $log" >&2
    exit 1
fi

work=build/default/example-run
rm -rf "$work"
mkdir "$work"
cp "examples/$example.up" "$work/"
# Standard output is a file here, so the texts come in code page 866 and the
# program ends at once instead of waiting for a key.
status=0
(cd "$work" && ../kvadrix < "../../../examples/$example.answers" > console) || status=$?

# The answers where the operator types them: the part program on the line
# after its question; the machine after "... = " on the same line, which the
# tool question follows; the tool on the line after. The closing request to
# press a key is left out: a terminal would wait for it, this run does not.
set -- $(cat "examples/$example.answers")
echo
iconv -f CP866 -t UTF-8 "$work/console" | awk -v file="$1" -v machine="$2" -v tool="$3" '
    /:\.\.\.$/ { print; print file; next }
    /^\t.* = / { at = index($0, " = ") + 2; print substr($0, 1, at) machine; print substr($0, at + 1); print tool; next }
    { print }' | sed '$d'
echo "(On a terminal the dialogue ends by asking for a key and waits for it; here it ends at once.)"
echo
[ "$status" -eq 0 ] || { echo "example: kvadrix ended with status $status" >&2; exit 1; }

output=$work/${example}_t.dat
records=$(grep -c '' "$output")
points=$(grep -c -E '^ *(FROM|GOTO)/' "$output")
arcs=$(grep -c '^ *SURFACE/' "$output")
cmp -s "$output" "examples/${example}_t.dat" || { echo "example: $output differs from examples/${example}_t.dat" >&2; exit 1; }
echo "Output: $output"
echo "$records records: $points points, $arcs arcs; the same bytes as examples/${example}_t.dat"
