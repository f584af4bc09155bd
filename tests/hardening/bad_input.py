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
    # Found before the run starts: nothing is written, the script's line is named.
    trace = fresh("trace.jsonl")
    os.makedirs(path("a-directory"), exist_ok=True)
    name = script_file(f"key S\nat 3\nscreenshot {path('a-directory')}\n")
    code, _, err = run("--script", name, "--trace", trace)
    line = failed_with(code, err, "a-directory", "Is a directory", exit_code=2)
    check(line.startswith("evofield-headless: script:3: "), f"the line is not named: {line}")
    check(not os.path.exists(trace), "a trace was written before the refusal")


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
    # A plot that cannot go where it is to go is refused before the run; a device that
    # fails only when written (a full disk) fails after the run, whose trace survives whole.
    os.makedirs(path("a-directory"), exist_ok=True)
    for target, cause in ((path("a-directory"), "Is a directory"),
                          (path("no-directory/plot.png"), "No such file or directory")):
        trace = fresh("trace.jsonl")
        code, _, err = run("--plot", target, "--frames", "50", "--trace", trace)
        failed_with(code, err, "plot", cause, exit_code=2)
        check(not os.path.exists(trace), "a trace was written before the refusal")
    if os.path.exists("/dev/full"):
        trace = fresh("trace.jsonl")
        code, _, err = run("--plot", "/dev/full", "--frames", "50", "--trace", trace)
        failed_with(code, err, "plot", "No space left", exit_code=1)
        lines = read_trace(trace)
        check(support.without_digest(lines[-1]) ==
              {"type": "end", "frame": 50, "reason": "frames"}, "end line")


def case_screenshot_dir_on_a_device():
    code, _, err = run("--screenshot-dir", "/dev/null", "--screenshot-frames", "1")
    failed_with(code, err, "/dev/null", exit_code=2)


def fed_endlessly(line, limit):
    """Runs the runner on a script of `line` repeated for ever (what `yes` gives), under
    `limit`; returns (exit code, stdout, stderr)."""
    source = subprocess.Popen(
        [sys.executable, "-c", "import sys\nwhile True: sys.stdout.buffer.write(%r * 4096)" % line],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        return run_command([support.BINARY, "--script", "-"], stdin=source.stdout,
                           preexec_fn=limit, timeout=300)
    finally:
        source.kill()
        source.wait()
        source.stdout.close()


def memory_limit(size):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (size, size))
    return limit


def runs_under(limit):
    """A sanitizer build cannot start in a small address space: such cases are skipped."""
    code, _, _ = run("--frames", "1", preexec_fn=limit)
    return code == 0


def case_endless_scripts():
    # Read line by line and refused at the first bad line: neither an endless stream of
    # bad lines nor a file of zeros without a line end is read to its end, and memory
    # stays small (a limit of 512 MiB when the build can run in one).
    limit = memory_limit(512 << 20)
    if not runs_under(limit):
        print("skipped the memory limit: the build does not start under it")
        limit = None
    for line, expected in ((b"y\n", "script:1: unknown event 'y'"),
                           (b"key S\nwhat\n", "script:2: unknown event 'what'")):
        code, _, err = fed_endlessly(line, limit)
        check(code == 2 and one_line(err) == expected, f"exit {code}: {err}")
    code, _, err = run("--script", "/dev/zero", preexec_fn=limit)
    check(code == 2 and one_line(err) == "script:1: line longer than 1048576 bytes",
          f"/dev/zero: exit {code}: {err}")


def case_script_that_outgrows_memory():
    # Endless valid lines fill any memory; running out is one line and exit 1, not an abort.
    limit = memory_limit(256 << 20)
    if not runs_under(limit):
        print("skipped: the build does not start under a memory limit")
        return
    code, _, err = fed_endlessly(b"key S\n", limit)
    check(code == 1 and one_line(err) == "evofield-headless: out of memory",
          f"exit {code}: {err}")


def write_text(name, text):
    with open(name, "w") as f:
        f.write(text)
    return name


