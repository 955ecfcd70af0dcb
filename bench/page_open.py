"""The review page of generated part programs: its size, the time kvadrix-plot
takes to write it, and the time headless chromium takes to open it.

Usage: bench/page_open.py BUILD_DIR BLOCKS...   (e.g. build/default 10000 100000 1000000)
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "browser"))
import browser  # noqa: E402


def main():
    build, counts = sys.argv[1], [int(a) for a in sys.argv[2:]]
    missing = browser.missing()
    if missing:
        sys.exit("no " + missing)
    with tempfile.TemporaryDirectory(prefix="kvadrix-page-bench-") as work:
        print("| blocks | program | page | kvadrix-plot --html | chromium opens it | a full drawing | a frame of panning |")
        print("|---:|---:|---:|---:|---:|---:|---:|")
        for blocks in counts:
            part, page = os.path.join(work, "P.UP"), os.path.join(work, "page.html")
            with open(part, "wb") as f:
                subprocess.run([os.path.join(build, "bench", "kvadrix-generate"), "1", "1", str(blocks)], stdout=f, check=True)
            began = time.monotonic()
            subprocess.run([os.path.join(build, "plot", "kvadrix-plot"), "--html", "-m", "1", "-o", page, part], check=True)
            write = time.monotonic() - began
            b = browser.Browser()
            try:
                began = time.monotonic()
                b.open(page)  # returns after the load event: the data read, the path drawn, the listing shown
                opened = time.monotonic() - began
                assert b.run("return window.kvadrixPage !== undefined"), "the page did not open"
                draw = b.run("return window.kvadrixPage.drawMs()")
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
            finally:
                b.close()
            print("| %d | %.1f MB | %.1f MB | %.1f s | %.1f s | %.0f ms | %.0f ms |" % (
                blocks, os.path.getsize(part) / 1e6, os.path.getsize(page) / 1e6, write, opened, draw, pan))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
