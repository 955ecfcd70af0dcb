#!/bin/sh
# kvadrix-check --fix on hostile part programs at doubling sizes: the time
# and peak resident size of each run and the time's growth over the size
# before, which stays near 2 when the cost is linear in the input.
#
#   bench/fix-growth.sh [BUILD] [SIZES]    default build/default, 4 sizes from 1
#
# Size 1 is about 80 KB of each case:
#   lone-cr        one line of blocks ended by a CR alone
#   comments       one line of a move and words in comments, (Y5) after (Y5)
#   brackets       G1 X1, then as many ( as ), Y5 between them
#   letters        a line each of a move with a word in its comment
#   rapid-arc      G2 once, then a line each of a G0 move, converted as an arc
set -eu
build=${1:-build/default}
sizes=${2:-"1 2 4 8"}
check="$build/check/kvadrix-check"
[ -x "$check" ] || { echo "no $check: build the default preset first" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/kvadrix-fix-growth.XXXXXX")
trap 'rm -rf "$work"' EXIT

write_case() {  # CASE SIZE FILE
    python3 - "$1" "$2" "$3" <<'EOF'
import sys
case, size, name = sys.argv[1], int(sys.argv[2]), sys.argv[3]
n = 80000 * size
texts = {
    "lone-cr": lambda: b"G1 X1 Y2 F100\r" * (n // 14) + b"\n",
    "comments": lambda: b"G1 X1" + b" (Y5)" * (n // 5) + b"\n",
    "brackets": lambda: b"G1 X1 " + b"(" * (n // 2) + b"Y5" + b")" * (n // 2) + b"\n",
    "letters": lambda: b"G1 X1 (Y5)\n" * (n // 11),
    "rapid-arc": lambda: b"G2 X0 Y0 I1 J0\n" + b"G0 X1 Y2\nG0 X2 Y3\n" * (n // 18),
}
with open(name, "wb") as out:
    out.write(texts[case]())
EOF
}

printf '%-10s %5s %10s %9s %12s %7s\n' case size bytes seconds "peak KiB" growth
for case in lone-cr comments brackets letters rapid-arc; do
    previous=
    for size in $sizes; do
        program="$work/$case-$size.up"
        write_case "$case" "$size" "$program"
        bytes=$(wc -c < "$program")
        status=0
        /usr/bin/time -f "%e %M" -o "$work/time" "$check" --fix -m 1 -o "$work/copy.up" "$program" \
            > /dev/null 2>&1 || status=$?
        [ "$status" -le 1 ] || { echo "$case $size: status $status" >&2; exit 1; }
        read -r seconds peak <<EOF
$(tail -n 1 "$work/time")
EOF
        growth=$(awk -v now="$seconds" -v before="${previous:-0}" \
            'BEGIN { if (before > 0) printf "%.2f", now / before; else print "-" }')
        printf '%-10s %5s %10s %9s %12s %7s\n' "$case" "$size" "$bytes" "$seconds" "$peak" "$growth"
        previous=$seconds
    done
done
