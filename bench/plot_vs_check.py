"""kvadrix-plot --html against kvadrix-check on the same generated part
program: the page holds the check's findings and the path of one conversion,
so its time over the check's is what the page itself costs.

Usage: bench/plot_vs_check.py BUILD_DIR BLOCKS [ROUNDS]   (e.g. build/default 1000000 5)

Each round runs the check, then the page, one after the other, so that both
meet the same load, and takes the processor time each used; the line printed
gives the medians and the median of the rounds' ratios, and the least times'
ratio (the least time is the one least disturbed by others). The program is machine 1's arc-heavy one (kvadrix-generate 1 1
BLOCKS), in a temporary folder with the page.
"""
import os
import statistics
import subprocess
import sys
import tempfile


def timed(command):
    """The processor time (user and system) the command took: on a shared
    machine the wall clock also counts the time others held the processor."""
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(child.pid, 0)
    return usage.ru_utime + usage.ru_stime


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    build, blocks = sys.argv[1], int(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) == 4 else 5
    with tempfile.TemporaryDirectory() as work:
        program = os.path.join(work, "P.UP")
        with open(program, "wb") as out:
            subprocess.run([os.path.join(build, "bench", "kvadrix-generate"), "1", "1", str(blocks)], stdout=out,
                           check=True)
        check = [os.path.join(build, "check", "kvadrix-check"), "-m", "1", program]
        page = [os.path.join(build, "plot", "kvadrix-plot"), "--html", "-m", "1", "-o",
                os.path.join(work, "P.html"), program]
        checks, pages, ratios = [], [], []
        for _ in range(rounds):
            checks.append(timed(check))
            pages.append(timed(page))
            ratios.append(pages[-1] / checks[-1])
    print(f"{blocks} blocks, {rounds} rounds: kvadrix-check {statistics.median(checks):.2f} s "
          f"(least {min(checks):.2f}), kvadrix-plot --html {statistics.median(pages):.2f} s (least {min(pages):.2f}), "
          f"plot_vs_check {statistics.median(ratios):.2f} (rounds {min(ratios):.2f} to {max(ratios):.2f}), "
          f"least over least {min(pages) / min(checks):.2f}")


if __name__ == "__main__":
    main()
