#!/usr/bin/env python3
"""Signals sent to evofield-headless in the middle of a run: every output keeps the whole
lines written so far, pictures are whole or absent, one line says what happened, and the
exit code is 128 + the signal's number; a second signal ends the runner at once.

Usage: interruption_cases.py BINARY CASE WORKDIR   (CASE "list" prints the case names)
"""

import os
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no compiled copies left in the source tree
import headless_support as support  # noqa: E402
from headless_support import check, one_line, path, read_trace, run_cases  # noqa: E402

CAUGHT = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT)


def start(*args, **options):
    return subprocess.Popen([support.BINARY, *args], stderr=subprocess.PIPE, **options)


def wait_until(condition, what, process):
    """Polls until the condition holds; the runner must still be running then."""
    deadline = time.monotonic() + 120
    while not condition():
        check(process.poll() is None, f"the runner ended before {what}")
        check(time.monotonic() < deadline, f"no {what} after two minutes")
        time.sleep(0.01)


def catches_signals(pid):
    """The runner has installed its handlers (its caught-signal mask holds SIGINT)."""
    return int(status_field(pid, "SigCgt"), 16) >> (signal.SIGINT - 1) & 1 == 1


def status_field(pid, field):
    with open(f"/proc/{pid}/status") as f:
        return next(line for line in f if line.startswith(field + ":")).split()[1]


def waits_in_the_kernel(pid):
    """The runner sleeps in a system call (a read or a write that cannot go on)."""
    return status_field(pid, "State") == "S"


def delivered(pid, sig):
    """The signal is no longer pending: its handler has run."""
    pending = int(status_field(pid, "SigPnd"), 16) | int(status_field(pid, "ShdPnd"), 16)
    return pending >> (sig - 1) & 1 == 0


def size_of(name):
    return os.path.getsize(name) if os.path.exists(name) else 0


def whole_png(name):
    with open(name, "rb") as f:
        data = f.read()
    return data.startswith(b"\x89PNG\r\n\x1a\n") and data.endswith(b"IEND\xaeB`\x82")


def finish(process):
    _, err = process.communicate(timeout=120)
    return process.returncode, err.decode(errors="replace")


# --- cases ------------------------------------------------------------------------------


def case_signal_in_the_middle_of_a_traced_run():
    for sig in CAUGHT:
        work = path(sig.name)
        os.makedirs(work, exist_ok=True)
        trace, table = os.path.join(work, "trace.jsonl"), os.path.join(work, "gen.csv")
        plot, shots = os.path.join(work, "plot.png"), os.path.join(work, "shots")
        provenance = os.path.join(work, "run.json")
        movie = os.path.join(work, "movie.gif")
        for name in (trace, table, plot, provenance, movie):
            if os.path.exists(name):
                os.remove(name)
        # A new generation every frame, so the table grows with the trace.
        script = os.path.join(work, "generations.script")
        with open(script, "w") as f:
            f.write("key S\nat 1\n" + "key B\n" * 100_000)
        process = start("--script", script, "--frames", "0", "--trace", trace,
                        "--generations", table, "--plot", plot, "--provenance", provenance,
                        "--movie", movie, "--movie-every", "3", "--screenshot-dir", shots,
                        "--screenshot-frames", ",".join(str(n) for n in range(1, 5000, 7)))
        # Well past the 64 KiB a buffer holds, so lost buffered lines would show.
        wait_until(lambda: size_of(table) > 150_000, "a table of 150 kB", process)
        process.send_signal(sig)
        code, err = finish(process)
        check(code == 128 + sig, f"{sig.name}: exit code {code}, stderr {err!r}")
        line = one_line(err)
        check(line.startswith(f"evofield-headless: interrupted by {sig.name} after frame "),
              f"{sig.name}: message {line!r}")
        lines = read_trace(trace)  # every line whole and valid JSON
        check(lines[0]["type"] == "start", "the trace lost its start line")
        frames = [entry["frame"] for entry in lines[1:]]
        check(all(entry["type"] == "frame" for entry in lines[1:]),
              f"{sig.name}: a cut trace holds only frames after its start (no end line)")
        check(frames == list(range(1, len(frames) + 1)), f"{sig.name}: frames with a gap")
        check(f"after frame {frames[-1]}" in line, f"{sig.name}: {line!r} names no last frame")
        with open(table, "rb") as f:
            rows = f.read()
        check(rows.endswith(b"\n"), f"{sig.name}: the table ends inside a line")
        rows = rows.decode().splitlines()
        width = len(rows[0].split(","))
        check(all(len(r.split(",")) == width for r in rows), f"{sig.name}: table rows")
        generations = [int(r.split(",")[2]) for r in rows[1:]]
        check(generations == list(range(len(generations))), f"{sig.name}: rows with a gap")
        check(len(generations) >= frames[-1] - 1, f"{sig.name}: rows lost")
        check(not os.path.exists(plot), f"{sig.name}: a plot of a cut run was drawn")
        check(not os.path.exists(movie), f"{sig.name}: a movie of a cut run was written")
        left = [name for name in os.listdir(work) if name.endswith(".part")]
        check(not left, f"{sig.name}: a temporary file was left: {left}")
        check(not os.path.exists(provenance), f"{sig.name}: a cut run looks complete")
        pictures = os.listdir(shots)
        check(all(name.startswith("frame-") for name in pictures),
              f"{sig.name}: a temporary picture was left: {pictures}")
        check(all(whole_png(os.path.join(shots, name)) for name in pictures),
              f"{sig.name}: a picture is not whole")
        check(len(pictures) >= frames[-1] // 7, f"{sig.name}: pictures missing")


def case_second_signal_ends_at_once():
    # The trace goes into a pipe that nobody reads: the runner waits in a write and never
    # reaches the next frame, so only the second signal can end it.
    process = start("--frames", "0", "--trace", "-", stdout=subprocess.PIPE)
    wait_until(lambda: catches_signals(process.pid) and waits_in_the_kernel(process.pid),
               "a write that waits", process)
    process.send_signal(signal.SIGTERM)
    wait_until(lambda: delivered(process.pid, signal.SIGTERM), "the first signal taken", process)
    process.send_signal(signal.SIGTERM)
    code = process.wait(timeout=120)
    err = process.stderr.read().decode(errors="replace")
    process.stdout.close()
    check(code == 128 + signal.SIGTERM, f"exit code {code}")
    check("interrupted again; stopped at once" in one_line(err), f"message {err!r}")


def case_signal_while_the_script_is_read():
    # A script fed by a pipe that stays open: the runner waits for its end.
    if os.path.exists(path("trace.jsonl")):
        os.remove(path("trace.jsonl"))
    process = start("--script", "-", "--trace", path("trace.jsonl"), stdin=subprocess.PIPE)
    process.stdin.write(b"key S\n")
    process.stdin.flush()
    wait_until(lambda: catches_signals(process.pid) and waits_in_the_kernel(process.pid),
               "a read that waits", process)
    process.send_signal(signal.SIGINT)
    code, err = finish(process)
    check(code == 130, f"exit code {code}, stderr {err!r}")
    check("interrupted by SIGINT before the run began" in one_line(err), f"message {err!r}")
    check(not os.path.exists(path("trace.jsonl")), "nothing is written before the run")


CASES = {name[len("case_"):]: f for name, f in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(run_cases(__doc__, CASES))
