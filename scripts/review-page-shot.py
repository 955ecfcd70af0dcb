#!/usr/bin/python3
"""Takes the README's picture of the review page: docs/review-page.png.

Usage: scripts/review-page-shot.py [KVADRIX-PLOT]
       (or: cmake --build --preset default --target review-page-shot)

kvadrix-plot (by default build/default/plot/kvadrix-plot) writes the review
page of examples/vf11-bracket.up for machine 1; headless chromium opens it
from disk with the pointer on the arc of line 19, and its window is saved as
docs/review-page.png. The SHA-256 of the page shot goes to
docs/review-page.sha256, and the test docs.review-page fails once
kvadrix-plot writes another page of the example: then run this again.
Needs chromium, chromium-driver and python3-selenium (scripts/packages.txt).
"""
import hashlib
import os
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE, "tests", "browser"))
import browser  # noqa: E402

EXAMPLE, MACHINE, LINE = "examples/vf11-bracket.up", 1, 19
SHOT, HASH = "docs/review-page.png", "docs/review-page.sha256"


def point_at_line(b, line):
    """Moves the pointer onto the middle move of `line` and waits for the page to draw it."""
    from selenium.webdriver.common.action_chains import ActionChains
    moves = b.run("return window.kvadrixPage.movesOfLine(arguments[0])", line)
    if not moves:
        sys.exit("review-page-shot: line %d of %s makes no move" % (line, EXAMPLE))
    a, z = moves[len(moves) // 2]
    at = b.run("return window.kvadrixPage.screenOf(arguments[0], arguments[1])", (a[0] + z[0]) / 2, (a[1] + z[1]) / 2)
    body = b.driver.find_element("tag name", "body")
    ActionChains(b.driver).move_to_element_with_offset(
        body, int(at["x"] - body.rect["width"] / 2), int(at["y"] - body.rect["height"] / 2)).perform()
    b.run("return new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
    selected = b.run("return window.kvadrixPage.selectedLines()")
    if selected != [line]:
        sys.exit("review-page-shot: the pointer selects lines %s, not line %d" % (selected, line))


def main():
    plot = sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, "build", "default", "plot", "kvadrix-plot")
    if not os.access(plot, os.X_OK):
        sys.exit("review-page-shot: no %s: build kvadrix-plot first, or name it" % plot)
    missing = browser.missing()
    if missing:
        sys.exit("review-page-shot: no " + missing)
    with tempfile.TemporaryDirectory(prefix="kvadrix-shot-") as work:
        page = os.path.join(work, "vf11-bracket.html")
        subprocess.run([plot, "--html", "-m", str(MACHINE), "-o", page, os.path.join(SOURCE, EXAMPLE)],
                       check=True, timeout=60)
        with open(page, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        b = browser.Browser(1400, 900)
        try:
            b.open(page)
            point_at_line(b, LINE)
            b.driver.save_screenshot(os.path.join(SOURCE, SHOT))
        finally:
            b.close()
    with open(os.path.join(SOURCE, HASH), "w") as f:
        f.write("%s  kvadrix-plot --html -m %d %s\n" % (digest, MACHINE, EXAMPLE))
    print("review-page-shot: %s and %s written" % (SHOT, HASH))


if __name__ == "__main__":
    main()
