#!/usr/bin/env python3
"""Settings at their bounds: each combination is entered through the setup screen's
editor (hot keys, BACKSPACE or LEFT and DELETE, typed text, ENTER), checked in the
trace's `start` line, then run for many frames with strangers offered, automatic mode
and forced generation changes, and one return to the setup screen near the end. The run
must end normally (exit 0) with nothing on standard error: under the sanitizer build a
report would stop it. A short traced run then shows the scores wrapping as 32-bit
integers and every fitness being the weighted sum, truncated and held to 32 bits.

Usage: extreme_settings.py BINARY [--frames N] [--combos a,b] [--wrap-frames N]
                                  [--workdir DIR]
"""

import argparse
import json
import math
import os
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no compiled copies left in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from headless_support import CaseFailed, check, run_command  # noqa: E402

INT32_MIN, INT32_MAX = -(2**31), 2**31 - 1

# Rows of the setup screen: hot key and setting, top to bottom.
ROWS = [("P", "PopulationSize"), ("N", "NeighbourCount"), ("E", "EnergyFactor"),
        ("A", "SafetyFactor"), ("U", "SurvivorsPercent"), ("R", "MaxEnergyDose"),
        ("F", "MaxSafetyDose"), ("M", "MutationFactor")]

# Each combination: the text typed into each row and the value it must store. Texts
# beyond a bound check the clamping; every setting meets both of its bounds somewhere.
COMBOS = {
    "low": ["2", "1", "-100000", "-100000", "0", "-100000", "-100000", "0"],
    "high": ["35", "10", "100000", "100000", "1", "100000", "100000", "1"],
    "mixed": ["99", "10.9", "-1000000", "999999999", "5", "1000000", "-9999999", "-."],
    "crossed": ["1", "0", "100000.", "-100000.0", "-0.5", "-100000", "100000", "2"],
    # A crowd with room for strangers, so that they die and automatic mode changes
    # generations at these doses too.
    "hunted-high": ["20", "2", "100000", "100000", "1", "100000", "100000", "1"],
    "hunted-low": ["20", "2", "-100000", "-100000", "0", "-100000", "-100000", "0"],
}
STORED = {
    "low": [2, 1, -100000.0, -100000.0, 0.0, -100000.0, -100000.0, 0.0],
    "high": [35, 10, 100000.0, 100000.0, 1.0, 100000.0, 100000.0, 1.0],
    "mixed": [35, 10, -100000.0, 100000.0, 1.0, 100000.0, -100000.0, 0.0],
    "crossed": [2, 1, 100000.0, -100000.0, 0.0, -100000.0, 100000.0, 1.0],
    "hunted-high": [20, 2, 100000.0, 100000.0, 1.0, 100000.0, 100000.0, 1.0],
    "hunted-low": [20, 2, -100000.0, -100000.0, 0.0, -100000.0, -100000.0, 0.0],
}
# Combinations with room for strangers: in a few thousand frames some must die.
HUNTED = {"hunted-high", "hunted-low"}
FIXED = {"FieldWidth": 480, "FieldHeight": 350, "DriftAcceleration": 0.01,
         "ContactRangeSq": 200, "StrangerIdleDose": 0.0, "StrangerContactDose": -40.0}

B_EVERY = 5000  # frames between forced generation changes

SANITIZERS = {"ASAN_OPTIONS": "abort_on_error=1:detect_leaks=1",
              "UBSAN_OPTIONS": "halt_on_error=1:print_stacktrace=1"}


def setup_lines(texts):
    """The editor keystrokes that enter `texts` row by row. Rows alternate between
    clearing with BACKSPACE and walking LEFT to the start and clearing with DELETE; a
    value text is at most 11 characters, so 12 of either clears any of them."""
    lines = []
    for index, ((hot_key, _), text) in enumerate(zip(ROWS, texts)):
        lines.append(f"key {hot_key.lower() if index % 3 == 0 else hot_key}")
        if index % 2 == 0:
            lines += ["key BACKSPACE"] * 12
        else:
            lines += ["key LEFT"] * 12 + ["key DELETE"] * 12
        lines += [f"type {text}", "key ENTER"]
    return lines


