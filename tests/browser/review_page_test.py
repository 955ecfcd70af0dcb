"""The review page of kvadrix-plot --html in a real browser, for one part program.

Usage: review_page_test.py KVADRIX-PLOT KVADRIX PART.UP MACHINE
       review_page_test.py --findings KVADRIX-PLOT PART.UP MACHINE LINE...
       review_page_test.py --undone KVADRIX-PLOT PART.UP MACHINE LINE

The page is written by kvadrix-plot and opened from disk in headless chromium.
What the page must show is worked out apart from it, with the dialogue
program kvadrix: the records of line L are what converting the program's
first L lines adds to converting its first L - 1.
"""
import contextlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)


@contextlib.contextmanager
def page_in_browser(plot, part, machine, options=()):
    """The review page of `part`, written by kvadrix-plot into a new folder and
    opened in headless chromium: (the folder, the page's file, the browser)."""
    work = tempfile.mkdtemp(prefix="kvadrix-page-")
    try:
        page = os.path.join(work, "page.html")
        subprocess.run([plot, "--html", *options, "-m", str(machine), "-o", page, part], check=True, timeout=60)
        b = browser.Browser()
        try:
            b.open(page)
            yield work, page, b
        finally:
            b.close()
    finally:
        shutil.rmtree(work)


def report(part):
    print("%s: %d failures" % (os.path.basename(part), len(failures)))
    return 1 if failures else 0


def convert(kvadrix, lines, machine, work):
    """The records kvadrix writes for these lines (header, TOOLNO/ and FINI left out)."""
    with open(os.path.join(work, "P.UP"), "wb") as f:
        f.write(b"".join(lines))
    subprocess.run([kvadrix], input=b"P.UP %d T1\n" % machine, cwd=work, stdout=subprocess.DEVNULL,
                   check=True, start_new_session=True, timeout=60)
    with open(os.path.join(work, "P_t.dat"), "rb") as f:
        records = f.read().split(b"\r\n")
    return [r.strip().decode() for r in records[2:-1]]


def points(records):
    out = []
    for r in records:
        m = re.match(r"(FROM|GOTO)/(-?[\d.]+),(-?[\d.]+),", r)
        if m:
            out.append((float(m.group(2)), float(m.group(3))))
    return out


def records_by_line(kvadrix, program, machine, work):
    lines = program.splitlines(keepends=True)
    before, by_line = [], {}
    for n in range(1, len(lines) + 1):
        now = convert(kvadrix, lines[:n], machine, work)
        assert now[:len(before)] == before, "a line changed the records of the lines before it"
        by_line[n] = now[len(before):]
        before = now
    return by_line, before


def segment_distance(p, a, b):
    ux, uy = b[0] - a[0], b[1] - a[1]
    length = ux * ux + uy * uy
    t = 0 if length == 0 else max(0, min(1, ((p[0] - a[0]) * ux + (p[1] - a[1]) * uy) / length))
    return ((a[0] + t * ux - p[0]) ** 2 + (a[1] + t * uy - p[1]) ** 2) ** 0.5


def red(pixel):
    return pixel[0] > 150 and pixel[0] > pixel[1] + 80 and pixel[0] > pixel[2] + 80  # anti-aliased red


