"""The review page of generated part programs: its size, the time kvadrix-plot
takes to write it, and the time headless chromium takes to open it, each
against a floor measured in the same run.

Usage: bench/page_open.py [--stock] BUILD_DIR BLOCKS...   (e.g. build/default 10000 100000 1000000)

The floor of writing is the dialogue program converting the same part program
(the page holds that conversion, the check's and the listing besides). The
floor of opening is the same page without its program: chromium reading the
same bytes, the data included, and doing nothing with them. A full drawing
is the whole path drawn once in the top view (the fit button) and in the 3D
view (turned a little: projected and drawn). The memory of kvadrix-plot
--html is its peak resident size against the page and the program it holds:
flat when the ratio stays as the program grows. The last column is the
opening time per block against the first size's.

Then the page with the stock cut (--stock X-3000:3000,Y-3000:3000,Z-60:0
--tool-diameter 10 --tool-shape ball) against kvadrix-check on the same
program, machine 1's kvadrix-generate 1 3 BLOCKS 30: the processor time of
each (user and system, so that others' load counts less), round after round
in one run, the medians of the rounds' ratios, and the peak resident size of
the page with the stock and without it (what /usr/bin/time -v reports as
the maximum resident set size): the stock's share stays the same as the
program grows when its sweep keeps nothing of the path. --stock gives this
table alone, without the browser.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "browser"))
import browser  # noqa: E402

PROGRAM_START = '<script>\n"use strict";'


def timed(run):
    began = time.monotonic()
    result = run()
    return time.monotonic() - began, result


def without_program(page, floor):
    """The page with its script left out: what opening costs before the page does anything."""
    with open(page, encoding="utf-8") as f:
        html = f.read()
    start = html.rindex(PROGRAM_START)
    end = html.index("</script>", start) + len("</script>")
    with open(floor, "w", encoding="utf-8") as f:
        f.write(html[:start] + html[end:])


def open_time(page, measure_drawing):
    b = browser.Browser()
    try:
        opened, _ = timed(lambda: b.open(page))  # returns after the load event
        if not measure_drawing:
            return opened, None, None, None
        assert b.run("return window.kvadrixPage !== undefined"), "the page did not open"
        # The fit button draws the whole path; reading a pixel waits until it is on the canvas.
        draw = b.run("""
            const began = performance.now();
            document.getElementById("fit").click();
            document.getElementById("path").getContext("2d").getImageData(0, 0, 1, 1);
            return performance.now() - began;""")
        b.run("window.kvadrixPage.setView('3d')")
        draw3d = b.run("""
            const began = performance.now();
            window.kvadrixPage.turn(0.05, 0.02);
            document.getElementById("path").getContext("2d").getImageData(0, 0, 1, 1);
            return performance.now() - began;""")
        pan = b.run("""
            const page = window.kvadrixPage, began = performance.now();
            return new Promise(done => {
                let frames = 0;
                const next = () => {
                    if (frames++ === 10) { done((performance.now() - began) / 10); return; }
                    page.panBy(7, 3);
                    requestAnimationFrame(next);
                };
                next();
            });""")
        return opened, draw, draw3d, pan
    finally:
        b.close()


STOCK = ["--stock", "X-3000:3000,Y-3000:3000,Z-60:0", "--tool-diameter", "10", "--tool-shape", "ball"]
STOCK_ROUNDS = 3


def measured(command):
    """The processor time (user and system) and the peak resident size of a command, as /usr/bin/time
    reports them (of the command alone: a child of this process would count the memory it was forked with)."""
    run = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", *command], stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE)
    assert run.returncode in (0, 1), command  # the check's 1: findings
    user, system, memory = run.stderr.split()[-3:]
    return float(user) + float(system), int(memory) * 1024


def stock_pages(build, counts):
    print("| blocks | program | kvadrix-check | page / check | page with the stock / check | its memory"
          " | the page's without the stock | difference |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|")
    with tempfile.TemporaryDirectory(prefix="kvadrix-stock-bench-") as work:
        part, page = os.path.join(work, "S.UP"), os.path.join(work, "s.html")
        for blocks in counts:
            with open(part, "wb") as f:
                subprocess.run([os.path.join(build, "bench", "kvadrix-generate"), "1", "3", str(blocks), "30"],
                               stdout=f, check=True)
            check = [os.path.join(build, "check", "kvadrix-check"), "-m", "1", part]
            plain = [os.path.join(build, "plot", "kvadrix-plot"), "--html", "-m", "1", "-o", page, part]
            stocked = plain[:-1] + STOCK + [part]
            checks, plains, stocks, plain_ratios, stock_ratios = [], [], [], [], []
            for _ in range(STOCK_ROUNDS):
                checks.append(measured(check))
                plains.append(measured(plain))
                stocks.append(measured(stocked))
                # /usr/bin/time counts hundredths: a check of 10^4 blocks may take none of them
                plain_ratios.append(plains[-1][0] / checks[-1][0] if checks[-1][0] > 0 else float("nan"))
                stock_ratios.append(stocks[-1][0] / checks[-1][0] if checks[-1][0] > 0 else float("nan"))
            stock_memory, plain_memory = max(m for _, m in stocks), max(m for _, m in plains)
            print("| %d | %.1f MB | %.2f s | %.2f | %.2f (%.2f to %.2f) | %.0f MB | %.0f MB | %.1f MB |" % (
                blocks, os.path.getsize(part) / 1e6, statistics.median(t for t, _ in checks),
                statistics.median(plain_ratios), statistics.median(stock_ratios), min(stock_ratios),
                max(stock_ratios), stock_memory / 1e6, plain_memory / 1e6, (stock_memory - plain_memory) / 1e6))
            sys.stdout.flush()


def main():
    stock_only = sys.argv[1:2] == ["--stock"]
    arguments = sys.argv[2:] if stock_only else sys.argv[1:]
    build, counts = os.path.abspath(arguments[0]), [int(a) for a in arguments[1:]]
    if stock_only:
        return stock_pages(build, counts)
    missing = browser.missing()
    if missing:
        sys.exit("no " + missing)
    print("| blocks | program | page | kvadrix-plot --html | / kvadrix | its memory | / (page + program)"
          " | chromium opens it | / the page without its script | a full drawing | in 3D | a frame of panning"
          " | opening per block / first size's |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    first_per_block = None
    with tempfile.TemporaryDirectory(prefix="kvadrix-page-bench-") as work:
        part, page, floor = (os.path.join(work, name) for name in ("P.UP", "page.html", "floor.html"))
        for blocks in counts:
            with open(part, "wb") as f:
                subprocess.run([os.path.join(build, "bench", "kvadrix-generate"), "1", "1", str(blocks)],
                               stdout=f, check=True)
            write, run = timed(lambda: subprocess.run(
                ["/usr/bin/time", "-f", "%M", os.path.join(build, "plot", "kvadrix-plot"), "--html", "-m", "1", "-o", page,
                 part], check=True, stderr=subprocess.PIPE))
            memory = int(run.stderr.split()[-1]) * 1024
            convert, _ = timed(lambda: subprocess.run(
                [os.path.join(build, "kvadrix")], input=b"P.UP 1 T1\n", cwd=work, stdout=subprocess.DEVNULL,
                check=True, start_new_session=True))
            without_program(page, floor)
            bare, _, _, _ = open_time(floor, False)
            opened, draw, draw3d, pan = open_time(page, True)
            per_block = opened / blocks
            first_per_block = first_per_block or per_block
            print("| %d | %.1f MB | %.1f MB | %.1f s | %.1f | %.0f MB | %.2f | %.1f s | %.1f | %.0f ms | %.0f ms | %.0f ms"
                  " | %.2f |" % (
                      blocks, os.path.getsize(part) / 1e6, os.path.getsize(page) / 1e6, write, write / convert,
                      memory / 1e6, memory / (os.path.getsize(page) + os.path.getsize(part)), opened, opened / bare,
                      draw, draw3d, pan, per_block / first_per_block))
            sys.stdout.flush()
    print()
    stock_pages(build, counts)


if __name__ == "__main__":
    main()
