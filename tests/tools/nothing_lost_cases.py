"""What evofield-headless (and evofield-sweep beside it) must never lose: the runner's files
are checked before any is touched, so a refused run leaves every file byte for byte as it
was; a whole file is written whole through a link or into a device, never over them; a
session that cannot be delivered ends; sessions with CR line ends or a byte order mark
replay; and a signal after the run's end keeps the run's exit code.

Usage: nothing_lost_cases.py BINARY CASE WORKDIR   (CASE "list" prints the case names)
"""

import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no compiled copies left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import headless_support as support  # noqa: E402
from headless_support import (check, one_line, path, read_trace, run_command,  # noqa: E402
                              run_cases, script_file, without_digest)

PNG = b"\x89PNG\r\n\x1a\n"


def run(*args, **options):
    return run_command([support.BINARY, *args], timeout=120, **options)


def fresh(name):
    """An empty folder of the case's own."""
    folder = path(name)
    if os.path.lexists(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    return folder


def write(name, data):
    with open(name, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())
    return name


def read(name):
    with open(name, "rb") as f:
        return f.read()


def parts_left(folder):
    return [name for name in os.listdir(folder) if name.endswith(".part")]


def refused(code, err, *named):
    """Exit 2 before anything ran, one line that names each of `named`."""
    line = one_line(err)
    check(code == 2, f"exit code {code}, expected 2: {line}")
    for name in named:
        check(name in line, f"{name!r} is not named in {line!r}")
    return line


def record_session(name):
    """A short recorded session: S, a few frames, the end after frame 20."""
    code, _, err = run("--frames", "20", "--record", name)
    check(code == 0, f"record: {code} {err}")
    return name


def spinning_session(folder):
    """A header, one checkpoint and an end call no program ever reaches: 5 lines."""
    lines = read(record_session(os.path.join(folder, "short.ses"))).decode().splitlines()
    end_checkpoint = [line for line in lines if line.startswith("c e ")][0]
    text = "\n".join(lines[:4] + [end_checkpoint, "end call 999999999999999"]) + "\n"
    return write(os.path.join(folder, "spin.ses"), text)


# --- the runner's files, checked before any is touched ----------------------------------


def case_temporary_name_never_destroys_another_output():
    # Whole files go through a temporary name of this process's own, never a name the run
    # was given for another of its outputs.
    folder = fresh("temporary")
    trace, provenance = os.path.join(folder, "p.json.part"), os.path.join(folder, "p.json")
    code, _, err = run("--frames", "30", "--trace", trace, "--provenance", provenance)
    check(code == 0 and err == "", f"exit {code}: {err}")
    check(os.path.exists(trace), f"the trace is gone: {os.listdir(folder)}")
    lines = read_trace(trace)
    check(lines and without_digest(lines[-1]) == {"type": "end", "frame": 30, "reason": "frames"},
          f"the trace lost its end: {lines[-1:] if lines else 'empty'}")
    check(json.loads(read(provenance))["frames_drawn"] == 30, "the provenance")
    check(sorted(os.listdir(folder)) == ["p.json", "p.json.part"], os.listdir(folder))


def case_same_file_through_dangling_links_and_bind_mounts():
    folder = fresh("same")
    real = os.path.join(folder, "real.csv")
    link = os.path.join(folder, "link.jsonl")
    os.symlink("real.csv", link)  # names a file not made yet
    code, _, err = run("--frames", "5", "--trace", link, "--generations", real)
    refused(code, err, "--trace and --generations", "same file")
    check(not os.path.lexists(real), "the file the link names was made")
    # A link whose link dangles, through a folder named two ways.
    os.symlink("link.jsonl", os.path.join(folder, "link2"))
    code, _, err = run("--frames", "5", "--plot", os.path.join(folder, "link2"),
                       "--provenance", os.path.join(folder, "..", "same", "real.csv"))
    refused(code, err, "--plot and --provenance", "same file")
    # One folder seen in two places: new files in it are one file by either name.
    if os.geteuid() != 0 or not shutil.which("mount"):
        print("skipped: bind mounts need root")
        return
    seen = fresh("seen-twice")
    os.makedirs(os.path.join(folder, "inside"))
    done = subprocess.run(["mount", "--bind", os.path.join(folder, "inside"), seen],
                          stderr=subprocess.PIPE)
    if done.returncode != 0:
        print(f"skipped: no bind mount here: {done.stderr.decode().strip()}")
        return
    try:
        code, _, err = run("--frames", "5", "--trace", os.path.join(folder, "inside", "new.jsonl"),
                           "--generations", os.path.join(seen, "new.jsonl"))
        refused(code, err, "--trace and --generations", "same file")
        check(os.listdir(seen) == [], f"a file was made: {os.listdir(seen)}")
    finally:
        subprocess.run(["umount", seen])


def case_refused_run_leaves_every_file_as_it_was():
    folder = fresh("refused")
    old = os.path.join(folder, "old.jsonl")
    code, _, err = run("--frames", "200", "--trace", old)
    check(code == 0, f"the first run: {code} {err}")
    before = read(old)
    session = record_session(os.path.join(folder, "s.ses"))
    missing = os.path.join(folder, "nodir")
    cases = [
        (["--trace", old, "--generations", os.path.join(missing, "g.csv")], "--generations"),
        (["--trace", old, "--record", os.path.join(missing, "x.ses")], "--record"),
        (["--trace", old, "--lineage", os.path.join(missing, "l.csv")], "--lineage"),
        (["--trace", old, "--newick", os.path.join(missing, "t.nwk")], "--newick"),
        (["--generations", old, "--trace", os.path.join(folder, "new.jsonl"),
          "--plot", os.path.join(missing, "p.svg")], "--plot"),
        (["--replay", session, "--trace", old, "--to-script", os.path.join(missing, "x.script")],
         "--to-script"),
    ]
    # A name the checks pass that the system still refuses at the open.
    if os.path.isdir("/proc/self"):
        cases.append((["--trace", old, "--record", "/proc/x.ses"], "x.ses"))
    for args, named in cases:
        code, _, err = run(*args)
        check(read(old) == before, f"{args}: old.jsonl went from {len(before)} to "
                                   f"{len(read(old))} bytes: {err}")
        check(sorted(os.listdir(folder)) == ["old.jsonl", "s.ses"],
              f"{args}: files made: {os.listdir(folder)}")
        refused(code, err, named)


# --- one writer of whole files: devices in place, links followed -------------------------


def device_and_link(folder, name):
    """A character device (as /dev/null) and a link to a file not made yet, in `folder`."""
    device = os.path.join(folder, name + ".device")
    os.mknod(device, stat.S_IFCHR | 0o666, os.makedev(1, 3))
    link = os.path.join(folder, name + ".link")
    os.symlink(name + ".target", link)
    return device, link, os.path.join(folder, name + ".target")


def whole(kind, data):
    if kind == "png":
        return data.startswith(PNG) and data.endswith(b"IEND\xaeB`\x82")
    if kind == "svg":
        return data.startswith(b"<?xml") and data.rstrip().endswith(b"</svg>")
    if kind == "json":
        return bool(json.loads(data))
    if kind == "csv":
        return data.startswith(b"run,") and data.endswith(b"\n")
    if kind == "lineage":
        return data.startswith(b"id,ancestor_list,") and data.endswith(b"\n")
    if kind == "newick":
        return data.startswith(b"(") and data.endswith(b";\n")
    raise AssertionError(kind)


def case_whole_files_into_devices_and_through_links():
    if os.geteuid() != 0:
        print("skipped: a device is made with mknod, which needs root")
        return
    folder = fresh("kinds")
    outputs = [("--provenance", "json"), ("--plot", "png"), ("--generations", "csv"),
               ("--lineage", "lineage"), ("--newick", "newick"), ("screenshot", "png")]
    for option, kind in outputs:
        device, link, target = device_and_link(folder, option.strip("-"))
        for name in (device, link):
            if option == "screenshot":
                args = ["--script", script_file(f"key S\nat 3\nscreenshot {name}\n")]
            else:
                args = [option, name]
            code, _, err = run("--frames", "40", *args)
            check(code == 0 and err == "", f"{option} {name}: exit {code}: {err}")
        check(stat.S_ISCHR(os.lstat(device).st_mode), f"{option}: the device was replaced")
        check(os.path.islink(link), f"{option}: the link was replaced")
        check(whole(kind, read(target)), f"{option}: the file the link names is not whole")
    check(parts_left(folder) == [], f"parts left: {parts_left(folder)}")


def sweep_binary():
    here = os.path.dirname(os.path.abspath(support.BINARY))
    for name in ("evofield-sweep", os.path.join("sweep", "evofield-sweep")):
        if os.path.isfile(os.path.join(here, name)):
            return os.path.join(here, name)
    return None


def case_sweep_tables_into_devices_and_through_links():
    sweep = sweep_binary()
    if os.geteuid() != 0 or sweep is None:
        print("skipped: needs root (mknod) and evofield-sweep beside the runner")
        return
    folder = fresh("sweep")
    experiment = write(os.path.join(folder, "e.toml"), "frames = 30\nseeds = [1, 2]\n")
    out = os.path.join(folder, "out")
    code, _, err = run_command([sweep, "run", experiment, "--out", out, "--jobs", "2"],
                               timeout=300)
    check(code == 0, f"sweep: exit {code}: {err}")
    # The tables it gathers go into a device and through a link.
    device = os.path.join(out, "generations.csv")
    for name in ("generations.csv", "summary.csv"):
        if os.path.lexists(os.path.join(out, name)):
            os.remove(os.path.join(out, name))
    os.mknod(device, stat.S_IFCHR | 0o666, os.makedev(1, 3))
    os.symlink(os.path.join(folder, "summary.target"), os.path.join(out, "summary.csv"))
    code, _, err = run_command([sweep, "collect", experiment, "--out", out], timeout=300)
    check(code == 0, f"collect: exit {code}: {err}")
    check(stat.S_ISCHR(os.lstat(device).st_mode), "the device was replaced")
    check(os.path.islink(os.path.join(out, "summary.csv")), "the link was replaced")
    check(read(os.path.join(folder, "summary.target")).endswith(b"\n"), "the summary")
    for root, _, names in os.walk(folder):
        check(not [n for n in names if n.endswith(".part")], f"parts left in {root}: {names}")


# --- sessions ------------------------------------------------------------------------------


def case_session_that_cannot_be_delivered_ends():
    folder = fresh("spin")
    session = spinning_session(folder)
    trace = os.path.join(folder, "spin.jsonl")
    code, _, err = run("--replay", session, "--trace", trace)
    line = one_line(err)
    check(code == 4, f"exit code {code}: {line}")
    check(line.startswith("session:6: input call 999999999999999 cannot be delivered"), line)
    check(all(entry["type"] != "end" for entry in read_trace(trace)), "the trace has an end")
    # The same beyond a key that never comes: its line is the one named.
    lines = read(session).decode().splitlines()
    write(session, "\n".join(lines[:4] + ["k 999999999999 83 0"] + lines[4:-1] +
                             ["end call 1000000000000"]) + "\n")
    code, _, err = run("--replay", session)
    check(code == 4 and one_line(err).startswith("session:5: input call 999999999999 "), err)


def case_sessions_with_cr_line_ends_or_a_byte_order_mark_replay():
    folder = fresh("crlf")
    session = record_session(os.path.join(folder, "lf.ses"))
    code, _, err = run("--replay", session, "--trace", os.path.join(folder, "lf.jsonl"))
    check(code == 0, f"the session as recorded: {code} {err}")
    text = read(session)
    for name, data in (("crlf.ses", text.replace(b"\n", b"\r\n")),
                       ("bom.ses", b"\xef\xbb\xbf" + text),
                       ("both.ses", b"\xef\xbb\xbf" + text.replace(b"\n", b"\r\n"))):
        trace = os.path.join(folder, name + ".jsonl")
        code, _, err = run("--replay", write(os.path.join(folder, name), data), "--trace", trace)
        check(code == 0 and err == "", f"{name}: exit {code}: {err}")
        check(read(trace) == read(os.path.join(folder, "lf.jsonl")), f"{name}: another trace")


# --- signals at the run's edges ------------------------------------------------------------


def opening_a_fifo(pid):
    """Whether the process waits in the open of a FIFO for its reader (Linux's /proc)."""
    try:
        with open(f"/proc/{pid}/wchan") as f:
            return f.read().strip() == "wait_for_partner"
    except OSError:
        return False


def signal_taken(pid, number):
    """Until the signal sent to `pid` is no longer pending: a second one of the same number
    sent before would merge with it."""
    mask = 1 << (number - 1)
    while True:
        with open(f"/proc/{pid}/status") as f:
            pending = [int(line.split()[1], 16) for line in f
                       if line.startswith(("SigPnd:", "ShdPnd:"))]
        if not any(p & mask for p in pending):
            return
        time.sleep(0.01)


def blocked_on_a_pipe(folder, *extra):
    """A run whose plot goes into a FIFO that nobody reads yet: once its trace has ended,
    the runner waits in the FIFO's open until the test reads it."""
    fifo = os.path.join(folder, "plot.svg")
    os.mkfifo(fifo)
    trace = os.path.join(folder, "t.jsonl")
    runner = subprocess.Popen([support.BINARY, "--frames", "30", "--trace", trace, "--plot", fifo,
                               *extra], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    while runner.poll() is None and not opening_a_fifo(runner.pid):
        time.sleep(0.01)
    if runner.poll() is not None:
        check(False, f"the runner ended: {runner.stderr.read().decode()}")
    return runner, fifo, trace


def case_signal_after_the_end_keeps_the_run_exit_code():
    if not os.path.exists(f"/proc/{os.getpid()}/wchan"):
        print("skipped: no /proc to see the runner wait in a FIFO's open")
        return
    folder = fresh("after")
    provenance = os.path.join(folder, "run.json")
    runner, fifo, trace = blocked_on_a_pipe(folder, "--provenance", provenance)
    runner.send_signal(signal.SIGTERM)
    with open(fifo, "rb") as reader:  # the plot goes on into the FIFO, in place
        reader.read()
    err = runner.stderr.read().decode()
    code = runner.wait(timeout=60)
    line = one_line(err)
    check(code == 0, f"exit code {code}, the run's own is 0: {line}")
    check("interrupted by SIGTERM after the run had ended" in line and "provenance" in line, line)
    check(not os.path.exists(provenance), "the provenance was written after the signal")
    check(without_digest(read_trace(trace)[-1]) == {"type": "end", "frame": 30,
                                                    "reason": "frames"}, "the end line")
    # A second signal during the final writes ends the process at once, with the run's code.
    folder = fresh("after-twice")
    runner, fifo, trace = blocked_on_a_pipe(folder)
    runner.send_signal(signal.SIGTERM)
    signal_taken(runner.pid, signal.SIGTERM)
    runner.send_signal(signal.SIGTERM)
    code = runner.wait(timeout=60)
    err = runner.stderr.read().decode()
    check(code == 0, f"exit code {code} after the end line, the run's own is 0: {err}")
    check(read_trace(trace)[-1]["type"] == "end", "the end line")
    check(parts_left(folder) == [], f"parts left: {parts_left(folder)}")


CASES = {name[len("case_"):]: f for name, f in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(run_cases(__doc__, CASES))