def main_findings():
    """The findings of kvadrix-check on their lines and their moves, in red."""
    plot, part, machine, lines = sys.argv[2], sys.argv[3], int(sys.argv[4]), [int(a) for a in sys.argv[5:]]
    missing = browser.missing()
    if missing:
        print("SKIPPED: no " + missing)
        return browser.SKIPPED
    with page_in_browser(plot, part, machine) as (_, _, b):
        shown = b.run("return window.kvadrixPage.findingLines()")
        check(sorted(set(shown)) == lines, "findings on lines %s, expected %s" % (shown, lines))
        for line in lines:
            says = b.run("return document.querySelector('.row[data-line=\"%d\"] .says').textContent" % line)
            check(re.search(r"\[[a-z-]+\]$", says) is not None, "line %d says %r" % (line, says))
        listed = b.run("return document.getElementById('findings').textContent")
        check(all("Строка %d" % line in listed for line in lines), "the list of findings is %r" % listed)
        # Each finding is labelled by its severity, and the filter above the
        # list hides a severity or every code but one.
        items = "[...document.querySelectorAll('#findings div[data-code]')]"
        severities = b.run("return %s.map(item => item.className)" % items)
        check(set(severities) <= {"error", "warning", "note"} and "error" in severities,
              "the findings' severities are %r" % severities)
        b.run("document.getElementById('show-error').click()")
        hidden = b.run("return %s.map(item => [item.className, item.hidden])" % items)
        check(all(hide == (severity == "error") for severity, hide in hidden), "errors hidden: %r" % hidden)
        b.run("document.getElementById('show-error').click()")
        code = b.run("return %s[0].dataset.code" % items)
        b.run("const c = document.getElementById('show-code'); c.value = arguments[0];"
              "c.dispatchEvent(new Event('change'))", code)
        kept = b.run("return %s.filter(item => !item.hidden).map(item => item.dataset.code)" % items)
        check(kept and set(kept) == {code}, "only %s shown: %r" % (code, kept))
        # The moves of a line with a finding are drawn in red: the middle
        # of each move of the first such line that made moves.
        red_moves = b.run("""
            const page = window.kvadrixPage, canvas = document.getElementById('path');
            const ratio = canvas.width / canvas.clientWidth, box = canvas.getBoundingClientRect();
            const g = canvas.getContext('2d');
            return page.movesOfLine(arguments[0]).map(([a, z]) => {
                const at = page.screenOf((a[0] + z[0]) / 2, (a[1] + z[1]) / 2);
                return Array.from(g.getImageData(Math.round((at.x - box.left) * ratio),
                                                 Math.round((at.y - box.top) * ratio), 1, 1).data);
            });""", lines[-1])
        check(red_moves and all(red(p) for p in red_moves), "moves of line %d drawn %s" % (lines[-1], red_moves))
    return report(part)


def main_undone():
    """With --fix, the findings of a line whose mends the copy left undone say
    "не исправлено" and why, in the list and on the line."""
    plot, part, machine, line = sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
    missing = browser.missing()
    if missing:
        print("SKIPPED: no " + missing)
        return browser.SKIPPED
    with page_in_browser(plot, part, machine, ["--fix"]) as (_, _, b):
        items = b.run("return [...document.querySelectorAll('#findings div[data-code]')].map(item => item.textContent)")
        undone = [item for item in items if ("Строка %d: не исправлено: " % line) in item]
        check(len(undone) >= 2 and all(";" in item for item in undone), "the findings of line %d are %r" % (line, items))
        says = b.run("return document.querySelector('.row[data-line=\"%d\"] .says').textContent" % line)
        check("не исправлено: " in says, "line %d says %r" % (line, says))
    return report(part)


