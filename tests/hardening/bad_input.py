#!/usr/bin/env python3
"""Bad input to evofield-headless that its own end-to-end cases leave out: scripts that
are directories or unreadable, overlong but valid lines, and outputs that cannot be
written (a directory, a full disk, a file-size limit reached mid-run, a closed standard
output). Each failure must be one line on standard error naming the cause and a
non-zero exit; a trace written before the failure must hold only whole, valid lines.

Usage: bad_input.py BINARY CASE WORKDIR   (CASE "list" prints the case names)
"""

import os
import resource
import shutil
import signal
import subprocess
import sys

sys.dont_write_bytecode = True  # no compiled copies left in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import headless_support as support  # noqa: E402
from headless_support import (check, one_line, path, read_trace, run_command,  # noqa: E402
                              run_cases, script_file)


def run(*args, preexec_fn=None, stdout=subprocess.PIPE):
    return run_command([support.BINARY, *args], stdout=stdout, preexec_fn=preexec_fn,
                       timeout=300)


def failed_with(code, err, *causes, exit_code=None):
    """A failure: non-zero exit (or the one given), one line that names every cause."""
    line = one_line(err)
    check(code != 0 if exit_code is None else code == exit_code, f"exit code {code}: {line}")
    for cause in causes:
        check(cause in line, f"{cause!r} is not named in {line!r}")
    return line


def fresh(name):
    if os.path.isdir(path(name)):
        shutil.rmtree(path(name))
    elif os.path.exists(path(name)):
        os.remove(path(name))
    return path(name)


# --- cases ------------------------------------------------------------------------------


def case_script_is_a_directory():
    code, _, err = run("--script", support.WORK)
    failed_with(code, err, support.WORK, "Is a directory", exit_code=2)


def case_script_unreadable():
    if os.geteuid() == 0:
        print("skipped: root reads every file")  # CI runs as root; the directory case stands in
        return
    name = script_file("key S\n")
    os.chmod(name, 0)
    try:
        code, _, err = run("--script", name)
    finally:
        os.chmod(name, 0o600)
    failed_with(code, err, name, "Permission denied", exit_code=2)


def case_megabyte_lines_that_are_valid():
    # A comment of a megabyte is ignored; a megabyte of typed digits meets an editor that
    # takes nine characters and ignores the rest; the number then holds to its bound.
    trace = fresh("trace.jsonl")
    name = script_file("# " + "x" * 1_000_000 + "\nkey P\nkey BACKSPACE\nkey BACKSPACE\n"
                       "type " + "7" * 1_000_000 + "\nkey ENTER\nkey S\n")
    code, _, err = run("--script", name, "--frames", "2", "--trace", trace)
    check(code == 0 and err == "", f"exit {code}: {err}")
    lines = read_trace(trace)
    check(lines[0]["settings"]["PopulationSize"] == 35, "PopulationSize after 777777777")
    check(support.without_digest(lines[-1]) == {"type": "end", "frame": 2, "reason": "frames"},
          "end line")


def case_trace_is_a_directory():
    os.makedirs(path("a-directory"), exist_ok=True)
    code, _, err = run("--trace", path("a-directory"))
    failed_with(code, err, "trace", "a-directory", "Is a directory", exit_code=2)


def case_trace_cut_by_a_file_size_limit():
    # The disk fills in the middle of the run: what was written stays whole lines.
    trace = fresh("trace.jsonl")

    def limited():
        resource.setrlimit(resource.RLIMIT_FSIZE, (300_000, 300_000))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

    code, _, err = run("--trace", trace, "--frames", "500", preexec_fn=limited)
    failed_with(code, err, "trace", "File too large")
    lines = read_trace(trace)
    check(lines and lines[0]["type"] == "start", "the trace lost its start line")
    check(all(line["type"] == "frame" for line in lines[1:]), "only frames follow the start")


def case_trace_to_a_closed_standard_output():
    code, _, err = run("--trace", "-", "--frames", "50", stdout=subprocess.DEVNULL,
                       preexec_fn=lambda: os.close(1))
    failed_with(code, err, "trace", "Bad file descriptor")


def case_screenshot_is_a_directory():
    trace = fresh("trace.jsonl")
    os.makedirs(path("a-directory"), exist_ok=True)
    name = script_file(f"key S\nat 3\nscreenshot {path('a-directory')}\n")
    code, _, err = run("--script", name, "--trace", trace)
    failed_with(code, err, "a-directory", "Is a directory")
    lines = read_trace(trace)
    check(lines[-1]["type"] == "frame" and lines[-1]["frame"] == 2,
          "the trace stops at the last frame before the screenshot")


def case_screenshot_on_a_full_disk():
    if not os.path.exists("/dev/full"):
        print("skipped: no /dev/full")
        return
    for script, last in (("screenshot /dev/full\nkey S\n", None),
                         ("key S\nat 3\nscreenshot /dev/full\n", 2)):
        trace = fresh("trace.jsonl")
        code, _, err = run("--script", script_file(script), "--trace", trace)
        failed_with(code, err, "/dev/full", "No space left")
        lines = read_trace(trace)
        check((lines[-1]["frame"] if lines else None) == last, f"trace after {script!r}")


def case_generations_unwritable():
    os.makedirs(path("a-directory"), exist_ok=True)
    code, _, err = run("--generations", path("a-directory"))
    failed_with(code, err, "generations", "Is a directory", exit_code=2)
    if os.path.exists("/dev/full"):
        trace = fresh("trace.jsonl")
        code, _, err = run("--generations", "/dev/full", "--frames", "50", "--trace", trace)
        failed_with(code, err, "generations", "No space left")
        read_trace(trace)


def case_plot_unwritable():
    # The plot is drawn when the run is over; the trace of the run must survive it whole.
    os.makedirs(path("a-directory"), exist_ok=True)
    targets = [(path("a-directory"), "Is a directory")]
    if os.path.exists("/dev/full"):
        targets.append(("/dev/full", "No space left"))
    for target, cause in targets:
        trace = fresh("trace.jsonl")
        code, _, err = run("--plot", target, "--frames", "50", "--trace", trace)
        failed_with(code, err, "plot", cause)
        lines = read_trace(trace)
        check(support.without_digest(lines[-1]) ==
              {"type": "end", "frame": 50, "reason": "frames"}, "end line")


def case_screenshot_dir_on_a_device():
    code, _, err = run("--screenshot-dir", "/dev/null", "--screenshot-frames", "1")
    failed_with(code, err, "/dev/null", exit_code=2)


CASES = {name[len("case_"):]: f for name, f in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(run_cases(__doc__, CASES))
