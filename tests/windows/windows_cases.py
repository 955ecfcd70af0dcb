"""The Windows programs under Wine, in the cases that belong to Windows.

Usage: windows_cases.py WINDOWS_BUILD LINUX_BUILD EXAMPLES

Each case runs the .exe programs of WINDOWS_BUILD (the windows preset's
build) under Wine and holds their files against what the Linux programs of
LINUX_BUILD write for the same input: names in Cyrillic, typed and on the
command line, blanks in names, a read-only output, an output another program
holds open, a long path, reserved device names as the output, generated part
programs of every machine and edition, and at a console (a pseudo-terminal,
which Wine makes a Windows console): its code page 437 or 866, the key wait,
and a conversion ended half-way. Exit status 77 when the build is missing.
"""
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

WINDOWS, LINUX, EXAMPLES = (os.path.abspath(a) for a in sys.argv[1:4])
PREFIX = os.path.join(WINDOWS, "wine")
ENV = dict(os.environ, WINEPREFIX=PREFIX, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
EXE = {name: os.path.join(WINDOWS, path) for name, path in [
    ("kvadrix", "kvadrix.exe"), ("kvadrix-legacy", "kvadrix-legacy.exe"),
    ("kvadrix-batch", "batch/kvadrix-batch.exe"), ("kvadrix-check", "check/kvadrix-check.exe"),
    ("kvadrix-plot", "plot/kvadrix-plot.exe"), ("hold-open", "tests/hold-open.exe")]}
BRACKET = os.path.join(EXAMPLES, "vf11-bracket.up")
BRACKET_CLDATA = open(os.path.join(EXAMPLES, "vf11-bracket_t.dat"), "rb").read()  # tool EM10, machine 1
WRITTEN_866 = "записан на диск".encode("cp866")

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)


def wine(program, arguments=(), answers=b"", cwd=None):
    """Runs a Windows program with `answers` on a pipe: (status, stdout, stderr)."""
    run = subprocess.run(["wine", EXE[program], *arguments], input=answers, capture_output=True, cwd=cwd,
                         env=ENV, timeout=120)
    return run.returncode, run.stdout, run.stderr


def linux(program, arguments=(), answers=b"", cwd=None):
    path = {"kvadrix": "kvadrix", "kvadrix-legacy": "kvadrix-legacy", "kvadrix-batch": "batch/kvadrix-batch",
            "kvadrix-generate": "bench/kvadrix-generate"}[program]
    run = subprocess.run([os.path.join(LINUX, path), *arguments], input=answers, capture_output=True, cwd=cwd,
                         timeout=120, start_new_session=True)
    return run.returncode, run.stdout, run.stderr


def files(folder):
    return sorted(os.listdir(folder))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


# --- through pipes, as from a script or a shortcut that redirects

def typed_cyrillic_name(work):
    shutil.copy(BRACKET, os.path.join(work, "Деталь.up"))
    status, console, _ = wine("kvadrix", answers="Деталь.up 1 EM10\n".encode("cp866"), cwd=work)
    check(status == 0, f"a Cyrillic name typed in code page 866: status {status}")
    check("Файл Деталь_t.dat записан".encode("cp866") in console, "the closing message names the output as typed")
    check(read(os.path.join(work, "Деталь_t.dat")) == BRACKET_CLDATA, "the output of a Cyrillic name: the same bytes")


def names_on_the_command_line(work):
    for name in ["Деталь 2.up", "part with  blanks.up"]:
        shutil.copy(BRACKET, os.path.join(work, name))
        status, _, errors = wine("kvadrix-batch", ["-m", "1", "-t", "EM10", name], cwd=work)
        output = name[:-3] + "_t.dat"
        check(status == 0, f"kvadrix-batch {name!r}: status {status}, {errors!r}")
        check(os.path.exists(os.path.join(work, output)) and read(os.path.join(work, output)) == BRACKET_CLDATA,
              f"kvadrix-batch {name!r}: {output!r} with the dialogue's bytes")
    # A Windows path: its folder is where the output goes, or -o's.
    os.makedirs(os.path.join(work, "sub", "out"))
    shutil.copy(BRACKET, os.path.join(work, "sub", "Деталь 3.up"))
    for arguments, output in [(["sub\\Деталь 3.up"], "sub/Деталь 3_t.dat"),
                              (["-o", "sub\\out", "sub\\Деталь 3.up"], "sub/out/Деталь 3_t.dat")]:
        status, _, errors = wine("kvadrix-batch", ["-m", "1", "-t", "EM10", *arguments], cwd=work)
        check(status == 0 and os.path.exists(os.path.join(work, output)), f"kvadrix-batch {arguments}: {errors!r}")
    write(os.path.join(work, "Дуга.up"), b"G1 X10 Y0 F200\nG3 X0 Y-10 I0 J0\n")
    status, report, _ = wine("kvadrix-check", ["-m", "1", "Дуга.up"], cwd=work)
    check(status == 1 and report.startswith("Дуга.up:2:".encode()), f"kvadrix-check names the file in UTF-8: {report[:80]!r}")


