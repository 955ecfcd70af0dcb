"""The review page's views, layers, measure, read-outs, search, listing, tool
and mended copy in a real browser.

Usage: review_tools_test.py KVADRIX-PLOT FINDINGS.UP

A small part program written here (a plunge, a quarter arc, a half turn
that kvadrix-check finds, a NUL in a comment) is drawn by kvadrix-plot --html
and opened in headless chromium; FINDINGS.UP is drawn with --fix beside its
mended copy, and so is a copy of it whose Z goes down, for the top view's
Z colours under the mended copy.
"""
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

failures = []

PROGRAM = (b"%\n"
           b"N10 G0 X0 Y0 Z10\n"
           b"N20 G1 Z-5 F100 (plunge)\n"
           b"N30 G1 X40 Y0\n"
           b"N40 G1 X40 Y30 (a\0b)\n"
           b"N50 G3 X25 Y45 I25 J30\n"
           b"N60 G1 X0 Y45\n"
           b"N70 G3 X0 Y15 I0 J30 (half a turn in one block: a finding)\n"
           b"N80 G1 X-10 Y15\n"
           b"N90 G0 X-20 Z10 (positioning)\n"
           b"M30\n")
LINE = {n: i + 1 for i, n in enumerate(line.split(b" ")[0].decode() for line in PROGRAM.splitlines())}

# Non-white pixels of the canvas, and a checksum of them, drawn afresh.
INK = """
    window.kvadrixPage.draw();
    const c = document.getElementById('path'), d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let inked = 0, sum = 0, green = 0, red = 0;
    for (let i = 0; i < d.length; i += 4) {
        if (d[i] < 235 || d[i + 1] < 235 || d[i + 2] < 235) { inked++; sum = (sum * 31 + i) % 1000000007; }
        if (d[i + 1] > d[i] + 60 && d[i + 1] > d[i + 2] + 40) green++;
        if (d[i] > 150 && d[i] > d[i + 1] + 80 && d[i] > d[i + 2] + 80) red++;
    }
    return {inked, sum, green, red};"""


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)


def click_at(b, point):
    """A click of the mouse at a point of the page (CSS pixels)."""
    from selenium.webdriver.common.action_chains import ActionChains
    body = b.driver.find_element("tag name", "body")
    ActionChains(b.driver).move_to_element_with_offset(
        body, int(point["x"] - body.rect["width"] / 2), int(point["y"] - body.rect["height"] / 2)).click().perform()


def screen(b, x, y, z):
    return b.run("return window.kvadrixPage.screenOf(arguments[0], arguments[1], arguments[2])", x, y, z)


def views_and_picking(b):
    seen = {}
    for name in ("top", "front", "side", "3d"):
        b.run("window.kvadrixPage.setView(arguments[0])", name)
        ink = b.run(INK)
        check(ink["inked"] > 2000, "the %s view draws only %d pixels" % (name, ink["inked"]))
        seen[name] = ink["sum"]
    check(len(set(seen.values())) == 4, "views that draw the same pixels: %s" % seen)

    # The plunge, a point from above, is a line seen from the front: its middle is drawn.
    pixel = """
        const c = document.getElementById('path'), r = c.getBoundingClientRect(), k = c.width / c.clientWidth;
        const at = window.kvadrixPage.screenOf(arguments[0], arguments[1], arguments[2]);
        const d = c.getContext('2d').getImageData(Math.round((at.x - r.left) * k), Math.round((at.y - r.top) * k), 1, 1).data;
        return d[0] < 200 || d[1] < 200 || d[2] < 200;"""
    b.run("window.kvadrixPage.setView('front')")
    check(b.run(pixel, 0, 0, 2.5), "the front view does not show the plunge of line %d" % LINE["N20"])

    # A click in the 3D view selects the line of the move under it, turned or not.
    b.run("window.kvadrixPage.setView('3d')")
    for turned in (False, True):
        if turned:
            b.run("window.kvadrixPage.turn(0.6, -0.3)")
        for line, middle in ((LINE["N30"], (20, 0, -5)), (LINE["N60"], (12.5, 45, -5)), (LINE["N40"], (40, 15, -5))):
            click_at(b, screen(b, *middle))
            selected = b.run("return window.kvadrixPage.selectedLines()")
            check(selected == [line], "3D view%s: a click on a move of line %d selects %s"
                  % (" turned" if turned else "", line, selected))
        b.run("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}))")
    # The keys choose the views.
    for key, name in (("1", "top"), ("2", "front"), ("3", "side"), ("4", "3d")):
        b.run("document.dispatchEvent(new KeyboardEvent('keydown', {key: arguments[0], bubbles: true}))", key)
        check(b.run("return window.kvadrixPage.view().name") == name, "the key %s does not show the %s view" % (key, name))


