#!/usr/bin/env python3
"""kvadrix-check --format=sarif against the published SARIF 2.1.0 schema.

Usage: validate.py KVADRIX_CHECK SCHEMA EXAMPLES_DIR

Runs the checker on programs with findings of every kind (mends --fix keeps
and leaves undone among them), the bundled examples, an unreadable file and
a name that is not UTF-8, and validates every document with the schema (JSON Schema draft 4). Exits 77 (skipped)
when the schema or the validator is missing, unless CI is set.
"""
import json
import os
import subprocess
import sys
import tempfile

SKIPPED = 77


def missing(what):
    print(f"validate.py: {what} missing", file=sys.stderr)
    sys.exit(1 if os.environ.get("CI") else SKIPPED)


def main():
    checker, schema_path, examples = (os.path.abspath(a) for a in sys.argv[1:4])
    try:
        import jsonschema
    except ImportError:
        missing("python3-jsonschema")
    if not os.path.exists(schema_path):
        missing(schema_path + " (npm ci --prefix tests/sarif)")
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    validator = jsonschema.Draft4Validator(schema)

    programs = {
        b"findings.up": b"G1 X0 Y0\nG3 X0 Y0 I0 J0\nG1 X2 Z Y3 (G17) (X = 5)\nG91 G41 X1 R5 A3 #1 [2]\n"
                       b"G1 X10 Y0 F0\nG3 X0 Y-10 I0 J0 Z-1\nG0 X0 Y0 Z0\nG1 X5 Y5\n\xed\xa0\x80\n",
        b"clean.up": b"G1 X10 Y0 F100\nG3 X0 Y10 I0 J0\n",
        # An end off its circle (fixes proposed) and a fact repeated on many lines (told once).
        b"centres.up": b"G1 X8 Y6 F100\nG3 X6 Y8.2 I0 J0\n" + b"G1 X1 A1 y2\n" * 6,
        b"n\xe0\xa0me.up": b"G1 X5 \xff\n",
        # Mends --fix keeps (a circle in quarters, a carried centre written
        # out: fixes of their findings) and one it leaves undone (a G1 whose
        # proof fails), in CR LF lines.
        b"mends.up": b"G1 X10 Y0 F100\r\nG2 X10 Y0 I0 J0\r\nG2 X0 Y-10\r\nG3 X0 Y10 I0 J0\r\nG0 X0 Y20\r\nX0 Y30\r\n",
    }
    failures = 0
    mended = undone = 0  # results of mends.up with a mend's fix, with a mend left undone
    with tempfile.TemporaryDirectory() as folder:
        for name, text in programs.items():
            with open(os.path.join(os.fsencode(folder), name), "wb") as f:
                f.write(text)
        names = list(programs) + [b"missing.up"]
        runs = [(["-m", m], names) for m in ("1", "2", "3")]
        runs.append((["-m", "1", "--legacy"], names))
        runs += [(["-m", m], [os.fsencode(os.path.join(examples, e))])
                 for m, e in (("1", "vf11-bracket.up"), ("2", "fcqv-plate.up"), ("3", "ma655-cover.up"))]
        for options, files in runs:
            arguments = [os.fsencode(checker)] + [o.encode() for o in options] + [b"--format=sarif"] + files
            done = subprocess.run(arguments, cwd=folder, capture_output=True)
            try:
                document = json.loads(done.stdout.decode("utf-8"))
            except (UnicodeDecodeError, json.JSONDecodeError) as error:
                print(f"{options}: not a UTF-8 JSON document: {error}", file=sys.stderr)
                failures += 1
                continue
            errors = sorted(validator.iter_errors(document), key=lambda e: list(e.path))
            for error in errors[:10]:
                print(f"{options}: {list(error.path)}: {error.message}", file=sys.stderr)
            failures += len(errors)
            results = sum(len(run.get("results", [])) for run in document["runs"])
            mends = [r for run in document["runs"] for r in run.get("results", [])
                     if r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"] == "mends.up"]
            mended += sum("fixes" in r and r["ruleId"] != "radius-mismatch" for r in mends)
            undone += sum(r["message"]["text"].startswith("не исправлено: ") for r in mends)
            print(f"{' '.join(options)} {len(files)} files: {results} results, {len(errors)} schema errors")
    if not (mended and undone):
        print(f"mends.up: {mended} fixes of mends, {undone} mends left undone: the schema saw none", file=sys.stderr)
        failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
