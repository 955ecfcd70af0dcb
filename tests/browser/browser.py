"""Debian's chromium, headless, driven through chromedriver with selenium.

Shared by the review page's tests and its benchmark. `open_browser` returns
None when chromium, chromedriver or selenium is missing, so a caller can skip.
"""
import os
import shutil
import time
import struct
import tempfile
import zlib

SKIPPED = 77  # ctest's SKIP_RETURN_CODE

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:  # python3-selenium is not installed
    webdriver = None


def missing():
    """What is missing to run the browser, or an empty string."""
    if webdriver is None:
        return "python3-selenium"
    for program in ("chromium", "chromedriver"):
        if shutil.which(program) is None:
            return program + " (Debian packages chromium, chromium-driver)"
    return ""


class Browser:
    def __init__(self, width=1400, height=900):
        self.profile = tempfile.TemporaryDirectory(prefix="kvadrix-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--user-data-dir=" + self.profile.name, "--window-size=%d,%d" % (width, height)):
            options.add_argument(flag)
        if os.geteuid() == 0:  # chromium's sandbox refuses to run as root
            options.add_argument("--no-sandbox")
        self.driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
        self.driver.set_page_load_timeout(600)
        self.driver.set_script_timeout(600)

    def open(self, path):
        self.driver.get("file://" + os.path.abspath(path))

    def run(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def settled(self, script, holds, seconds=20):
        """The script's value once `holds` says it is what an event leads to,
        or its last value after `seconds`: events are handled when the
        browser gets to them, later on a loaded machine."""
        deadline = time.monotonic() + seconds
        value = self.run(script)
        while not holds(value) and time.monotonic() < deadline:
            time.sleep(0.05)
            value = self.run(script)
        return value

    def close(self):
        self.driver.quit()
        self.profile.cleanup()


def png_pixels(png):
    """The RGB(A) rows of an 8-bit, non-interlaced PNG: (width, height, channels, bytes)."""
    assert png[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, chunks, header = 8, [], None
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        body = png[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, "an unexpected PNG form"
    channels = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(b"".join(chunks)), width * channels
    out, previous = bytearray(), bytearray(stride)
    for row in range(height):
        kind = raw[row * (stride + 1)]
        line = bytearray(raw[row * (stride + 1) + 1:(row + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        out += line
        previous = line
    return width, height, channels, bytes(out)