def layers(b):
    b.run("window.kvadrixPage.setView('3d')")
    for name in ("cut", "rapid", "dots", "circles", "findings", "start"):
        shown = b.run(INK)
        b.driver.find_element("id", "layer-" + name).click()
        hidden = b.run(INK)
        check(hidden["inked"] < shown["inked"], "hiding the layer %s leaves %d of %d pixels"
              % (name, hidden["inked"], shown["inked"]))
        if name == "findings":
            check(hidden["red"] < shown["red"] // 2, "findings: red pixels %d, hidden %d" % (shown["red"], hidden["red"]))
        # The choice survives zooming and the other views.
        b.run("document.dispatchEvent(new KeyboardEvent('keydown', {key: '+', bubbles: true}))")
        b.run("window.kvadrixPage.setView('top'); window.kvadrixPage.setView('3d')")
        again = b.run(INK)
        check(again["sum"] == hidden["sum"], "the layer %s is shown again after zooming and views" % name)
        b.driver.find_element("id", "layer-" + name).click()
        check(b.run(INK)["sum"] == shown["sum"], "the layer %s is not shown again" % name)


def key(b, name):
    b.run("document.dispatchEvent(new KeyboardEvent('keydown', {key: arguments[0], bubbles: true}))", name)


def measure_between(b, view, points):
    """Measures in a view between two points of the path: what the page took, and its read-out."""
    b.run("window.kvadrixPage.setView(arguments[0])", view)
    b.driver.find_element("id", "measure").click()
    for point in points:
        click_at(b, screen(b, *point))
    measured = b.run("return window.kvadrixPage.measured()")
    shown = b.run("return document.getElementById('measured').textContent")
    key(b, "Escape")
    return [(m["line"], m["point"]) for m in measured], shown


def measure(b):
    # In 3D, between points of other lines and other Z: each point is a
    # point of the move picked, with its line and its own Z.
    for points, lines, says in (
            (((0, 0, -5), (40, 30, -5)), (LINE["N20"], LINE["N40"]),
             ("Расстояние 50 мм", "\u0394X 40", "\u0394Y 30", "\u0394Z 0")),
            (((0, 0, 10), (40, 30, -5)), (LINE["N10"], LINE["N40"]),
             ("Расстояние 52.202 мм", "\u0394X 40", "\u0394Y 30", "\u0394Z -15",
              "строка %d: X 0 Y 0 Z 10 \u2192 строка %d: X 40 Y 30 Z -5" % (LINE["N10"], LINE["N40"])))):
        measured, shown = measure_between(b, "3d", points)
        check(measured == [(line, list(point)) for line, point in zip(lines, points)], "measured in 3D: %s" % measured)
        check(all(part in shown for part in says), "the measure in 3D says %r" % shown)
    check(b.run("return window.kvadrixPage.selectedLines()") == [], "measuring selected a line")
    # From above, Z 10 of line N10 and Z -5 of the plunge stack at X0 Y0:
    # the point is the plunge's, unless line N10 is the one chosen.
    measured, _ = measure_between(b, "top", ((0, 0, 0), (-20, 15, 0)))
    check(measured == [(LINE["N20"], [0, 0, -5]), (LINE["N90"], [-20, 15, 10])], "measured from above: %s" % measured)
    b.driver.find_element("css selector", '.row[data-line="%d"]' % LINE["N10"]).click()
    measured, shown = measure_between(b, "top", ((0, 0, 0), (-20, 15, 0)))
    check(measured[0] == (LINE["N10"], [0, 0, 10]) and "строка %d: X 0 Y 0 Z 10" % LINE["N10"] in shown,
          "measured from above with line %d chosen: %s, %r" % (LINE["N10"], measured, shown))


def readouts(b):
    """The read-out under the pointer names the axis of each value: the two
    the view shows at the pointer, then the point of the move it picks."""
    for view, across in (("front", "X"), ("side", "Y")):
        b.run("window.kvadrixPage.setView(arguments[0])", view)
        from selenium.webdriver.common.action_chains import ActionChains
        at = screen(b, 0, 0, 2.5)  # on the plunge of line N20
        body = b.driver.find_element("tag name", "body")
        ActionChains(b.driver).move_to_element_with_offset(
            body, int(at["x"] - body.rect["width"] / 2), int(at["y"] - body.rect["height"] / 2)).perform()
        shown = b.run("return document.getElementById('status').textContent")
        m = re.match(r"^указатель %s (-?[\d.]+) Z (-?[\d.]+) \u00b7 строка (\d+): X 0 Y 0 Z (-?[\d.]+)$" % across, shown)
        check(m is not None and abs(float(m.group(1))) < 0.3 and abs(float(m.group(2)) - 2.5) < 0.3
              and int(m.group(3)) == LINE["N20"] and abs(float(m.group(4)) - 2.5) < 0.3,
              "the %s view's read-out on the plunge says %r" % (view, shown))


# The tool's colour at a world point, on the canvas over the path.
TOOL_PIXEL = """
    const c = document.getElementById('over'), r = c.getBoundingClientRect(), k = c.width / c.clientWidth;
    const at = window.kvadrixPage.screenOf(...arguments[0]);
    const d = c.getContext('2d').getImageData(Math.round((at.x - r.left) * k), Math.round((at.y - r.top) * k), 1, 1).data;
    return d[0] > 220 && d[1] > 170 && d[1] < 230 && d[2] < 60;"""
NO_RAPID_RATE = "Без времени: позиционирование G0/G90 (не задана скорость быстрых перемещений станка), кадров: 1"


def clock(b):
    return b.run("return document.getElementById('clock').textContent")


def cutting_seconds(b):
    """The time of every cutting move at F100 (all but N10's start and N90's positioning), from the moves drawn."""
    moves = [move for n in ("N20", "N30", "N40", "N50", "N60", "N70", "N80")
             for move in b.run("return window.kvadrixPage.movesOfLine(arguments[0])", LINE[n])]
    return sum(sum((z[k] - a[k]) ** 2 for k in range(3)) ** 0.5 for a, z in moves) / 100 * 60


def stepping(b):
    key(b, "Escape")  # no line chosen: the tool starts where the path does
    b.run("window.kvadrixPage.setView('top')")
    tool = lambda: b.run("return window.kvadrixPage.tool()")
    check(not tool()["shown"] and not b.run("return document.getElementById('clock').offsetParent"),
          "the tool shows before a step")
    # From the start, block by block: the tool at each block's end, the time
    # of the cutting moves before it.
    for press, line, point, seconds in ((".", 1, [0, 0, 10], 0), (".", LINE["N10"], [0, 0, 10], 0),
                                        ("ю", LINE["N20"], [0, 0, -5], 9), (".", LINE["N30"], [40, 0, -5], 33),
                                        (",", LINE["N20"], [0, 0, -5], 9), ("б", LINE["N10"], [0, 0, 10], 0)):
        key(b, press)
        at = tool()
        check(at["line"] == line and [round(c, 6) for c in at["point"]] == point and at["fraction"] == 1,
              "after the key %r the tool is %s, not at the end of line %d" % (press, at, line))
        check(b.run("return window.kvadrixPage.selectedLines()") == [line], "the step to line %d chooses it" % line)
        shown = clock(b)
        check(shown.startswith("Кадр %d из 11, строка %d; " % (line, line)) and
              ("по подаче: 0:00:%04.1f" % seconds) in shown and "Без времени" not in shown,
              "at line %d the clock says %r" % (line, shown))
    # The buttons step too, and the tool is drawn where it is in every view.
    b.driver.find_element("id", "step-on").click()
    b.driver.find_element("id", "step-on").click()
    check(tool()["line"] == LINE["N30"], "the step button leaves the tool at %s" % tool())
    for view in ("top", "front", "side", "3d"):
        b.run("window.kvadrixPage.setView(arguments[0])", view)
        check(b.run(TOOL_PIXEL, [40, 0, -5]), "the %s view does not draw the tool at the end of line %d" % (view, LINE["N30"]))
        if view != "side":  # which sees both ends of line N30 at one place
            check(not b.run(TOOL_PIXEL, [0, 0, -5]), "the %s view draws the tool where it was" % view)
    b.driver.find_element("id", "step-back").click()
    check(tool()["line"] == LINE["N20"], "the step-back button leaves the tool at %s" % tool())
    # The end of the path: positioning has no time, and the page says why.
    key(b, "End")
    shown = clock(b)
    check(shown_time(shown) == round(cutting_seconds(b), 1) and shown.endswith(NO_RAPID_RATE),
          "at the end the clock says %r, the cutting moves take %.2f s" % (shown, cutting_seconds(b)))
    key(b, "Home")
    check(tool()["block"] == 0 and tool()["fraction"] == 0, "Home leaves the tool at %s" % tool())


def playing(b):
    b.run("window.kvadrixPage.setView('3d')")
    tool = lambda: b.run("return window.kvadrixPage.tool()")
    speed = b.driver.find_element("id", "speed")
    b.run("arguments[0].value = '100'; arguments[0].dispatchEvent(new Event('change'))", speed)
    b.driver.find_element("id", "play").click()
    began, seen = time.monotonic(), []
    while time.monotonic() - began < 30:
        at = tool()
        if not at["playing"]:
            break
        seen.append((at["block"], at["fraction"]))
        time.sleep(0.05)
    took = time.monotonic() - began
    check(not tool()["playing"] and tool()["block"] == 10 and tool()["fraction"] == 1, "play ended at %s" % tool())
    check(seen == sorted(seen) and len(set(block for block, _ in seen)) >= 4, "the tool played through %s" % seen)
    # The cutting at 100 times the machine's time, and the positioning move's while.
    check(took > cutting_seconds(b) / 100 + 0.2, "a play at 100 times the machine's time took %.2f s" % took)
    check(shown_time(clock(b)) == round(cutting_seconds(b), 1), "after play the clock says %r" % clock(b))
    # Space plays from the start once at the end, and pauses.
    b.run("arguments[0].value = '10'; arguments[0].dispatchEvent(new Event('change'))", speed)
    key(b, " ")
    time.sleep(0.3)
    key(b, " ")
    paused = tool()
    check(not paused["playing"] and 0 < paused["block"] < 10, "space played and paused at %s" % paused)
    time.sleep(0.2)
    check(tool() == paused, "the paused tool moved on to %s" % tool())
    check(b.run(TOOL_PIXEL, paused["point"]), "the paused tool is not drawn at %s" % paused["point"])


def shown_time(text):
    m = re.search(r"по подаче: (\d+):(\d\d):(\d\d\.\d)", text)
    return m and round(int(m.group(1)) * 3600 + int(m.group(2)) * 60 + float(m.group(3)), 1)


def search(b):
    box = b.driver.find_element("id", "search")
    for query, line in (("7", 7), ("N50", LINE["N50"]), ("n5", 0), ("plunge", LINE["N20"]), ("HALF A TURN", LINE["N70"])):
        box.clear()
        box.send_keys(query + "\n")
        selected = b.run("return window.kvadrixPage.selectedLines()")
        if line == 0:
            check(b.run("return document.getElementById('found').textContent") == "не найдено",
                  "search %r found something" % query)
            continue
        check(selected == [line], "search %r selects %s, not line %d" % (query, selected, line))
        row = b.run("""
            const box = document.getElementById('listing').getBoundingClientRect();
            const row = document.querySelector('.row[data-line="' + arguments[0] + '"]');
            if (!row) return false;
            const r = row.getBoundingClientRect();
            return r.top >= box.top && r.bottom <= box.bottom && row.classList.contains('selected');""", line)
        check(row, "search %r: line %d is not shown selected in the listing" % (query, line))


def listing(b):
    rows = b.run("""
        const out = {};
        for (const row of document.querySelectorAll('.row')) out[row.dataset.line] = row.querySelector('.text').textContent;
        return out;""")
    lines = PROGRAM.decode("latin-1").split("\n")[:-1]
    for number, text in enumerate(lines, 1):
        shown = rows.get(str(number), "")
        check(shown.endswith(text.replace("\0", "\u2400")), "line %d shows %r for %r" % (number, shown, text))
    # The line after the NUL shows its own records.
    b.driver.find_element("css selector", '.row[data-line="%d"]' % LINE["N50"]).click()
    info = b.run("return document.getElementById('info').textContent")
    check("N50 G3" in info and "SURFACE/25.000,30.000" in info, "line %d shows %r" % (LINE["N50"], info))
    # A long finding wraps inside the listing, above the next line.
    laid = b.run("""
        const listing = document.getElementById('listing'), box = listing.getBoundingClientRect();
        const out = [];
        for (const line of arguments[0]) {
            const says = document.querySelector('.row[data-line="' + line + '"] .says').getBoundingClientRect();
            const next = document.querySelector('.row[data-line="' + (line + 1) + '"]').getBoundingClientRect();
            out.push([line, says.right <= box.left + listing.clientWidth + 1, says.bottom <= next.top + 1, says.height, says.right, box.left, listing.clientWidth, listing.scrollLeft]);
        }
        return out;""", [LINE["N70"]])
    for line, inside, above, height, *_ in laid:
        check(inside and above and height > 18, "the finding of line %d runs off the listing or over the next line: %s"
              % (line, laid))


def mended(b):
    check(b.run("return window.kvadrixPage.mendedMoves()") > 0, "the mended copy has no moves")
    changes = b.run("return Array.from(document.querySelectorAll('#changes div'), (d) => d.textContent)")
    check(len(changes) == 2 and changes[0].startswith("Строка 3 \u2192 строки 3\u2013") and changes[1].startswith("Строка 5"),
          "the changed lines are %s" % changes)
    shown = b.run(INK)
    check(shown["green"] > 100, "the mended path is not drawn: %d green pixels" % shown["green"])
    b.driver.find_element("id", "layer-mended").click()
    check(b.run(INK)["green"] < shown["green"] // 10, "the mended layer does not hide the mended path")
    b.driver.find_element("id", "layer-mended").click()
    b.driver.find_element("css selector", "#changes div").click()
    info = b.run("return document.getElementById('info').textContent")
    check("Исходная программа" in info and "Исправленная копия" in info and "N2 G2 X10 Y0 I5 J0" in info,
          "a changed line shows %r" % info)
    mended_lines = b.run("return window.kvadrixPage.selectedMended()")
    check(len(mended_lines) == 2 and mended_lines[0] == 3 and mended_lines[1] > 3,
          "the mended blocks of line 3 are lines %s" % mended_lines)
    check(b.run("return window.kvadrixPage.selectedLines()") == [3], "clicking a change selects no original line")


# Pixels in the top view's Z colours, of a path whose Z goes down.
Z_INK = """
    window.kvadrixPage.setView('top');
    const c = document.getElementById('path'), d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const bands = arguments[0].map((h) => [1, 3, 5].map((at) => parseInt(h.substr(at, 2), 16)));
    let banded = 0;
    for (let i = 0; i < d.length; i += 4) {
        if (bands.some(([r, g, b]) => Math.abs(d[i] - r) + Math.abs(d[i + 1] - g) + Math.abs(d[i + 2] - b) < 40)) banded++;
    }
    return banded;"""
Z_COLOURS = ["#3b0f70", "#4a3a9c", "#35609a", "#277f8e", "#1fa187", "#4ac16d", "#9fcf2f", "#d8c00c"]


def mended_keeps_z(b):
    """The mended copy is drawn over the original without hiding its Z colours."""
    shown = b.run(Z_INK, Z_COLOURS)
    b.driver.find_element("id", "layer-mended").click()
    hidden = b.run(Z_INK, Z_COLOURS)
    b.driver.find_element("id", "layer-mended").click()
    check(hidden > 200 and shown > hidden * 0.7, "Z colours: %d pixels with the mended copy, %d without" % (shown, hidden))


PLUNGE = b"%\nN10 G0 X30 Y0 Z5\nN20 G1 Z-4 F100\nN30 G0 Z5\nN40 G0 X50 Y15\nM30\n"
STOCK = ["--stock", "X0:60,Y-20:20,Z-10:0", "--tool-diameter", "10", "--tool-shape", "flat"]

# The colour of the canvas at a world point, drawn afresh.
COLOUR_AT = """
    window.kvadrixPage.draw();
    const c = document.getElementById('path'), r = c.getBoundingClientRect(), ratio = c.width / r.width;
    const at = window.kvadrixPage.screenOf(arguments[0], arguments[1], arguments[2]);
    return Array.from(c.getContext('2d').getImageData(Math.round((at.x - r.left) * ratio), Math.round((at.y - r.top) * ratio), 1, 1).data.slice(0, 3));"""


def stock_layer(b):
    """The stock cut by a plunge: a hole of the tool's diameter, drawn from above, a layer that can be switched off."""
    box = b.driver.find_element("id", "layer-stock")
    check(box.is_displayed() and box.is_selected(), "the stock's layer is not shown and on")
    stock = b.run("return window.kvadrixPage.stock()")
    cut, step = stock["cut"], stock["step"]
    for axis in (0, 1):
        across = cut["max"][axis] - cut["min"][axis] + step  # the cells' centres, a cell's width apart at either rim
        check(10 - 2 * step <= across <= 10 + step, "the hole is %s across on axis %d, not the tool's 10" % (across, axis))
    check(abs((cut["max"][0] + cut["min"][0]) / 2 - 30) <= step and abs((cut["max"][1] + cut["min"][1]) / 2) <= step,
          "the hole is not under the plunge: %s" % cut)
    hole, top = (b.run(COLOUR_AT, *point) for point in ((30, 0, 0), (10, 15, 0)))
    check(sum(hole) < sum(top) - 60 and sum(top) < 3 * 250, "the hole %s, the stock's top %s: not told apart" % (hole, top))
    note = b.driver.find_element("id", "note").text
    check("шаг сетки" in note and "\u2300" + "10" in note, "the note names no grid step and tool: " + note)
    box.click()
    check(b.run(COLOUR_AT, 10, 15, 0) == [255, 255, 255], "the stock's layer switched off is still drawn")
    box.click()
    b.run("window.kvadrixPage.setView('3d')")
    check(b.run(COLOUR_AT, 10, 15, 0) != [255, 255, 255], "the stock is not drawn in 3D")


def main():
    plot, findings = sys.argv[1], sys.argv[2]
    missing = browser.missing()
    if missing:
        print("SKIPPED: no " + missing)
        return browser.SKIPPED
    with tempfile.TemporaryDirectory(prefix="kvadrix-tools-") as work:
        part, page, fixed, deeper, deeper_page = (os.path.join(work, n) for n in ("T.UP", "t.html", "f.html", "Z.UP", "z.html"))
        plunge, plunge_page = os.path.join(work, "P.UP"), os.path.join(work, "p.html")
        with open(plunge, "wb") as f:
            f.write(PLUNGE)
        subprocess.run([plot, "--html", "-m", "1", *STOCK, "-o", plunge_page, plunge], check=True, timeout=60)
        with open(part, "wb") as f:
            f.write(PROGRAM)
        with open(findings, "rb") as f, open(deeper, "wb") as out:
            out.write(f.read().replace(b"X20 Y5\n", b"X20 Y5 Z-2\n").replace(b"X40 Y15\n", b"X40 Y15 Z-4\n"))
        subprocess.run([plot, "--html", "-m", "1", "-o", page, part], check=True, timeout=60)
        subprocess.run([plot, "--html", "--fix", "-m", "1", "-o", fixed, findings], check=True, timeout=60)
        subprocess.run([plot, "--html", "--fix", "-m", "1", "-o", deeper_page, deeper], check=True, timeout=60)
        b = browser.Browser(width=1200, height=800)
        try:
            b.open(page)
            check(b.run("return window.kvadrixPage !== undefined"), "the page's script did not run")
            for test in (views_and_picking, layers, measure, readouts, search, listing, stepping, playing):
                test(b)
            b.open(fixed)
            mended(b)
            b.open(deeper_page)
            mended_keeps_z(b)
            b.open(plunge_page)
            stock_layer(b)
        finally:
            b.close()
    print("review tools: %d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
