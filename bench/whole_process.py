#!/usr/bin/env python3
"""Whole-process times of evofield-headless, two builds side by side, runs interleaved.

    bench/whole_process.py BASE_RUNNER NEW_RUNNER [--rounds 9] [--frames 20000]

Each mode runs the largest population (35 creatures watching 10 neighbours): a frame
nobody captures (no outputs), traced (--trace /dev/null), drawn (a script whose pointer
moves every frame and which ends in a screenshot, so every frame is drawn), and the
start-up of a 1-frame run. A frame's time is the difference between a long and a short
run, divided by the frames between them, so start-up does not count in it. Medians of
the rounds; the builds alternate within each round.
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import time

SETTINGS = ["key P", "key BACKSPACE", "key BACKSPACE", "type 35", "key ENTER", "key N",
            "key BACKSPACE", "type 10", "key ENTER", "key S"]


def scripts(folder, frames):
    plain = os.path.join(folder, "largest.script")
    with open(plain, "w", encoding="ascii") as f:
        f.write("\n".join(SETTINGS) + "\n")
    drawn = os.path.join(folder, "drawn.script")
    with open(drawn, "w", encoding="ascii") as f:
        moves = ["hold 500 %d -" % (10 + i % 2) for i in range(frames + 10)]
        f.write("\n".join(SETTINGS + ["at 3"] + moves +
                          ["screenshot " + os.path.join(folder, "last.png")]) + "\n")
    return plain, drawn


def seconds(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("base")
    parser.add_argument("new")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--frames", type=int, default=20000)
    parser.add_argument("--runner-prefix", default="", help="e.g. 'node' for the Node.js runner")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        plain, drawn = scripts(folder, args.frames)
        short = 1000
        modes = {
            "uncaptured": (plain, []),
            "traced": (plain, ["--trace", os.devnull]),
            "drawn": (drawn, []),
        }
        results = {(b, m): [] for b in ("base", "new") for m in list(modes) + ["start-up"]}
        for _ in range(args.rounds):
            for build in ("base", "new"):
                runner = (args.runner_prefix.split() if args.runner_prefix else []) + \
                    [getattr(args, build)]
                for mode, (script, extra) in modes.items():
                    def run(n):
                        return seconds(runner + ["--script", script, "--frames", str(n)] + extra)
                    long_run, short_run = run(args.frames), run(short)
                    results[(build, mode)].append((long_run - short_run) / (args.frames - short))
                results[(build, "start-up")].append(seconds(runner + ["--frames", "1"]))
        print("%-11s %12s %12s %7s" % ("mode", "base", "new", "new/base"))
        for mode in list(modes) + ["start-up"]:
            base = statistics.median(results[("base", mode)])
            new = statistics.median(results[("new", mode)])
            unit, scale = ("ms", 1e3) if mode == "start-up" else ("us/frame", 1e6)
            print("%-11s %9.2f %s %9.2f %s %6.2fx" % (mode, base * scale, unit, new * scale,
                                                     unit, new / base))


if __name__ == "__main__":
    main()
