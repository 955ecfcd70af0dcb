#!/usr/bin/env python3
# Random part programs for fuzz/differential.sh: blocks of words in every
# form the reading rules have to get right (numbers of any length, signs and
# points, letters without numbers, sentinels, G words in any number, words in
# comments and in lower case), every kind of line end (LF, CR LF, a lone CR,
# none, lines longer than a block), NUL and bytes above 127; and real quarter
# arcs, so the sweeps run. Coordinates stay below 10^6, so no arc asks for
# millions of points. Usage: differential-inputs.py SEED COUNT FOLDER
import random
import sys


def number(r):
    kind = r.random()
    sign = r.choice(["", "", "", "-", "+", "--", "+-"])
    if kind < 0.3:
        return sign + str(r.randint(0, 999999))
    if kind < 0.6:
        return sign + "%d.%0*d" % (r.randint(0, 9999), r.randint(0, 6), r.randint(0, 999999))[:12]
    if kind < 0.7:
        return sign + "0." + "".join(r.choice("0123456789") for _ in range(r.randint(1, 25)))
    if kind < 0.75:
        return sign + r.choice(["9999999", "9999999.3", "-9999999", "9999998", "16777217", "0.0625", "2.5e3"])
    if kind < 0.8:
        return r.choice(["", " ", "  12", ".", ".5", "5.", "1.2.3", "+", "-", " - 4", "0x10", "00012.5000"])
    return sign + str(r.randint(0, 99)) + "." + str(r.randint(0, 999))


def word(r):
    letter = r.choice("XYZIJFGXYZIJFGNMSTxyzgf(;")
    if letter == "G":
        return "G" + r.choice(["0", "1", "2", "3", "4", "58", "90", "01", "02", "03", "-1", "17", "", " ", " 2",
                               "90.1", "123456789012"])
    if letter == "F":
        return "F" + r.choice([number(r), "".join(r.choice("0123456789") for _ in range(r.randint(1, 30)))])
    return letter + number(r)


def arc(r, state):
    # A quarter arc from the current point, centre on an axis through it.
    radius = r.choice([1, 10, 100, 1000]) * r.random() + 0.001
    x, y = state
    direction = r.randint(0, 3)
    dx, dy = [(1, 0), (0, 1), (-1, 0), (0, -1)][direction]
    cx, cy = x - radius * dx, y - radius * dy
    clockwise = r.random() < 0.5
    ex, ey = [(0, -1), (1, 0), (0, 1), (-1, 0)][direction] if clockwise else [(0, 1), (-1, 0), (0, -1), (1, 0)][direction]
    tx, ty = cx + radius * ex, cy + radius * ey
    state[0], state[1] = tx, ty
    centre = (cx - x, cy - y) if r.random() < 0.5 else (cx, cy)
    return "%s X%.3f Y%.3f I%.3f J%.3f" % ("G2" if clockwise else "G3", tx, ty, centre[0], centre[1])


def block(r, state):
    roll = r.random()
    if roll < 0.25:
        text = arc(r, state)
    else:
        separator = r.choice([" ", " ", "", "  ", "\t"])
        text = separator.join(word(r) for _ in range(r.randint(0, 8)))
    if r.random() < 0.05:
        text = text * r.randint(2, 6)  # longer than one block
    if r.random() < 0.03:
        pos = r.randint(0, len(text))
        text = text[:pos] + r.choice(["\0", "\x8f\xa0", "\r", "\xff"]) + text[pos:]
    end = r.choice(["\n"] * 6 + ["\r\n"] * 3 + ["\r", "\r\r\n", ""])
    return text + end


def main():
    seed, count, folder = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    r = random.Random(seed)
    for i in range(count):
        state = [0.0, 0.0]
        blocks = "".join(block(r, state) for _ in range(r.randint(0, 60)))
        with open("%s/R%05d.UP" % (folder, i), "wb") as out:
            out.write(blocks.encode("latin-1"))


main()