def main():
    if sys.argv[1] == "--findings":
        return main_findings()
    if sys.argv[1] == "--undone":
        return main_undone()
    plot, kvadrix, part, machine = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    missing = browser.missing()
    if missing:
        print("SKIPPED: no " + missing)
        return browser.SKIPPED
    with page_in_browser(plot, part, machine) as (work, page, b):
        with open(part, "rb") as f:
            program = f.read()
        by_line, everything = records_by_line(kvadrix, program, machine, work)
        all_points = points(everything)
        with open(page, encoding="utf-8") as f:
            html = f.read()
        check(not re.search(r"<link|\bsrc=|https?://(?!www\.w3\.org)", html), "the page refers to another file")

        page_api = "return window.kvadrixPage"
        check(b.run(page_api + " !== undefined"), "the page's script did not run")
        check(b.run(page_api + ".drawnMoves()") == len(all_points),
              "drawn moves %s, records %d" % (b.run(page_api + ".drawnMoves()"), len(all_points)))

        # Every line: clicking it highlights exactly its moves.
        owner = []  # the line of every FROM/ and GOTO/ record
        for line, records in by_line.items():
            owner += [line] * len(points(records))
        for line, records in by_line.items():
            row = b.run("const l = arguments[0]; const box = document.getElementById('listing');"
                        "box.scrollTop = (l - 1) * 18; box.dispatchEvent(new Event('scroll'));"
                        "return document.querySelector('.row[data-line=\"' + l + '\"]');", line)
            row.click()
            check(b.run(page_api + ".selectedLines()") == [line],
                  "line %d clicked: selected %s" % (line, b.run(page_api + ".selectedLines()")))
            check(b.run(page_api + ".highlightedMoves()") == len(points(records)),
                  "line %d clicked: %s moves highlighted, its records have %d"
                  % (line, b.run(page_api + ".highlightedMoves()"), len(points(records))))
            shown = b.run("return document.getElementById('info').textContent")
            check(all(r in shown for r in records) and ("Строка %d \u2014" % line in shown or not records),
                  "line %d clicked: its records %s are not all in %r" % (line, records, shown))
        b.run("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}))")

        # Pointing at each move that stands apart from the others selects its line.
        from selenium.webdriver.common.action_chains import ActionChains
        scale = b.run(page_api + ".view().scale")
        pointed = 0
        # Every move that stands apart, up to a dozen of them spread over the path.
        for k in range(1, len(all_points), max(1, len(all_points) // 12)):
            a, z = all_points[k - 1], all_points[k]
            middle = ((a[0] + z[0]) / 2, (a[1] + z[1]) / 2)
            if ((z[0] - a[0]) ** 2 + (z[1] - a[1]) ** 2) ** 0.5 * scale < 8:
                continue
            others = [segment_distance(middle, all_points[j - 1], all_points[j])
                      for j in range(1, len(all_points)) if owner[j] != owner[k]]
            if others and min(others) * scale < 10:
                continue
            at = b.run(page_api + ".screenOf(arguments[0], arguments[1])", middle[0], middle[1])
            ActionChains(b.driver).move_by_offset(0, 0).perform()
            body = b.driver.find_element("tag name", "body")
            ActionChains(b.driver).move_to_element_with_offset(
                body, int(at["x"] - body.rect["width"] / 2), int(at["y"] - body.rect["height"] / 2)).perform()
            selected = b.settled(page_api + ".selectedLines()", lambda lines: lines == [owner[k]])
            check(selected == [owner[k]], "pointing at move %d (line %d) selects %s" % (k, owner[k], selected))
            status = b.run("return document.getElementById('status').textContent")
            check("строка %d" % owner[k] in status, "the status under the pointer says %r" % status)
            pointed += 1
        check(pointed >= 3, "only %d moves could be pointed at" % pointed)

        # Zooming: the wheel, the keys and the fit button change the view.
        view = b.driver.find_element("id", "view")
        before = b.run(page_api + ".view().scale")
        ActionChains(b.driver).scroll_to_element(view).scroll_from_origin(
            __import__("selenium.webdriver.common.actions.wheel_input", fromlist=["ScrollOrigin"])
            .ScrollOrigin.from_element(view), 0, -300).perform()
        wheel = b.settled(page_api + ".view().scale", lambda scale: scale > before * 1.5)
        check(wheel > before * 1.5, "the wheel zoomed from %s to %s" % (before, wheel))
        b.run("document.dispatchEvent(new KeyboardEvent('keydown', {key: '-', bubbles: true}))")
        check(b.run(page_api + ".view().scale") < wheel, "the key - did not zoom out")
        b.driver.find_element("id", "fit").click()
        check(abs(b.run(page_api + ".view().scale") - before) < 1e-9 * before, "fit did not restore the view")

        # The picture is not blank.
        shot = view.screenshot_as_png
        width, height, channels, pixels = browser.png_pixels(shot)
        drawn = sum(1 for i in range(0, len(pixels), channels)
                    if pixels[i] < 235 or pixels[i + 1] < 235 or pixels[i + 2] < 235)
        check(drawn > width * height // 200, "only %d of %d pixels are drawn" % (drawn, width * height))
    return report(part)


if __name__ == "__main__":
    sys.exit(main())