def case_two_files_that_are_the_same():
    # Any two of the runner's files: refused before anything is written, one line, exit 2.
    os.makedirs(path("shots"), exist_ok=True)
    target = path("same.out")
    link = path("same.link")
    if not os.path.lexists(link):
        os.symlink(target, link)
    screenshot_of = lambda name: script_file(f"key S\nat 3\nscreenshot {name}\n", "shot.script")
    cases = [
        (["--trace", target, "--generations", target], "--trace and --generations"),
        (["--trace", target, "--plot", target], "--trace and --plot"),
        (["--generations", target, "--provenance", target], "--generations and --provenance"),
        (["--trace", target, "--record", target], "--trace and --record"),
        (["--generations", target, "--trace", link], "--trace and --generations"),
        (["--script", target, "--trace", target], "--script and --trace"),
        (["--script", screenshot_of(target), "--generations", target],
         "--generations and the screenshot of script:3"),
        (["--trace", path("shots/frame-000004.png"), "--screenshot-dir", path("shots"),
          "--screenshot-frames", "2,4"], "--trace and the screenshot of frame 4"),
        (["--script", script_file(f"screenshot {target}\nkey S\nat 2\nscreenshot {target}\n",
                                  "twice.script")],
         "the screenshot of script:1 and the screenshot of script:4"),
    ]
    for args, named in cases:
        write_text(target, "key S\n")
        code, _, err = run(*args, "--frames", "5")
        line = failed_with(code, err, named, "same file", exit_code=2)
        with open(target) as f:
            check(f.read() == "key S\n", f"{args}: the file was written: {line}")
    # Files not made yet are the same when their absolute paths are.
    new = fresh("new.jsonl")
    code, _, err = run("--trace", new, "--generations", path("shots/../new.jsonl"))
    failed_with(code, err, "--trace and --generations", exit_code=2)
    check(not os.path.exists(new), "the new file was made")
    # Standard output that is a file counts as that file.
    with open(target, "w") as out:
        code, _, err = run("--trace", "-", "--generations", target, stdout=out)
    failed_with(code, err, "--trace and --generations", exit_code=2)
    # Character devices and standard output may be named more than once.
    for args in (["--trace", "/dev/null", "--generations", "/dev/null", "--plot", "/dev/null"],
                 ["--trace", "-", "--generations", "-"]):
        code, _, err = run(*args, "--frames", "5", stdout=subprocess.DEVNULL)
        check(code == 0 and err == "", f"{args}: exit {code}: {err}")


def limited_to(size):
    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    return limit


def case_pictures_whole_or_as_they_were():
    # A picture that cannot be written whole leaves its path as it was, and no part of
    # itself beside it: a file-size limit far below a picture's size stands for a full disk.
    fresh("pictures")
    os.makedirs(path("pictures"))
    shot, plot = path("pictures/shot.png"), path("pictures/plot.png")
    for name in (shot, plot):
        write_text(name, "old")
    code, _, err = run("--script", script_file(f"key S\nat 3\nscreenshot {shot}\n"),
                       preexec_fn=limited_to(200))
    failed_with(code, err, "screenshot", "shot.png", "File too large", exit_code=1)
    code, _, err = run("--plot", plot, "--frames", "20", preexec_fn=limited_to(200))
    failed_with(code, err, "plot", "plot.png", "File too large", exit_code=1)
    for name in (shot, plot):
        with open(name) as f:
            check(f.read() == "old", f"{name} was changed")
    check(sorted(os.listdir(path("pictures"))) == ["plot.png", "shot.png"],
          f"parts left behind: {os.listdir(path('pictures'))}")
    # Written whole, through a link that stays a link.
    link = path("pictures/link.png")
    os.symlink("shot.png", link)
    code, _, err = run("--script", script_file(f"key S\nat 3\nscreenshot {link}\n"))
    check(code == 0, f"exit {code}: {err}")
    check(os.path.islink(link), "the link was replaced")
    with open(shot, "rb") as f:
        check(f.read(8) == b"\x89PNG\r\n\x1a\n", "no picture through the link")


def case_paths_escaped_in_messages():
    # A name with terminal controls in it is shown escaped, in every kind of message.
    odd = "odd\x1b[31m\x07name"
    shown = "odd\\x1B[31m\\x07name"
    os.makedirs(path(odd), exist_ok=True)
    cases = [
        (["--trace", path(odd + "/no/such/t.jsonl")], 2, None),
        (["--script", path(odd + "/no-such.script")], 2, None),
        (["--plot", path(odd + "/no/such/p.png")], 2, None),
        (["--screenshot-dir", path(odd + "/a-file"), "--screenshot-frames", "1"], 2,
         lambda: write_text(path(odd + "/a-file"), "x")),
        (["--script", script_file(f"key S\nat 3\nscreenshot {path(odd + '/s.png')}\n")], 1,
         None),
    ]
    for args, exit_code, prepare in cases:
        if prepare:
            prepare()
        limit = limited_to(200) if exit_code == 1 else None
        code, _, err = run(*args, preexec_fn=limit)
        line = failed_with(code, err, exit_code=exit_code)
        check("\x1b" not in line and "\x07" not in line, f"{args}: raw controls in {line!r}")
        check(shown in line, f"{args}: {line!r} does not show the name")


CASES = {name[len("case_"):]: f for name, f in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(run_cases(__doc__, CASES))