def run_lines(frames):
    """After the start: automatic mode, a stranger offered every 7th frame, B every 5000th,
    and a return to the setup screen and a new start at nine tenths of the run."""
    events = {f: ["key SPACE"] for f in range(7, frames + 1, 7)}
    for f in range(B_EVERY, frames + 1, B_EVERY):
        events.setdefault(f, []).append("key B")
    back = max(frames * 9 // 10, 3)
    events.setdefault(back, []).extend(["key ESC", "setup", "key S"])
    lines = ["key S", "at 2", "key A"]
    for frame in sorted(events):
        lines += [f"at {frame}"] + events[frame]
    return lines


def run(binary, script_path, *args):
    return run_command([binary, "--script", script_path, *args],
                       env=dict(os.environ, **SANITIZERS))


def check_start(name, binary, script_path):
    code, out, err = run(binary, script_path, "--frames", "1", "--trace", "-")
    check(code == 0 and err == "", f"{name}: start run exit {code}: {err}")
    start = json.loads(out.splitlines()[0])
    check(start["type"] == "start", f"{name}: the trace does not begin with a start line")
    settings = start["settings"]
    for (_, setting), want in zip(ROWS, STORED[name]):
        got = settings[setting]
        check(got == want,
              f"{name}: {setting} stored as {got!r}, expected {want!r}")
    for setting, want in FIXED.items():
        check(settings[setting] == want, f"{name}: fixed {setting} is {settings[setting]}")
    check(start["pop"] == STORED[name][0], f"{name}: population {start['pop']}")


def check_long_run(name, binary, script_path, frames, workdir):
    csv = os.path.join(workdir, f"{name}.csv")
    began = time.monotonic()
    code, _, err = run(binary, script_path, "--frames", str(frames), "--generations", csv)
    seconds = time.monotonic() - began
    check(code == 0, f"{name}: exit code {code}; stderr: {err[-3000:]}")
    check(err == "", f"{name}: said on standard error: {err[-3000:]}")
    with open(csv, encoding="ascii") as f:
        rows = [row.split(",") for row in f.read().splitlines()[1:]]
    runs = {row[0] for row in rows}
    changes = sum(row[2] != "0" for row in rows)
    check(runs == {"1", "2"}, f"{name}: expected two populations, got runs {sorted(runs)}")
    # Every B makes one change; automatic mode adds one for each stranger that dies.
    forced = frames // B_EVERY
    check(changes >= forced, f"{name}: {changes} generation changes for {forced} B keys")
    if name in HUNTED and frames >= 5000:
        check(changes > forced, f"{name}: no stranger died in {frames} frames")
    return seconds, changes, changes - forced


def saturated_fitness(energy, safety, settings):
    total = energy * settings["EnergyFactor"] + safety * settings["SafetyFactor"]
    if math.isnan(total):
        return 0
    return max(INT32_MIN, min(INT32_MAX, math.trunc(total)))


def check_wrapping(binary, workdir, frames):
    """The scores of natives that touch one another and pay for speed at the largest
    doses leave the 32-bit range within a few thousand frames; they must wrap."""
    script = os.path.join(workdir, "wrap.script")
    with open(script, "w", encoding="ascii") as f:
        f.write("\n".join(setup_lines(COMBOS["high"]) + ["key S"]) + "\n")
    env = dict(os.environ, **SANITIZERS)
    process = subprocess.Popen([binary, "--script", script, "--frames", str(frames),
                                "--trace", "-"], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=env, text=True)
    settings, before = None, None
    wraps = {"energy": 0, "safety": 0}
    for text in process.stdout:
        line = json.loads(text)
        if line["type"] == "start":
            settings = line["settings"]
            continue
        if line["type"] != "frame":
            continue
        for creature in line["creatures"]:
            for score in ("energy", "safety", "fitness"):
                check(INT32_MIN <= creature[score] <= INT32_MAX, f"{score} out of range")
            want = saturated_fitness(creature["energy"], creature["safety"], settings)
            check(creature["fitness"] == want,
                  f"frame {line['frame']}: fitness {creature['fitness']}, expected {want}")
        if before is not None and line["generation"] == before["generation"]:
            for old, new in zip(before["creatures"], line["creatures"]):
                if old["genes"] != new["genes"]:
                    continue  # another creature in this slot
                for score in wraps:
                    step = new[score] - old[score]
                    if abs(step) > 2**31:
                        wraps[score] += 1
                        # Taken modulo 2^32, the change is an ordinary frame's change.
                        check(abs((step + 2**31) % 2**32 - 2**31) < 2**30,
                              f"{score} jumped by {step}, which no wrap explains")
        before = line
    err = process.stderr.read()
    code = process.wait()
    check(code == 0 and err == "", f"wrap run: exit {code}: {err[-3000:]}")
    check(wraps["energy"] > 0, f"no native's Energy wrapped in {frames} frames")
    check(wraps["safety"] > 0, f"no native's Safety wrapped in {frames} frames")
    return wraps


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--frames", type=int, default=100_000)
    parser.add_argument("--combos", default=",".join(COMBOS))
    parser.add_argument("--wrap-frames", type=int, default=6000)
    parser.add_argument("--workdir")
    args = parser.parse_args()
    try:
        with tempfile.TemporaryDirectory(dir=args.workdir) as workdir:
            for name in args.combos.split(","):
                script = os.path.join(workdir, f"{name}.script")
                with open(script, "w", encoding="ascii") as f:
                    f.write("\n".join(setup_lines(COMBOS[name]) + run_lines(args.frames)) +
                            "\n")
                check_start(name, args.binary, script)
                seconds, changes, automatic = check_long_run(name, args.binary, script,
                                                             args.frames, workdir)
                print(f"extreme {name}: {args.frames} frames, {changes} generation changes "
                      f"({automatic} after a stranger's death), {seconds:.1f} s, exit 0, "
                      "no report")
            if args.wrap_frames > 0:
                wraps = check_wrapping(args.binary, workdir, args.wrap_frames)
                print(f"extreme wrap: in {args.wrap_frames} frames {wraps['energy']} Energy "
                      f"and {wraps['safety']} Safety wraps; every fitness held to 32 bits")
    except CaseFailed as failure:
        print(f"extreme settings: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
