"""What the end-to-end checkers of evofield-headless share: running the binary, reading a
trace, and the command line of a checker made of named cases. A case fails by raising
CaseFailed, which check() does for it.
"""

import json
import os
import re
import subprocess
import sys

# Set by run_cases() for the case it runs: the binary under test and the case's own folder.
BINARY = ""
WORK = ""


class CaseFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CaseFailed(message)


def path(name):
    return os.path.join(WORK, name)


def script_file(text, name="case.script"):
    """Writes a script (text or bytes) into the case's folder; returns its path."""
    with open(path(name), "wb") as f:
        f.write(text.encode() if isinstance(text, str) else text)
    return path(name)


def run_command(command, stdout=subprocess.PIPE, **options):
    """Runs a command to its end; returns (exit code, stdout, stderr) as text. Standard
    output that is not captured reads as ""."""
    done = subprocess.run(command, stdout=stdout, stderr=subprocess.PIPE, **options)
    out = done.stdout.decode(errors="replace") if done.stdout is not None else ""
    return done.returncode, out, done.stderr.decode(errors="replace")


def one_line(err):
    """The single, newline-ended line on standard error."""
    lines = err.strip("\n").split("\n")
    check(len(lines) == 1 and lines[0] and err.endswith("\n"),
          f"expected one line on standard error, got {err!r}")
    return lines[0]


DIGEST = re.compile(r"[0-9a-f]{16}")


def without_digest(end):
    """An `end` line without its run digest, which must be 16 lower-case hex digits."""
    check(isinstance(end.get("digest"), str) and DIGEST.fullmatch(end["digest"]),
          f"the end line has no run digest: {end}")
    return {key: value for key, value in end.items() if key != "digest"}


def end_text(frame, reason):
    """The pattern of a whole `end` line as written, its run digest included."""
    return re.compile(r'\{"type":"end","frame":%d,"reason":"%s","digest":"[0-9a-f]{16}"\}'
                      % (frame, reason))


def read_trace(name):
    """Every line of the trace is whole, ASCII, and parses as JSON with "type" first;
    returns them parsed."""
    with open(name, "rb") as f:
        data = f.read()
    check(data.endswith(b"\n") or not data, f"the trace ends inside a line: {data[-60:]!r}")
    lines = []
    for number, text in enumerate(data.split(b"\n")[:-1], 1):
        try:
            lines.append(json.loads(text.decode("ascii")))
        except ValueError:  # not ASCII, or not JSON
            raise CaseFailed(f"trace line {number} is not ASCII JSON: {text[:60]!r}...")
    check(all(next(iter(line)) == "type" for line in lines), '"type" is not first')
    return lines


def run_cases(usage, cases):
    """The command line of a checker: BINARY CASE WORKDIR runs one case in WORKDIR/CASE;
    BINARY list prints the case names. Returns the exit code."""
    global BINARY, WORK
    if len(sys.argv) >= 3 and sys.argv[2] == "list":
        print(";".join(cases))
        return 0
    if len(sys.argv) != 4 or sys.argv[2] not in cases:
        print(usage.strip(), file=sys.stderr)
        return 2
    BINARY, name = sys.argv[1], sys.argv[2]
    WORK = os.path.join(os.path.abspath(sys.argv[3]), name)
    os.makedirs(WORK, exist_ok=True)
    try:
        cases[name]()
    except CaseFailed as failure:
        print(f"{name}: {failure}", file=sys.stderr)
        return 1
    return 0