def read_only_output(work):
    shutil.copy(BRACKET, os.path.join(work, "P.up"))
    write(os.path.join(work, "P_t.dat"), b"EARLIER")
    os.chmod(os.path.join(work, "P_t.dat"), 0o444)
    status, console, _ = wine("kvadrix", answers=b"P.up 1 EM10\n", cwd=work)
    check(status == 254, f"a read-only output: status {status}, not -2")
    check("Не может записать выходной файл".encode("cp866") in console, "a read-only output: the message")
    check(read(os.path.join(work, "P_t.dat")) == b"EARLIER", "a read-only output stays as it was")
    check(files(work) == ["P.up", "P_t.dat"], f"a read-only output: nothing else left: {files(work)}")


def output_held_open(work):
    shutil.copy(BRACKET, os.path.join(work, "P.up"))
    write(os.path.join(work, "P_t.dat"), b"EARLIER")
    holder = subprocess.Popen(["wine", EXE["hold-open"], "P_t.dat"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              cwd=work, env=ENV)
    check(holder.stdout.readline().strip() == b"held", "the reader holds the output")
    status, console, _ = wine("kvadrix", answers=b"P.up 1 EM10\n", cwd=work)
    check(status == 254, f"an output held open: status {status}, not -2")
    check("Не может записать выходной файл".encode("cp866") in console, "an output held open: the message")
    check(read(os.path.join(work, "P_t.dat")) == b"EARLIER", "an output held open stays as it was")
    check(files(work) == ["P.up", "P_t.dat"], f"an output held open: no temporary file left: {files(work)}")
    status, _, errors = wine("kvadrix-batch", ["-m", "1", "-t", "EM10", "P.up"], cwd=work)
    check(status == 3 and "Выходной файл P_t.dat занят другой программой!".encode() in errors,
          f"kvadrix-batch on an output held open: status {status}, {errors!r}")
    check(read(os.path.join(work, "P_t.dat")) == b"EARLIER", "an output held open stays as it was for kvadrix-batch")
    holder.communicate(timeout=60)
    status, _, _ = wine("kvadrix", answers=b"P.up 1 EM10\n", cwd=work)
    check(status == 0 and read(os.path.join(work, "P_t.dat")) == BRACKET_CLDATA, "once let go, the output is replaced")


def long_path(work):
    folder = os.path.join(work, "d" * 150, "e" * 100)
    os.makedirs(folder)
    shutil.copy(BRACKET, os.path.join(work, "P.up"))
    status, _, errors = wine("kvadrix-batch", ["-m", "1", "-t", "EM10", "-o", folder, "P.up"], cwd=work)
    output = os.path.join(folder, "P_t.dat")
    check(len("Z:" + output) > 260, "the path is longer than 260 characters")
    check(status == 0 and os.path.exists(output) and read(output) == BRACKET_CLDATA,
          f"an output at a long path: status {status}, {errors[:120]!r}")


def reserved_names(work):
    write(os.path.join(work, "P_t.dat"), BRACKET_CLDATA)
    for name, statuses in [("NUL", {0}), ("nul.svg", {0}), ("AUX", {0, 3}), ("CON", {0, 3})]:
        status, _, errors = wine("kvadrix-plot", ["-o", name, "P_t.dat"], cwd=work)
        check(status in statuses, f"kvadrix-plot -o {name}: status {status}, {errors[:120]!r}")
        check(files(work) == ["P_t.dat"], f"kvadrix-plot -o {name} makes no file: {files(work)}")


def generated_programs(work):
    if not os.path.exists(os.path.join(LINUX, "bench/kvadrix-generate")):
        print("     (no kvadrix-generate: a build without benchmarks)")
        return
    for machine in ["1", "2", "3"]:
        for seed in ["1", "2"]:
            _, program, _ = linux("kvadrix-generate", [machine, seed, "3000", "60"])
            write(os.path.join(work, "G.up"), program)
            for edition in ["kvadrix", "kvadrix-legacy"]:
                answers = f"G.up {machine} T{seed}\n".encode()
                linux(edition, answers=answers, cwd=work)
                expected = read(os.path.join(work, "G_t.dat"))
                os.remove(os.path.join(work, "G_t.dat"))
                wine(edition, answers=answers, cwd=work)
                check(read(os.path.join(work, "G_t.dat")) == expected,
                      f"machine {machine}, seed {seed}, {edition}: the same bytes as on Linux")


# --- at a console

class Console:
    """A program under Wine on a pseudo-terminal: Wine gives it a Windows console."""

    def __init__(self, command, cwd):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execvpe("wine", ["wine", *command], ENV)
        self.screen = b""

    def read(self, seconds, until=None):
        end = time.time() + seconds
        while time.time() < end and (until is None or until not in self.text()):
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if ready:
                try:
                    self.screen += os.read(self.fd, 65536)
                except OSError:
                    return

    def text(self):
        """The screen's bytes as text: Wine draws blanks as cursor moves and
        hides the cursor while it writes."""
        text = re.sub(rb"\x1b\[(\d+)C", lambda m: b" " * int(m.group(1)), self.screen)
        return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", text)

    def type(self, text):
        os.write(self.fd, text)

    def answer(self, prompt, line):
        """Waits for `prompt`, and for Wine to take the console's keys as
        they come, then types `line` and Enter."""
        self.read(30, until=prompt.encode())
        time.sleep(1.0)
        self.type(line.encode() + b"\r")

    def end(self, seconds=30):
        """The exit status; the program is killed past `seconds` (None then)."""
        end = time.time() + seconds
        while time.time() < end:
            self.read(0.2)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid != 0:
                os.close(self.fd)
                return os.waitstatus_to_exitcode(status)
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        os.close(self.fd)
        return None


def console_code_pages(work):
    shutil.copy(BRACKET, os.path.join(work, "Деталь.up"))
    for page in ["437", "866"]:
        console = Console(["cmd", "/c", f"chcp {page} > nul & {EXE['kvadrix-legacy']}"], work)
        console.answer("ФАЙЛА", "Деталь.up")
        check("ВВЕДИТЕ ИМЯ ВХОДНОГО ФАЙЛА".encode() in console.text(), f"code page {page}: the prompt in Cyrillic")
        console.answer("станка =", "1")
        console.answer("инструмента:", "EM10")
        console.read(30, until="клавишу".encode())
        check("Файл  Деталь_t.dat  записан".encode() in console.text(), f"code page {page}: the output named in Cyrillic")
        time.sleep(1.0)  # a key typed before the wait begins does not count
        console.type(b"x")
        status = console.end()
        check(status == ord("x"), f"code page {page}: the key wait gives the key, x, as the status: {status}")
        check(read(os.path.join(work, "Деталь_t.dat")) == BRACKET_CLDATA, f"code page {page}: the same bytes")
        os.remove(os.path.join(work, "Деталь_t.dat"))


def conversion_under_way(work, known, seconds=60):
    """Waits until the output's temporary file is there beside `known`: the
    conversion has begun and not yet ended (on every processor it is quick)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if set(files(work)) - set(known):
            return True
        time.sleep(0.005)
    return False


def ended_half_way(work):
    _, program, _ = linux("kvadrix-generate", ["1", "1", "1000000", "90"])
    write(os.path.join(work, "BIG.up"), program)
    write(os.path.join(work, "BIG_t.dat"), b"EARLIER")
    # Ctrl+C at the console, and the process killed outright.
    console = Console([EXE["kvadrix"]], work)
    console.answer("символов", "BIG.up")
    console.answer("станка =", "1")
    console.answer("инструмента:", "T1")
    check(conversion_under_way(work, ["BIG.up", "BIG_t.dat"]), "Ctrl+C: the conversion did not begin")
    console.type(b"\x03")
    console.read(10)
    console.end()
    check(read(os.path.join(work, "BIG_t.dat")) == b"EARLIER", "Ctrl+C: the earlier output stays as it was")
    check(files(work) == ["BIG.up", "BIG_t.dat"], f"Ctrl+C: no temporary file left: {files(work)}")
    run = subprocess.Popen(["wine", EXE["kvadrix"]], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, cwd=work,
                           env=ENV, start_new_session=True)
    run.stdin.write(b"BIG.up 1 T1\n")
    run.stdin.flush()
    check(conversion_under_way(work, ["BIG.up", "BIG_t.dat"]), "killed: the conversion did not begin")
    os.killpg(run.pid, signal.SIGKILL)
    run.wait()
    subprocess.run(["wineserver", "-w"], env=ENV, timeout=60)
    check(read(os.path.join(work, "BIG_t.dat")) == b"EARLIER", "killed: the earlier output stays as it was")
    check(files(work) == ["BIG.up", "BIG_t.dat"], f"killed: no temporary file left: {files(work)}")


CASES = [typed_cyrillic_name, names_on_the_command_line, read_only_output, output_held_open, long_path,
         reserved_names, generated_programs, console_code_pages, ended_half_way]


def main():
    if not all(os.path.exists(path) for path in EXE.values()) or shutil.which("wine") is None:
        print("the Windows build or Wine is missing: skipped")
        return 77
    for case in CASES:
        work = tempfile.mkdtemp(prefix="kvadrix-windows-")
        before = len(failures)
        try:
            case(work)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        print(("ok   " if len(failures) == before else "FAIL ") + case.__name__)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
