"""Sessions of evofield-headless, end to end: recorded with --record, replayed with
--replay (every output as the recorded run wrote it, checkpoints checked), resumed with a
further --script, corrupted, cut short, and two traces compared with --compare.

Usage: session_cases.py BINARY CASE WORKDIR, or session_cases.py BINARY list
"""

import filecmp
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from headless_support import (check, one_line, path, read_trace, run_command,  # noqa: E402
                              run_cases, script_file, without_digest)
import headless_support as support  # noqa: E402

# Settings edited by keys and by the pointer, a run with strangers, B and auto mode, ESC
# and a second run that goes past two frame checkpoints.
SCRIPT = """key P
key BACKSPACE
key BACKSPACE
type 14
key ENTER
click 560 210
key BACKSPACE
key BACKSPACE
key BACKSPACE
key BACKSPACE
key BACKSPACE
type 0.5
key ENTER
key S
at 20
key SPACE
key SPACE
at 40
key B
at 60
key ESC
setup
key N
key BACKSPACE
type 3
key ENTER
key S
at 300
key A
at 1500
key SPACE
"""
FRAMES = "2300"


def headless(*args, expect=0):
    code, out, err = run_command([support.BINARY, *args], timeout=300)
    check(code == expect, f"{' '.join(args)}: exit code {code}, expected {expect}; {err}")
    return out, err


def outputs(name):
    """The runner's outputs into files named after `name`."""
    return ["--trace", path(name + ".jsonl"), "--generations", path(name + ".csv"),
            "--plot", path(name + ".png"), "--screenshot-dir", path(name + "-shots"),
            "--screenshot-frames", "1,59,1000,2300"]


def same_outputs(a, b):
    """Every output of run `a` as run `b` wrote it, the trace's end reason aside."""
    ta, tb = read_trace(path(a + ".jsonl")), read_trace(path(b + ".jsonl"))
    check(ta[:-1] == tb[:-1], f"traces {a} and {b} differ before their end lines")
    check(ta[-1]["digest"] == tb[-1]["digest"] and ta[-1]["frame"] == tb[-1]["frame"],
          f"end lines {ta[-1]} and {tb[-1]}")
    for ext in (".csv", ".png"):
        check(filecmp.cmp(path(a + ext), path(b + ext), shallow=False), f"{a}{ext} differs")
    shots = sorted(os.listdir(path(a + "-shots")))
    check(len(shots) == 4 and shots == sorted(os.listdir(path(b + "-shots"))), f"shots {shots}")
    for shot in shots:
        check(filecmp.cmp(path(f"{a}-shots/{shot}"), path(f"{b}-shots/{shot}"), shallow=False),
              f"screenshot {shot} differs")


def record(script, name, *args):
    headless("--script", script_file(script, name + ".script"), "--record", path(name + ".ses"),
             *args)
    return path(name + ".ses")


# --- cases ------------------------------------------------------------------------------

def case_replay_gives_every_output_of_the_run():
    session = record(SCRIPT, "run", "--frames", FRAMES, *outputs("run"))
    with open(session) as f:
        text = f.read()
    check(text.startswith("evofield-session 1\n") and text.endswith("\n"), "header or end")
    check(len(re.findall(r"^c s ", text, re.M)) == 2, "a start checkpoint per run")
    check(re.findall(r"^c f (\d+) ", text, re.M) == ["1000", "2000"], "frame checkpoints")
    check(re.search(r"^c e 2300 .*\nend frame \d+\n\Z", text, re.M), "end checkpoint and line")
    check(len(text) < 4000, f"{len(text)} bytes for a short session")
    # No frame limit and no default script: the replay stops where the session does.
    headless("--replay", session, *outputs("replay"))
    same_outputs("run", "replay")
    check(read_trace(path("replay.jsonl"))[-1]["reason"] == "session", "end reason")
    headless("--replay", session, "--trace", path("again.jsonl"))
    check(filecmp.cmp(path("replay.jsonl"), path("again.jsonl"), shallow=False),
          "two replays differ")
    # A frame limit below the session's end still holds.
    headless("--replay", session, "--frames", "70", "--trace", path("short.jsonl"))
    end = without_digest(read_trace(path("short.jsonl"))[-1])
    check(end == {"type": "end", "frame": 70, "reason": "frames"}, f"short replay {end}")


