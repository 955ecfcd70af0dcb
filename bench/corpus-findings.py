#!/usr/bin/env python3
# corpus-findings.py KVADRIX-CHECK FOLDER...: kvadrix-check on every part
# program under the folders (*.ngc, *.nc, *.tap, *.up, *.gcode), machines 1 to 3,
# and the findings counted by code and severity, with the files and lines they
# fall on. Shows what a programmer would see on a body of real programs, and
# how a change to the checker moves it.
import collections
import json
import pathlib
import subprocess
import sys

SUFFIXES = {".ngc", ".nc", ".tap", ".up", ".gcode", ".cnc"}


def programs(folders):
    for folder in folders:
        for path in sorted(pathlib.Path(folder).rglob("*")):
            if path.is_file() and not path.is_symlink() and path.suffix.lower() in SUFFIXES:
                yield path


def findings(check, path, machine):
    run = subprocess.run([check, "--format=json", "-m", str(machine), str(path)], capture_output=True)
    if run.returncode not in (0, 1):
        raise SystemExit(f"{path}: kvadrix-check gave status {run.returncode}: {run.stderr.decode(errors='replace')}")
    return json.loads(run.stdout)["findings"]


def main():
    if len(sys.argv) < 3:
        raise SystemExit("usage: corpus-findings.py KVADRIX-CHECK FOLDER...")
    check, folders = sys.argv[1], sys.argv[2:]
    files = list(programs(folders))
    lines = sum(path.read_bytes().count(b"\n") for path in files)
    print(f"{len(files)} programs, {lines} lines")
    for machine in (1, 2, 3):
        by_code = collections.Counter()
        files_of = collections.defaultdict(set)
        severities = collections.Counter()
        most_in_a_file = collections.Counter()
        for path in files:
            for f in findings(check, path, machine):
                by_code[(f["code"], f["severity"])] += 1
                files_of[f["code"]].add(path)
                severities[f["severity"]] += 1
                most_in_a_file[(f["code"], path)] += 1
        total = sum(severities.values())
        print(f"\nmachine {machine}: {total} findings "
              f"({severities['error']} errors, {severities['warning']} warnings, {severities['note']} notes)")
        print(f"  {'code':<18} {'severity':<8} {'findings':>8} {'files':>6} {'most in a file':>15}")
        for (code, severity), count in by_code.most_common():
            most = max(n for (c, _), n in most_in_a_file.items() if c == code)
            print(f"  {code:<18} {severity:<8} {count:>8} {len(files_of[code]):>6} {most:>15}")


if __name__ == "__main__":
    main()
