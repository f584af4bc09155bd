#!/usr/bin/env python3
"""How fast evofield.read_trace reads a long trace, against pandas.read_json(lines=True)
on the same file, and its peak memory against the size of the creatures table.

    read_trace_bench.py RUNNER [FRAMES]     (default 100 000 frames of 35 creatures)

Each reader runs in a process of its own (/usr/bin/time gives its peak memory)."""
import os
import pathlib
import subprocess
import sys
import tempfile
import time

PACKAGE = pathlib.Path(__file__).resolve().parents[2] / "python"
SCRIPT = "key P\nkey BACKSPACE\nkey BACKSPACE\ntype 35\nkey ENTER\nkey N\nkey BACKSPACE\ntype 10\nkey ENTER\nkey S\nat 2\nkey a\nat 3\nkey SPACE\n"

READ_TRACE = """
import sys, time, evofield
began = time.perf_counter()
trace = evofield.read_trace(sys.argv[1])
seconds = time.perf_counter() - began
size = trace.creatures.memory_usage(deep=True).sum()
print(f"{seconds:.2f} {size} {len(trace.creatures)}")
"""
READ_JSON = """
import sys, time, pandas
began = time.perf_counter()
table = pandas.read_json(sys.argv[1], lines=True)
print(f"{time.perf_counter() - began:.2f} 0 {len(table)}")
"""


def measure(code, trace):
    result = subprocess.run(["/usr/bin/time", "-f", "%M", sys.executable, "-c", code, trace],
                            capture_output=True, text=True, check=True,
                            env=dict(os.environ, PYTHONPATH=str(PACKAGE)))
    seconds, size, rows = result.stdout.split()
    peak_kib = int(result.stderr.strip().splitlines()[-1])
    return float(seconds), int(size), int(rows), peak_kib * 1024


def main():
    runner = sys.argv[1]
    frames = int(sys.argv[2]) if len(sys.argv) > 2 else 100_000
    with tempfile.TemporaryDirectory() as work:
        script = pathlib.Path(work) / "run.script"
        script.write_text(SCRIPT)
        trace = str(pathlib.Path(work) / "trace.jsonl")
        subprocess.run([runner, "--script", str(script), "--frames", str(frames), "--trace", trace],
                       check=True)
        print(f"trace: {frames} frames, {os.path.getsize(trace) / 1e6:.0f} MB")
        ours = measure(READ_TRACE, trace)
        theirs = measure(READ_JSON, trace)
        print(f"read_trace: {ours[0]:.1f} s, {ours[2]} creature rows, table {ours[1] / 1e6:.0f} MB,"
              f" peak {ours[3] / 1e6:.0f} MB ({ours[3] / ours[1]:.2f} x the table)")
        print(f"pandas.read_json(lines=True): {theirs[0]:.1f} s, peak {theirs[3] / 1e6:.0f} MB")
        print(f"read_trace / read_json: {ours[0] / theirs[0]:.2f} x the time")


if __name__ == "__main__":
    main()