def case_each_kind_of_end_replays():
    cases = [  # script, frame limit, the session's end, the frames drawn
        ("key S\nat 5\nkey ESC\nsetup\nkey ESC\n", "0", "quit", 5),
        ("key S\nat 5\nkey ESC\nsetup\nkey P\n", "0", "call", 5),
        ("key S\n", "12", "frame", 12),
        ("", "0", "call", 0),
        ("hold 560 100 L\nsetup\nkey S\n", "0", "call", 0),  # a stall: held while it waits
    ]
    for number, (script, frames, kind, drawn) in enumerate(cases):
        name = f"end{number}"
        code, _, _ = run_command([support.BINARY, "--script", script_file(script, name),
                                  "--frames", frames, "--record", path(name + ".ses"),
                                  "--trace", path(name + ".jsonl")], timeout=60)
        check(code in (0, 3), f"{name}: exit code {code}")
        with open(path(name + ".ses")) as f:
            last = f.read().splitlines()[-1]
        check(last.startswith(f"end {kind} "), f"{name}: {last}, expected end {kind}")
        headless("--replay", path(name + ".ses"), "--trace", path(name + "-r.jsonl"))
        lines = read_trace(path(name + "-r.jsonl"))
        end = without_digest(lines[-1])
        check(end == {"type": "end", "frame": drawn, "reason": "session"}, f"{name}: {end}")
        check(lines[-1]["digest"] == read_trace(path(name + ".jsonl"))[-1]["digest"],
              f"{name}: run digests differ")


def case_resumed_session_replays_as_the_uninterrupted_one():
    # Interrupted at a frame limit, at a setup screen and in the middle of typing.
    splits = [("at 1500\nkey SPACE\n", "1200"),
              ("key N\nkey BACKSPACE\ntype 3\nkey ENTER\nkey S\nat 300\nkey A\nat 1500\n"
               "key SPACE\n", None),
              ("type 3\nkey ENTER\nkey S\nat 300\nkey A\nat 1500\nkey SPACE\n", None)]
    whole = record(SCRIPT, "whole", "--frames", FRAMES)
    headless("--replay", whole, "--trace", path("whole.jsonl"))
    for number, (rest, limit) in enumerate(splits):
        first = SCRIPT[:SCRIPT.index(rest)] if limit is None else SCRIPT
        part = record(first, f"part{number}", "--frames", limit or "0")
        combined = path(f"combined{number}.ses")
        headless("--replay", part, "--script", script_file(rest, f"rest{number}.script"),
                 "--frames", FRAMES, "--record", combined)
        headless("--replay", combined, "--trace", path(f"combined{number}.jsonl"))
        out, _ = headless("--compare", path("whole.jsonl"), path(f"combined{number}.jsonl"))
        check(out == "the traces are identical\n", f"split {number}: {out}")
        with open(whole, "rb") as a, open(combined, "rb") as b:
            check(a.read() == b.read(), f"split {number}: the combined session differs")


def case_corrupted_session_is_caught_at_the_next_checkpoint():
    session = record(SCRIPT, "run", "--frames", FRAMES)
    with open(session) as f:
        lines = f.read().split("\n")
    # The A at frame 300 becomes a B: the run parts there, the checkpoint at 1000 sees it.
    a_key = next(i for i, line in enumerate(lines) if re.fullmatch(r"k \d+ 65 1", line))
    lines[a_key] = lines[a_key].replace(" 65 ", " 66 ")
    with open(path("bad.ses"), "w") as f:
        f.write("\n".join(lines))
    _, err = headless("--replay", path("bad.ses"), "--trace", path("bad.jsonl"), expect=4)
    line = one_line(err)
    checkpoint = next(i for i, text in enumerate(lines) if text.startswith("c f 1000 ")) + 1
    check(line.startswith(f"session:{checkpoint}: ") and "frame 1000" in line and
          "rng" in line and "slot" in line, f"message {line!r}")
    trace = read_trace(path("bad.jsonl"))
    check(trace[-1]["type"] == "frame" and trace[-1]["frame"] == 1000, "trace stops at 1000")


