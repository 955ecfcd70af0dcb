#!/usr/bin/env python3
"""The manual pages, in English and in Russian, and the manual as HTML.

    manual_test.py SOURCE_DIR [HTML_DIR]

Every page of both languages formats without a warning (groff, and mandoc's
checker when it is installed). A Russian page is a translation of its English
one: the same sections, options, exit statuses and finding codes, and every
program text the English page quotes (its Cyrillic, which comes from the
programs' sources) is in the sources and in the Russian page byte for byte.
With HTML_DIR, the HTML manual holds a page per manual page and language, and
every link and picture of its READMEs resolves. Exit status 77: groff is
missing.
"""
import html.parser
import pathlib
import re
import shutil
import subprocess
import sys

PAGES = ["kvadrix.1", "kvadrix-batch.1", "kvadrix-check.1", "kvadrix-plot.1"]
LANGUAGES = {"en": "docs", "ru": "docs/ru"}
SOURCES = ["core", "app", "batch", "check", "plot"]
CYRILLIC = re.compile("[\u0400-\u04ff]")

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def format_warnings(page):
    """What groff (and mandoc, when installed) say about a page."""
    said = subprocess.run(["groff", "-man", "-Tutf8", "-K", "utf8", "-ww", "-z", str(page)],
                          capture_output=True, text=True).stderr
    if shutil.which("mandoc"):
        lint = subprocess.run(["mandoc", "-K", "utf-8", "-T", "lint", "-W", "warning", str(page)],
                              capture_output=True, text=True)
        said += lint.stdout + lint.stderr
    return said.strip()


def plain(source):
    """A page's text lines without requests, escapes or quotes: what a reader sees."""
    lines = []
    for line in source.splitlines():
        if line.startswith('.\\"'):
            continue
        line = re.sub(r"^\.(B|I|R|BR|RB|BI|IB|IR|RI|SH|SS|TP|IP)\b\s*", "", line)
        if line.startswith("."):
            continue
        line = re.sub(r"\\f[BIRP]", "", line).replace("\\ ", " ").replace("\\-", "-").replace('"', "")
        lines.append(line)
    return re.sub(r"\s+", " ", " ".join(lines))


def program_texts(source):
    """Runs of words with Cyrillic letters: in an English page, what the programs print."""
    texts = set()
    for run in re.findall(r"(?:\S*[\u0400-\u04ff]\S*(?: |$))+", plain(source)):
        texts.add(run.strip().strip("(),;"))
    return texts


def printed(text, sources):
    """One text of the sources, or two whole ones that a program says one after the other with a blank between."""
    if text in sources:
        return True
    blanks = [at for at, character in enumerate(text) if character == " "]
    return any(f'"{text[:at]}"' in sources and f'"{text[at + 1:]}"' in sources for at in blanks)


def structure(source):
    """What a translation must keep: section count, options, exit statuses, finding codes."""
    sections = len(re.findall(r"^\.SH ", source, re.M))
    options = set(re.findall(r"\\-\\-[a-z][a-z\\-]*|(?<![\\a-z])\\-[a-z]\b", source))
    statuses = set()
    status = re.search(r"^\.SH (?:\"EXIT STATUS\"|EXIT STATUS|\"КОД ЗАВЕРШЕНИЯ\")\n(.*?)(?=^\.SH )",
                       source, re.M | re.S)
    if status:
        statuses = set(re.findall(r"^\.B (\d+)$", status.group(1), re.M))
    codes = {code for code in re.findall(r"^\.TP\n\.B ([a-z]+(?:\\-[a-z]+)*)$", source, re.M)
             if not code.startswith("kvadrix")}
    return {"sections": sections, "options": options, "exit statuses": statuses, "finding codes": codes}


def check_pages(root):
    sources = "".join(path.read_text(encoding="utf-8") for folder in SOURCES
                      for path in sorted((root / folder).iterdir()) if path.is_file())
    for name in PAGES:
        english = (root / LANGUAGES["en"] / name).read_text(encoding="utf-8")
        for language, folder in LANGUAGES.items():
            page = root / folder / name
            if not page.is_file():
                fail(f"{folder}/{name} is missing")
                continue
            warnings = format_warnings(page)
            if warnings:
                fail(f"{folder}/{name} formats with warnings:\n{warnings}")
            if language == "en":
                continue
            translation = page.read_text(encoding="utf-8")
            want, got = structure(english), structure(translation)
            for what in want:
                if want[what] != got[what]:
                    fail(f"{folder}/{name}: {what} {got[what]}, the English page {want[what]}")
            for text in program_texts(english):
                if not printed(text, sources):
                    fail(f"docs/{name} quotes '{text}', which no program prints")
                if text not in plain(translation):
                    fail(f"{folder}/{name} does not quote '{text}' as the English page does")


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.links, self.ids = [], set()

    def handle_starttag(self, tag, attributes):
        attributes = dict(attributes)
        if "id" in attributes:
            self.ids.add(attributes["id"])
        for name in ("href", "src"):
            if name in attributes and not re.match(r"[a-z]+:", attributes[name]):
                self.links.append(attributes[name])


def check_html(folder):
    for language in LANGUAGES:
        for name in PAGES:
            page = folder / language / (name[:-2] + ".html")
            if not page.is_file() or "<title>" not in page.read_text(encoding="utf-8"):
                fail(f"{page} is missing or empty")
    parsed = {}
    for page in sorted(folder.rglob("*.html")):
        parsed[page] = Links()
        parsed[page].feed(page.read_text(encoding="utf-8"))
    for readme in ("README.html", "README.ru.html", "docs/DEVELOPING.html"):
        page = folder / readme
        if page not in parsed:
            fail(f"{page} is missing")
            continue
        for link in parsed[page].links:
            target, _, anchor = link.partition("#")
            target_page = (page.parent / target).resolve() if target else page
            if not target_page.exists():
                fail(f"{readme} links to {link}, which the HTML manual does not hold")
            elif anchor and anchor not in parsed.get(target_page, Links()).ids:
                fail(f"{readme} links to the missing section {link}")


def main():
    root = pathlib.Path(sys.argv[1])
    if not shutil.which("groff"):
        print("groff (package groff-base) is not installed")
        return 77
    check_pages(root)
    if len(sys.argv) > 2:
        check_html(pathlib.Path(sys.argv[2]))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
