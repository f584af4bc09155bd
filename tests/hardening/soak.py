#!/usr/bin/env python3
"""Soak: evofield-headless in automatic mode for a long run, a stranger offered every few
frames, no trace. The same script is run to a short and to a long frame limit; the
long run's peak resident set must not exceed the short one's by more than noise, which
it would if anything (the arena, the script player, the outputs) grew with the run.

Usage: soak.py BINARY [--short N] [--long N] [--every K] [--workdir DIR]
Prints one line per run (frames, peak RSS in KiB, seconds, generation changes) and a
verdict; exit code 0 when the figures hold.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

# Noise allowed between the two peaks: 5 %, and never more than this many KiB.
NOISE_SHARE = 0.05
NOISE_CAP_KIB = 400


def write_script(path, frames, every):
    with open(path, "w", encoding="ascii") as f:
        f.write("key S\nat 2\nkey A\n")
        for frame in range(every, frames + 1, every):
            f.write(f"at {frame}\nkey SPACE\n")


def run(binary, script, frames, workdir):
    """Runs one soak; returns (peak RSS KiB, seconds, generation changes)."""
    generations = os.path.join(workdir, f"soak-{frames}.csv")
    command = ["/usr/bin/time", "-v", binary, "--script", script, "--frames", str(frames),
               "--generations", generations]
    began = time.monotonic()
    done = subprocess.run(command, capture_output=True, text=True)
    seconds = time.monotonic() - began
    if done.returncode != 0:
        sys.exit(f"soak of {frames} frames: exit code {done.returncode}\n{done.stderr}")
    peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", done.stderr)
    if not peak:
        sys.exit("soak: /usr/bin/time gave no peak resident set size")
    with open(generations, encoding="ascii") as f:
        rows = f.read().splitlines()
    last_frame = int(rows[-1].split(",")[1]) if len(rows) > 1 else 0
    return int(peak.group(1)), seconds, len(rows) - 2, last_frame


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--short", type=int, default=100_000)
    parser.add_argument("--long", type=int, default=1_000_000)
    parser.add_argument("--every", type=int, default=5)
    parser.add_argument("--workdir")
    args = parser.parse_args()
    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("soak: needs /usr/bin/time (Debian package 'time')")

    with tempfile.TemporaryDirectory(dir=args.workdir) as workdir:
        script = os.path.join(workdir, "soak.script")
        write_script(script, args.long, args.every)
        figures = {}
        for frames in (args.short, args.long):
            peak, seconds, changes, last_change = run(args.binary, script, frames, workdir)
            figures[frames] = peak
            print(f"soak: {frames} frames, peak RSS {peak} KiB, {seconds:.1f} s, "
                  f"{changes} generation changes (the last at frame {last_change})")
            if changes < 1 or last_change < frames // 2:
                sys.exit("soak: the generations stopped changing; the run is not a soak")

    short_peak, long_peak = figures[args.short], figures[args.long]
    allowed = min(short_peak * NOISE_SHARE, NOISE_CAP_KIB)
    growth = long_peak - short_peak
    print(f"soak: peak grew by {growth} KiB from {args.short} to {args.long} frames "
          f"(allowed {allowed:.0f} KiB)")
    if growth > allowed:
        sys.exit("soak: memory grows with the length of the run")
    return 0


if __name__ == "__main__":
    sys.exit(main())