def case_bad_session_files():
    session = record("key S\nat 3\nkey ESC\nsetup\nkey ESC\n", "good")
    with open(session, "rb") as f:
        good = f.read()
    cases = [
        (b"", "not an evofield session"),
        (b"key S\n", "not an evofield session"),
        (good.replace(b"evofield-session 1", b"evofield-session 2"), "newer than"),
        (good[:len(good) // 2], "cut short"),
        (good[:-1], "cut short"),
        (good.rsplit(b"\nend ", 1)[0] + b"\n", "cut short"),
        (good.replace(b"\nseed 0\n", b"\nseed x\n"), "session:3: bad seed"),
        (good.replace(b"\nmouse 1\n", b"\nmouse 1\nwhat 3\n"), "session:5: unknown line"),
        (good + b"k 1 2 0\n", "nothing may follow"),
        (good.replace(b"\nc s 0 ", b"\nc s x "), "bad frame"),
    ]
    for number, (data, expected) in enumerate(cases):
        name = path(f"bad{number}.ses")
        with open(name, "wb") as f:
            f.write(data)
        _, err = headless("--replay", name, expect=2)
        line = one_line(err)
        check(expected in line and name in line, f"case {number}: {line!r}")
    _, err = headless("--replay", path("missing.ses"), expect=2)
    check("cannot read session" in one_line(err), err)
    _, err = headless("--replay", session, "--seed", "4", expect=2)
    check("holds its own seed" in one_line(err), err)


def case_to_script_does_what_the_session_did():
    cases = [  # a script, its frame limit, the frame limit the written script asks for
        (SCRIPT, FRAMES, FRAMES),
        (SCRIPT + "at 2400\nkey ESC\nsetup\nkey ESC\n", "0", "0"),
        ("key S\nat 10\nhold 600 40 L\nat 14\nhold 600 60 LR\nat 20\nrelease\nkey ESC\n"
         "setup\nclick 560 45\ntype 7\nkey ENTER\nkey S\n", "90", "90"),
    ]
    for number, (script, frames, limit) in enumerate(cases):
        session = record(script, f"s{number}", "--frames", frames)
        out = path(f"s{number}.out.script")
        _, err = headless("--replay", session, "--trace", path(f"s{number}.jsonl"),
                          "--to-script", out)
        check(f"run it with --frames {limit}" in one_line(err), err)
        with open(out) as f:
            text = f.read()
        check(f"# Run it with --frames {limit} " in text, text[:200])
        headless("--script", out, "--frames", limit, "--trace", path(f"s{number}.again.jsonl"))
        a = read_trace(path(f"s{number}.jsonl"))
        b = read_trace(path(f"s{number}.again.jsonl"))
        check(a[:-1] == b[:-1] and a[-1]["digest"] == b[-1]["digest"],
              f"case {number}: the written script's run differs")
        if number == 2:
            check("hold 600 40 L\n" in text and "release\n" in text and
                  "click 560 45 L\n" in text, text)
    _, err = headless("--to-script", path("x.script"), expect=2)
    check("--to-script needs --replay" in one_line(err), err)


def case_compare_names_frame_slot_and_field():
    script = script_file("key S\n")
    headless("--script", script, "--frames", "50", "--trace", path("a.jsonl"))
    headless("--script", script, "--frames", "50", "--trace", path("b.jsonl"))
    out, _ = headless("--compare", path("a.jsonl"), path("b.jsonl"))
    check(out == "the traces are identical\n", out)
    headless("--script", script, "--frames", "50", "--seed", "5", "--trace", path("c.jsonl"))
    out, _ = headless("--compare", path("a.jsonl"), path("c.jsonl"), expect=1)
    check(out.startswith("the traces part at the start of a run after frame 0 (line 1): "
                         "field rng: "), out)
    # One field of one creature changed by hand in frame 30.
    with open(path("a.jsonl")) as f:
        lines = f.read().split("\n")
    lines[30] = re.sub(r'"vx":([-0-9.e+]+)', lambda m: '"vx":' + repr(float(m.group(1)) + 1),
                       lines[30], count=1)
    with open(path("d.jsonl"), "w") as f:
        f.write("\n".join(lines))
    out, _ = headless("--compare", path("a.jsonl"), path("d.jsonl"), expect=1)
    check(out.startswith("the traces part at frame 30 (line 31): slot 1, field vx: "), out)
    with open(path("e.jsonl"), "w") as f:
        f.write("\n".join(lines[:20]) + "\n")
    out, _ = headless("--compare", path("a.jsonl"), path("e.jsonl"), expect=1)
    check(out.startswith("the traces part at B ends before line 21, frame 20 of A"), out)
    with open(path("f.jsonl"), "w") as f:
        f.write('{"type":"frame",\n')
    _, err = headless("--compare", path("a.jsonl"), path("f.jsonl"), expect=2)
    check("line 1 is not JSON" in one_line(err), err)
    _, err = headless("--compare", path("a.jsonl"), path("none.jsonl"), expect=2)
    check("cannot read" in one_line(err), err)


def case_compare_reads_zstd_thinned_traces_and_summarises():
    script = script_file("key S\nat 2\nkey A\nkey SPACE\n")
    for name, extra in (("full.jsonl", []), ("full.jsonl.zst", []),
                        ("thin.jsonl", ["--trace-every", "25"])):
        headless("--script", script, "--frames", "1500", "--trace", path(name), *extra)
    out, _ = headless("--compare", path("full.jsonl"), path("full.jsonl.zst"))
    check(out == "the traces are identical\n", f"zstd: {out}")
    out, _ = headless("--compare", path("full.jsonl.zst"), path("thin.jsonl"))
    check(out.startswith("the traces are identical; compared at the ") and
          " only in A, 0 only in B)" in out, f"thinned: {out}")
    # A thinned trace of another run still parts from it at the first frame both hold.
    headless("--script", script, "--frames", "1500", "--seed", "9", "--trace-every", "25",
             "--trace", path("other.jsonl"))
    out, _ = headless("--compare", path("full.jsonl"), path("other.jsonl"), expect=1)
    check(out.startswith("the traces part at the start of a run"), out)
    # One state reached, ended for two reasons: no difference.
    with open(path("full.jsonl"), encoding="ascii") as f:
        lines = f.read().splitlines()
    check('"reason":"frames"' in lines[-1], lines[-1])
    with open(path("session-end.jsonl"), "w", encoding="ascii") as f:
        f.write("\n".join(lines[:-1] + [lines[-1].replace('"frames"', '"session"')]) + "\n")
    out, _ = headless("--compare", path("full.jsonl"), path("session-end.jsonl"))
    check(out == "the traces are identical; same end state, ended by frames against session\n",
          out)
    # Settings fields named with their dot; --summary says how far two runs part.
    other = script_file("key M\n" + "key BACKSPACE\n" * 5 + "type 0.6\nkey ENTER\nkey S\nat 2\n"
                        "key A\nkey SPACE\n", "other.script")
    headless("--script", other, "--frames", "1500", "--trace", path("mutation.jsonl"))
    out, _ = headless("--compare", path("full.jsonl"), path("mutation.jsonl"), "--summary",
                      expect=1)
    said = out.splitlines()
    check(said[0].startswith("the traces part at the start of a run after frame 0 (line 1): "
                             "field settings.MutationFactor: 0.3 against 0.6"), said[0])
    check(said[1] == "first frame that differs: 1" and
          said[2] == "frames that differ: 1500 of 1500 compared", f"{said[1:3]}")
    largest = {line.split(":")[0]: line for line in said[3:]}
    check("largest difference of settings.MutationFactor" in largest and
          "largest difference of vx" in largest and "largest difference of genes[0]" in largest,
          f"{list(largest)}")
    check(re.match(r"largest difference of vx: [0-9.e+-]+ \(frame \d+, slot \d+: ",
                   largest["largest difference of vx"]) is not None, largest["largest difference of vx"])
    _, err = headless("--summary", expect=2)
    check("--summary needs --compare" in one_line(err), err)


CASES = {name[len("case_"):]: f for name, f in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(run_cases(__doc__, CASES))
