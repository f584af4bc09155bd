#!/usr/bin/env python3
"""End-to-end cases of evofield-sweep: experiments planned, run, stopped and started again,
run through GNU parallel, and gathered, against direct runs of evofield-headless.

Usage: sweep_cases.py SWEEP_BINARY CASE WORKDIR   (CASE "list" prints the case names)
The runner is the evofield-headless beside SWEEP_BINARY.
"""

import csv
import glob
import json
import os
import pty
import re
import shlex
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no compiled copies left in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import headless_support as support  # noqa: E402
from headless_support import check, one_line, path, run_command, run_cases  # noqa: E402


def headless():
    return os.path.join(os.path.dirname(os.path.abspath(support.BINARY)), "evofield-headless")


def sweep(*args, timeout=300):
    return run_command([support.BINARY, *args], timeout=timeout)


def experiment(name, text):
    with open(path(name + ".toml"), "w", encoding="utf-8") as f:
        f.write(text)
    return path(name + ".toml")


def read(name):
    with open(name, "rb") as f:
        return f.read()


def run_dir(out, task):
    return os.path.join(out, "runs", str(task))


def plan_lines(exp, out):
    code, text, err = sweep("plan", exp, "--out", out)
    check(code == 0 and err == "", f"plan: {code} {err}")
    lines = text.splitlines()
    check(all("\t" in line for line in lines), "a tab after each number")
    return [(int(line.split("\t", 1)[0]), line.split("\t", 1)[1]) for line in lines]


SMALL_GRID = """# file order is not run order: the grid follows the order of Settings' fields
frames = 500
seeds = [7, 3]

[settings]
MutationFactor = [0.1, 0.25]
SafetyFactor = [1, -2.5]
"""


def case_plan_lists_a_small_grid():
    exp = experiment("small", SMALL_GRID)
    out = path("it's a $dir")  # every command must survive sh as it is printed
    runs = plan_lines(exp, out)
    check([n for n, _ in runs] == list(range(1, 9)), f"numbers {[n for n, _ in runs]}")
    expected = [(s, m, seed) for s in ("1", "-2.5") for m in ("0.1", "0.25") for seed in (7, 3)]
    for (task, line), (safety, mutation, seed) in zip(runs, expected):
        words = shlex.split(line)
        script = os.path.join(run_dir(out, task), "run.script")
        check(words == [headless(), "--seed", str(seed), "--frames", "500", "--script", script,
                        "--generations", os.path.join(run_dir(out, task), "generations.csv")],
              f"run {task}: {words}")
        with open(script, encoding="ascii") as f:
            text = f.read()
        # SafetyFactor is row 4 (hot key A, shown "0"), MutationFactor row 8 (M, "0.300").
        check("key A" in text and f"type {safety}\n" in text, f"run {task}: {text}")
        check("key M\n" in text.replace("            # MutationFactor", "") and
              "key BACKSPACE\n" * 5 + f"type {mutation}\n" in text, f"run {task}: {text}")
        check(text.endswith("key S\n"), "no actions after S")
    # The printed line runs as it is, through sh.
    code, _, err = run_command(["sh", "-c", runs[4][1]])
    check(code == 0, f"run 5 by its plan line: {code} {err}")
    check(read(os.path.join(run_dir(out, 5), "generations.csv")).startswith(b"run,frame,"),
          "its table")
    default_out = path("small")
    code, text, _ = sweep("plan", exp)
    check(code == 0 and os.path.isfile(os.path.join(default_out, "runs", "8", "run.script")),
          "the default folder is the file's name without .toml, beside it")


TWO_BY_THREE = """description = "does the population size change how the genes go?"
frames = 4000
seeds = { from = 1, to = 3 }
auto = true
stranger_every = 700
generation_every = 1500

[settings]
PopulationSize = [8, 15]
"""


def run_and_compare(exp, out, *run_args):
    code, text, err = sweep("run", exp, "--out", out, *run_args)
    check(code == 0, f"run: {code} {err}")
    check(text == "" and err == "", f"nothing on a pipe: {text!r} {err!r}")
    for task, line in plan_lines(exp, out):
        direct = path(f"direct-{task}.csv")
        words = shlex.split(line)
        words[-1] = direct
        code, _, err = run_command(words)
        check(code == 0, f"direct run {task}: {err}")
        check(read(direct) == read(os.path.join(run_dir(out, task), "generations.csv")),
              f"run {task} differs from the direct run")


LINEAGE = """frames = 3000
seeds = [1, 2]
auto = true
stranger_every = 400
generation_every = 250
lineage = true

[settings]
SurvivorsPercent = [0, 0.2]
"""


def first_ancestors(lineage, generations):
    """Per generation of a run: the first-population natives its natives descend from
    through first parents, worked out here from the two tables."""
    import csv
    import io
    changes = {int(g["frame"]): int(g["generation"])
               for g in csv.DictReader(io.StringIO(generations)) if g["generation"] != "0"}
    last = max(int(g["generation"]) for g in csv.DictReader(io.StringIO(generations)))
    natives = {}
    for row in csv.DictReader(io.StringIO(lineage)):
        if row["kind"] != "native":
            continue
        parents = row["ancestor_list"].strip("[]")
        first = 0 if parents == "NONE" else int(parents.split(",")[0])
        ended = changes[int(row["destruction_time"])] if row["fitness"] else None
        natives[int(row["id"])] = (first, int(row["generation"]), ended)
    root = {}
    for ident in sorted(natives):
        first = natives[ident][0]
        root[ident] = root[first] if first else ident
    return [len({root[i] for i, (_, born, ended) in natives.items()
                 if born <= g and (ended is None or g < ended)}) for g in range(last + 1)]


def case_lineage_and_diversity():
    exp = experiment("lineage", LINEAGE)
    out = path("lineage")
    code, _, err = sweep("run", exp, "--out", out, "-j", "4")
    check(code == 0, f"run: {code} {err}")
    for task, line in plan_lines(exp, out):
        words = shlex.split(line)
        check(words[-2:] == ["--lineage", os.path.join(run_dir(out, task), "lineage.csv")],
              f"run {task}: {words}")
        # The run's tables are the runner's, its generations the same as without lineage.
        words[-1] = path(f"direct-{task}.lineage.csv")
        words[-3] = path(f"direct-{task}.csv")
        code, _, err = run_command(words)
        check(code == 0, f"direct run {task}: {err}")
        check(read(words[-1]) == read(os.path.join(run_dir(out, task), "lineage.csv")),
              f"run {task}: its lineage differs from the direct run's")
        plain = path(f"plain-{task}.csv")
        code, _, err = run_command(words[:-4] + ["--generations", plain])
        check(code == 0 and read(plain) == read(os.path.join(run_dir(out, task), "generations.csv")),
              f"run {task}: its generations differ from a run without lineage")
    code, _, err = sweep("collect", exp, "--out", out)
    check(code == 0, f"collect: {code} {err}")
    with open(os.path.join(out, "diversity.csv"), encoding="ascii") as f:
        lines = f.read().splitlines()
    check(lines[0] == "task,EnergyFactor,SafetyFactor,SurvivorsPercent,MutationFactor,"
          "MaxEnergyDose,MaxSafetyDose,PopulationSize,NeighbourCount,seed,generation,"
          "first_ancestors", f"header {lines[0]}")
    for task in range(1, 5):
        rows = [line.split(",") for line in lines[1:] if line.split(",")[0] == str(task)]
        with open(os.path.join(run_dir(out, task), "lineage.csv"), encoding="ascii") as f:
            lineage = f.read()
        with open(os.path.join(run_dir(out, task), "generations.csv"), encoding="ascii") as f:
            generations = f.read()
        expected = first_ancestors(lineage, generations)
        check([int(r[-1]) for r in rows] == expected and
              [int(r[-2]) for r in rows] == list(range(len(expected))),
              f"run {task}: first ancestors {[r[-1] for r in rows]}, expected {expected}")
        check(expected[0] == 20 and expected[-1] < 20, f"run {task}: lines of descent {expected}")
    for name in ("diversity.svg", "diversity.png"):
        check(os.path.getsize(os.path.join(out, name)) > 1000, f"the chart {name}")
    with open(os.path.join(out, "datapackage.json"), encoding="utf-8") as f:
        package = json.load(f)
    table = [r for r in package["resources"] if r["path"] == "diversity.csv"]
    check(table and [c["name"] for c in table[0]["schema"]["fields"]] == lines[0].split(","),
          "the data package describes diversity.csv")


def case_run_gives_what_direct_runs_give():
    exp = experiment("two", TWO_BY_THREE)
    out = path("two")
    run_and_compare(exp, out, "-j", "4")
    with open(os.path.join(run_dir(out, 1), "run.script"), encoding="ascii") as f:
        script = f.read()
    # A in frame 1, SPACE every 700, B every 1500 but one frame later at 2100 + 1 = ...
    check("at 1\nkey A\nat 700\nkey SPACE\n" in script, "automatic mode, then a stranger")
    check("at 1500\nkey B\n" in script and "at 2100\nkey SPACE\n" in script, "B and SPACE")
    code, _, err = sweep("collect", exp, "--out", out)
    check(code == 0 and err == "", f"collect: {code} {err}")
    with open(os.path.join(out, "generations.csv"), encoding="ascii") as f:
        tidy = f.read().splitlines()
    header = tidy[0].split(",")
    check(header[:10] == ["task", "EnergyFactor", "SafetyFactor", "SurvivorsPercent",
                          "MutationFactor", "MaxEnergyDose", "MaxSafetyDose", "PopulationSize",
                          "NeighbourCount", "seed"] and header[10] == "run", f"header {header}")
    rows = 0
    for task in range(1, 7):
        with open(os.path.join(run_dir(out, task), "generations.csv"), encoding="ascii") as f:
            own = f.read().splitlines()[1:]
        mine = [line for line in tidy[1:] if line.split(",")[0] == str(task)]
        size = "8" if task <= 3 else "15"
        check([line.split(",", 10)[10] for line in mine] == own, f"run {task}'s rows")
        check(all(line.split(",")[7] == size and line.split(",")[9] == str((task - 1) % 3 + 1)
                  for line in mine), f"run {task}'s settings and seed")
        rows += len(own)
    check(len(tidy) == 1 + rows, "a row per run and generation")
    with open(os.path.join(out, "summary.csv"), encoding="ascii") as f:
        summary = [line.split(",") for line in f.read().splitlines()]
    names = summary[0]
    first = dict(zip(names, summary[1]))
    check(first["PopulationSize"] == "8" and first["generation"] == "0" and
          first["seeds"] == "3" and first["natives_mean"] == "8" and first["natives_n"] == "3",
          f"summary {first}")
    check(first["fitness_mean_n"] == "0" and first["fitness_mean_mean"] == "", "no fitness at 0")
    check(any(dict(zip(names, r))["generation"] != "0" for r in summary[1:]), "generations")
    for chart in ("chart.svg", "chart.png"):
        check(os.path.getsize(os.path.join(out, chart)) > 1000, f"no {chart}")
    check(not glob.glob(os.path.join(out, "**", "*.part*"), recursive=True), "temporary files")


MOVIES = """frames = 400
seeds = [1, 2]
auto = true
stranger_every = 150
movie = true
movie_every = 20
"""


def case_movie_of_every_run():
    exp = experiment("movies", MOVIES)
    out = path("movies")
    shutil.rmtree(out, ignore_errors=True)
    code, text, err = sweep("run", exp, "--out", out, "-j", "2")
    check(code == 0 and err == "", f"run: {code} {err}")
    for task, line in plan_lines(exp, out):
        movie = read(os.path.join(run_dir(out, task), "movie.gif"))
        check(movie.startswith(b"GIF89a") and movie.endswith(b";"), f"run {task}: no GIF")
        # The planned command, its movie sent elsewhere, makes the same file.
        words = shlex.split(line)
        at = words.index("--movie")
        check(words[at + 1] == os.path.join(run_dir(out, task), "movie.gif") and
              words[at + 2:at + 4] == ["--movie-every", "20"], f"plan: {line}")
        words[at + 1] = path(f"direct-{task}.gif")
        code, _, err = run_command(words)
        check(code == 0, f"direct run {task}: {err}")
        check(read(path(f"direct-{task}.gif")) == movie, f"run {task}'s movie differs")
    check(not glob.glob(os.path.join(out, "**", "*.part*"), recursive=True), "temporary files")


LONG = """frames = 40000
seeds = { from = 10, to = 15 }
stranger_every = 3000
auto = true

[settings]
PopulationSize = 35
NeighbourCount = 10
"""


def case_stopped_sweep_goes_on_where_it_was():
    exp = experiment("long", LONG)
    out = path("long")
    shutil.rmtree(out, ignore_errors=True)
    process = subprocess.Popen([support.BINARY, "run", exp, "--out", out, "-j", "2"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    deadline = time.time() + 120
    done = []
    while time.time() < deadline and process.poll() is None:
        done = glob.glob(os.path.join(out, "runs", "*", "run.json"))
        if done:
            break
        time.sleep(0.01)
    check(process.poll() is None and 0 < len(done) < 6, f"no moment to stop it: {done}")
    process.send_signal(signal.SIGINT)
    _, err = process.communicate(timeout=60)
    check(process.returncode == 128 + signal.SIGINT, f"exit {process.returncode}: {err}")
    check(b"run it again" in err, f"what it says: {err!r}")
    check(not glob.glob(os.path.join(out, "**", "*.part*"), recursive=True), "half files left")
    complete = glob.glob(os.path.join(out, "runs", "*", "run.json"))
    check(len(complete) < 6, "the stop came too late to matter")
    for marker in complete:
        check(os.path.isfile(os.path.join(os.path.dirname(marker), "generations.csv")),
              "a complete run without its table")
    before = {m: os.stat(m).st_mtime_ns for m in complete}
    code, _, err = sweep("run", exp, "--out", out, "-j", "2")
    check(code == 0, f"second run: {err}")
    check(all(os.stat(m).st_mtime_ns == t for m, t in before.items()), "complete runs redone")
    code, _, err = sweep("collect", exp, "--out", out)
    check(code == 0, f"collect: {err}")
    whole = path("long-whole")
    shutil.rmtree(whole, ignore_errors=True)
    code, _, err = sweep("run", exp, "--out", whole)
    check(code == 0, f"uninterrupted run: {err}")
    code, _, err = sweep("collect", exp, "--out", whole)
    check(code == 0, f"collect: {err}")
    for table in ("generations.csv", "summary.csv"):
        check(read(os.path.join(out, table)) == read(os.path.join(whole, table)),
              f"{table} differs from an uninterrupted sweep's")


def case_progress_line_on_a_terminal_only():
    # On a pipe `run` says nothing (run_gives_what_direct_runs_give); on a terminal it
    # keeps one line up to date: runs done of all, frames a second, time left.
    exp = experiment("progress", "frames = 2000\nseeds = { from = 1, to = 4 }\n")
    out = path("progress")
    shutil.rmtree(out, ignore_errors=True)
    main, terminal = pty.openpty()
    process = subprocess.Popen([support.BINARY, "run", exp, "--out", out, "-j", "2"],
                               stdout=subprocess.DEVNULL, stderr=terminal)
    os.close(terminal)
    said = b""
    while True:
        try:
            chunk = os.read(main, 4096)
        except OSError:  # the terminal's other end is closed
            break
        if not chunk:
            break
        said += chunk
    os.close(main)
    check(process.wait(timeout=120) == 0, "run on a terminal")
    text = said.decode(errors="replace")
    check(re.search(r"runs 4 of 4 done, \d+ frames/s, \d+:\d\d left", text) is not None,
          f"progress line {text!r}")
    check(text.count("\n") <= 2 and "\r" in text, "one line kept up to date")


def case_failed_run_is_named_and_left_out():
    exp = experiment("fails", "frames = 300\nseeds = [1, 2, 3]\n")
    out = path("fails")
    shutil.rmtree(out, ignore_errors=True)
    fake = path("failing-runner")
    with open(fake, "w", encoding="ascii") as f:
        f.write(f'#!/bin/sh\n[ "$2" = 2 ] && exit 3\nexec {shlex.quote(headless())} "$@"\n')
    os.chmod(fake, 0o755)
    code, _, err = sweep("run", exp, "--out", out, "--headless", fake)
    check(code == 1, f"exit {code}")
    check("run 2 failed: exit code 3" in err and "1 of 3 runs failed" in err, f"stderr {err}")
    check(not os.path.exists(os.path.join(run_dir(out, 2), "run.json")), "run 2 looks complete")
    check(not glob.glob(os.path.join(out, "**", "*.part*"), recursive=True), "half files left")
    code, _, err = sweep("collect", exp, "--out", out)
    check(code == 1 and "1 of 3 runs missing: 2" in one_line(err), f"collect: {code} {err}")
    with open(os.path.join(out, "generations.csv"), encoding="ascii") as f:
        tasks = {line.split(",")[0] for line in f.read().splitlines()[1:]}
    check(tasks == {"1", "3"}, f"runs collected: {tasks}")
    code, _, err = sweep("run", exp, "--out", out, "--task", "2")
    check(code == 0 and os.path.exists(os.path.join(run_dir(out, 2), "run.json")),
          f"run 2 alone: {err}")


def case_gnu_parallel_gives_the_same_tables():
    check(shutil.which("parallel") is not None, "GNU parallel is not installed")
    exp = experiment("two", TWO_BY_THREE)
    local, through = path("local"), path("through parallel")
    for out in (local, through):
        shutil.rmtree(out, ignore_errors=True)
    code, _, err = sweep("run", exp, "--out", local)
    check(code == 0, f"local run: {err}")
    code, lines, err = sweep("parallel", exp, "--out", through)
    check(code == 0 and len(lines.splitlines()) == 6, f"parallel lines: {code} {err}")
    joblog = path("joblog")
    code, _, err = run_command(["parallel", "--will-cite", "-j", "3", "--joblog", joblog,
                                "--halt", "now,fail=1"], input=lines.encode(), timeout=300)
    check(code == 0, f"GNU parallel: {code} {err}")
    with open(joblog, encoding="utf-8") as f:
        log = [line.split("\t") for line in f.read().splitlines()[1:]]
    check(len(log) == 6 and all(row[6] == "0" for row in log), f"joblog {log}")
    for out in (local, through):
        code, _, err = sweep("collect", exp, "--out", out)
        check(code == 0, f"collect {out}: {err}")
    for table in ("generations.csv", "summary.csv"):
        check(read(os.path.join(local, table)) == read(os.path.join(through, table)),
              f"{table} differs")


BAD = [
    ("frames = 10\nseeds = [1]\ncolour = 3\n", 3, "colour"),
    ("frames = 10\nseeds = [1]\nmovie = 1\n", 3, "movie"),
    ("frames = 10\nseeds = [1]\nmovie_every = 5\n", 3, "movie_every"),
    ("frames = 10\nseeds = [1]\nmovie = true\nmovie_every = 0\n", 4, "movie_every"),
    ("frames = 10\nseeds = [1]\nmovie = true\nmovie_every = 10001\n", 4, "movie_every"),
    ("frames = 10\nseeds = [1]\n[settings]\nMutationFactor = [0.5, 1.5]\n", 4,
     "settings.MutationFactor"),
    ("frames = 10\nseeds = [1]\n[settings]\nEnergyFactor = [-100001]\n", 4,
     "settings.EnergyFactor"),
    ("frames = 10\nseeds = [1]\n[settings]\nPopulationSize = []\n", 4, "settings.PopulationSize"),
    ("frames = 10\nseeds = [1]\n[settings]\nPopulationSize = [10.5]\n", 4,
     "settings.PopulationSize"),
    ("frames = 10\nseeds = [1]\n[settings]\nFieldWidth = [100]\n", 4, "settings.FieldWidth"),
    ("frames = 10\nseeds = [1]\n[settings]\nMutationFactor = [0.123456789]\n", 4,
     "settings.MutationFactor"),
    ("frames = 10\nseeds = []\n", 2, "seeds"),
    ("frames = 10\nseeds = { from = 5, to = 2 }\n", 2, "seeds"),
    ("frames = 10\nseeds = [-1]\n", 2, "seeds"),
    ("frames = 10\nseeds = { from = 1 }\n", 2, "seeds"),
    ("frames = 0\nseeds = [1]\n", 1, "frames"),
    ("seeds = [1]\n\nframes = -4\n", 3, "frames"),
    ("frames = 10\nseeds = [1]\nstranger_every = 1\ngeneration_every = 5\n", 4,
     "generation_every"),
    ("frames = 10\nseeds = [1]\nauto = 1\n", 3, "auto"),
    ("frames = 10\nseeds = [1, 1, 2]\n", 2, "seeds"),
    ("frames = 10\nseeds = [1]\n[settings]\nMutationFactor = [0.1, 0.2, 0.10]\n", 4,
     "settings.MutationFactor"),
    ("frames = 10\nseeds = [1]\ngeneration_every = 11\n", 3, "generation_every"),
    ("seeds = [1]\n", 1, "frames"),
    ("generations = 5\nseeds = [1]\nauto = true\n", 1, "generations"),
    ("frames = 10\ngenerations = 0\nseeds = [1]\n", 2, "generations"),
    ("frames = 10\nseeds = [1]\nreplicates = 3\n", 3, "replicates"),
    ("frames = 10\nreplicates = 0\n", 2, "replicates"),
    ("frames = 10\nreplicates = 1025\n", 2, "replicates"),
    ("frames = 10\nreplicates = 5\nreplicate_spacing = 1073741823\n", 2, "replicates"),
    ("frames = 10\nreplicates = 5\nreplicate_spacing = 4194304\n", 3, "replicate_spacing"),
    ("frames = 10\nseeds = [1]\nreplicate_spacing = 100\n", 3, "replicate_spacing"),
    ("frames = 10\nseeds = [1]\n[chart]\nband = \"iqr\"\n", 4, "chart.band"),
    ("frames = 10\nseeds = [1]\n[chart]\ncolumns = [\"avg_spd\", \"colour\"]\n", 4,
     "chart.columns"),
    ("frames = 10\nseeds = [1]\n[chart]\ngenerations = [5, 2]\n", 4, "chart.generations"),
    ("frames = 10\nseeds = [1]\n[chart]\nfacet = \"MutationFactor\"\n", 4, "chart.facet"),
    ("frames = 10\nseeds = [1]\n[chart]\nlegend = true\n", 4, "chart.legend"),
    ("frames = 10\nseeds = [1]\nslurm_time = \"1:75:00\"\n", 3, "slurm_time"),
    # Hostile files: each is one line and nothing written, at once.
    ("frames = 10000000000\nseeds = [1]\nstranger_every = 1\n", 3, "stranger_every"),
    ("frames = 3000000\nseeds = [1]\nstranger_every = 1\n", 3, "stranger_every"),
    ("frames = 3000000\nseeds = [1]\nstranger_every = 2\ngeneration_every = 1\n", 4,
     "generation_every"),
    # 1700^6 combinations, past 2^64.
    ("frames = 10\nseeds = [1]\n[settings]\n" +
     "".join(f"{name} = [{', '.join(values)}]\n" for name, values in (
         ("EnergyFactor", [str(v) for v in range(1700)]),
         ("SafetyFactor", [str(v) for v in range(1700)]),
         ("SurvivorsPercent", [f"0.{v:04d}" for v in range(1700)]),
         ("MutationFactor", [f"0.{v:04d}" for v in range(1700)]),
         ("MaxEnergyDose", [str(v) for v in range(1700)]),
         ("MaxSafetyDose", [str(v) for v in range(1700)]))), 1, "settings"),
]


def case_bad_experiments_run_nothing():
    for number, (text, line, key) in enumerate(BAD, 1):
        exp = experiment(f"bad{number}", text)
        for verb in ("plan", "run", "slurm", "parallel", "collect"):
            code, out, err = sweep(verb, exp)
            message = one_line(err)
            check(code == 2 and out == "", f"{verb} {text!r}: exit {code}")
            check(f"bad{number}.toml:{line}: key '{key}'" in message, f"{text!r}: {message}")
            check(not os.path.exists(path(f"bad{number}")), f"{verb} {text!r} wrote something")
    # A fault of the TOML itself names its line too.
    exp = experiment("broken", "frames = 10\nseeds = [1,\n")
    code, _, err = sweep("plan", exp)
    check(code == 2 and "broken.toml:" in one_line(err), f"broken TOML: {err}")
    code, _, err = sweep("run", experiment("tasks", "frames = 10\nseeds = [1]\n"), "--task", "2")
    check(code == 2 and "1 runs" in one_line(err), f"a task beyond the runs: {err}")


def case_slurm_arrays_split_at_a_thousand():
    exp = experiment("big", "frames = 10\nseeds = { from = 1, to = 2500 }\n"
                     "slurm_time = \"2:30:00\"\n")
    out = path("big")
    code, text, err = sweep("slurm", exp, "--out", out)
    check(code == 0 and err == "", f"slurm: {err}")
    lines = text.splitlines()
    submitted = [re.fullmatch(r"array(\d)=\$\(sbatch --parsable (\S+)\) \|\| exit", line)
                 for line in lines[:-1]]
    check(all(submitted) and [m.group(1) for m in submitted] == ["1", "2", "3"], text)
    check(lines[-1] == "sbatch --parsable --dependency=afterok:${array1%%;*}:${array2%%;*}:"
          f"${{array3%%;*}} {shlex.quote(os.path.join(out, 'slurm', 'collect.sh'))}", lines[-1])
    arrays = []
    for match in submitted:
        with open(shlex.split(match.group(2))[0], encoding="utf-8") as f:
            body = f.read()
        arrays.append((body.split("#SBATCH --array=")[1].split("\n")[0],
                       body.split("OFFSET=")[1].split("\n")[0]))
        check('"$((OFFSET + SLURM_ARRAY_TASK_ID))"' in body and "--task" in body, body)
        check("#SBATCH --time=2:30:00\n" in body and "#SBATCH --output=/dev/null\n" in body and
              '[ -s "$log" ] || rm -f "$log"' in body, body)
    check(arrays == [("1-1000", "0"), ("1-1000", "1000"), ("1-500", "2000")], f"{arrays}")
    with open(os.path.join(out, "slurm", "collect.sh"), encoding="utf-8") as f:
        collect = f.read()
    check(" collect " in collect and "--job-name=evofield-big-collect" in collect, collect)
    # --time over the file's; a bad one is refused.
    code, text, err = sweep("slurm", exp, "--out", out, "--time", "0:45:00")
    with open(os.path.join(out, "slurm", "array-1.sh"), encoding="utf-8") as f:
        check("#SBATCH --time=0:45:00\n" in f.read(), "--time")
    code, _, err = sweep("slurm", exp, "--out", out, "--time", "90 minutes")
    check(code == 2 and "HH:MM:SS" in err, err)
    # The printed lines are a script for sh: here with a stand-in for sbatch.
    bin_dir = path("fake-bin")
    os.makedirs(bin_dir, exist_ok=True)
    with open(os.path.join(bin_dir, "sbatch"), "w", encoding="ascii") as f:
        f.write('#!/bin/sh\necho "$*" >> "$SUBMITTED"\necho "$$;cluster"\n')
    os.chmod(os.path.join(bin_dir, "sbatch"), 0o755)
    submitted_log = path("submitted")
    if os.path.exists(submitted_log):
        os.remove(submitted_log)
    env = dict(os.environ, PATH=bin_dir + ":" + os.environ["PATH"], SUBMITTED=submitted_log)
    done = subprocess.run(["sh"], input=text.encode(), env=env, capture_output=True, timeout=60)
    with open(submitted_log, encoding="ascii") as f:
        calls = f.read().splitlines()
    check(done.returncode == 0 and len(calls) == 4 and
          re.fullmatch(r"--parsable --dependency=afterok:\d+:\d+:\d+ \S+collect.sh", calls[3]),
          f"{calls}")


def lcg_after(state, draws):
    """The state `draws` draws after `state`, step by step (slow, for small counts) or by
    the closed form of the geometric sum."""
    a, c, m = 134775813, 1, 1 << 32
    # x_n = a^n x + c (a^n - 1) / (a - 1), the sum taken modulo m (a - 1) to divide exactly.
    an = pow(a, draws, m * (a - 1))
    return (an * state + c * (an - 1) // (a - 1)) % m


REPLICATES = """frames = 60000
generations = 6
replicates = 4
auto = true
stranger_every = 5000

[settings]
PopulationSize = [10, 20]
"""


def case_replicates_end_at_their_generation():
    exp = experiment("replicates", REPLICATES)
    out = path("replicates")
    shutil.rmtree(out, ignore_errors=True)
    runs = plan_lines(exp, out)
    seeds = [int(shlex.split(line)[2]) for _, line in runs]
    spacing = (1 << 22) + 1
    check(seeds == [lcg_after(0, k * spacing) for k in (1, 2, 3, 4)] * 2, f"states {seeds}")
    check(all(shlex.split(line)[3:7] == ["--frames", "60000", "--until-generation", "6"]
              for _, line in runs), runs[0][1])
    code, _, err = sweep("run", exp, "--out", out)
    check(code == 0, f"run: {err}")
    for task, line in runs:
        with open(os.path.join(run_dir(out, task), "generations.csv"), encoding="ascii") as f:
            rows = f.read().splitlines()[1:]
        check([r.split(",")[2] for r in rows] == [str(g) for g in range(7)],
              f"run {task}: generations {[r.split(',')[2] for r in rows]}")
        with open(os.path.join(run_dir(out, task), "run.json"), encoding="ascii") as f:
            provenance = json.load(f)
        check(provenance["end"] == "generations" and 0 < provenance["draws"] < spacing,
              f"run {task}: {provenance['end']} {provenance['draws']}")
    code, _, err = sweep("collect", exp, "--out", out)
    check(code == 0 and err == "", f"collect: {code} {err}")
    # Replicates spaced closer than a run's draws: collect names the runs that went past.
    close = experiment("close", REPLICATES.split("[settings]")[0].replace(
        "replicates = 4\n", "replicates = 4\nreplicate_spacing = 2001\n"))
    close_out = path("close")
    shutil.rmtree(close_out, ignore_errors=True)
    code, _, err = sweep("run", close, "--out", close_out)
    check(code == 0, f"run: {err}")
    code, _, err = sweep("collect", close, "--out", close_out)
    check(code == 0 and "4 runs made more than 2001 draws" in one_line(err) and
          one_line(err).endswith(": 1 2 3 4"), f"collect: {code} {err}")
    # A frame limit that comes first: the runs are named.
    short = experiment("short", "frames = 300\ngenerations = 40\nseeds = [1, 2]\nauto = true\n"
                       "stranger_every = 100\n")
    short_out = path("short")
    shutil.rmtree(short_out, ignore_errors=True)
    check(sweep("run", short, "--out", short_out)[0] == 0, "short run")
    code, _, err = sweep("collect", short, "--out", short_out)
    check(code == 0 and "2 runs ended at the frame limit before generation 40: 1 2" in
          one_line(err), f"collect: {err}")


def r_available():
    check(shutil.which("Rscript") is not None, "R is not installed (Debian's r-base-core)")


def case_summary_and_tests_agree_with_r():
    r_available()
    exp = experiment("intervals", REPLICATES.replace("replicates = 4", "replicates = 5") +
                     "MutationFactor = [0.1, 0.6]\n\n[chart]\nband = \"ci95\"\n"
                     "facet = \"PopulationSize\"\n")
    out = path("intervals")
    shutil.rmtree(out, ignore_errors=True)
    check(sweep("run", exp, "--out", out)[0] == 0, "run")
    code, _, err = sweep("collect", exp, "--out", out, "--compare", "MutationFactor")
    check(code == 0, f"collect: {err}")
    checker = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_with_r.R")
    for what in (["summary", out], ["tests", out, "MutationFactor"]):
        code, text, err = run_command(["Rscript", checker, *what], timeout=120)
        check(code == 0, f"R {what[0]}: {err}")
        check(text.startswith("checked ") and int(text.split()[1]) > 100, f"R: {text}")
    with open(os.path.join(out, "tests.csv"), encoding="ascii") as f:
        tests = list(csv.DictReader(f))
    # Two population sizes, each comparing the two mutation factors, at generation 6.
    check({(t["PopulationSize"], t["value_a"], t["value_b"], t["generation"]) for t in tests} ==
          {("10", "0.1", "0.6", "6"), ("20", "0.1", "0.6", "6")}, f"{tests[0]}")
    # The long table: a row per run, generation and column with a value.
    with open(os.path.join(out, "generations.csv"), encoding="ascii") as f:
        wide = list(csv.DictReader(f))
    with open(os.path.join(out, "long.csv"), encoding="ascii") as f:
        long_rows = list(csv.DictReader(f))
    measures = [c for c in wide[0] if c not in ("task", "seed", "run", "generation") and
                not c[0].isupper()]
    expected = [(w["task"], w["generation"], m, w[m]) for w in wide for m in measures if w[m]]
    check([(r["task"], r["generation"], r["measure"], r["value"]) for r in long_rows] == expected,
          "long.csv against generations.csv")
    with open(os.path.join(out, "datapackage.json"), encoding="utf-8") as f:
        package = json.load(f)
    check(package["profile"] == "tabular-data-package" and
          [r["path"] for r in package["resources"]] ==
          ["generations.csv", "summary.csv", "long.csv", "tests.csv"], f"{package['resources']}")
    for resource in package["resources"]:
        with open(os.path.join(out, resource["path"]), encoding="ascii") as f:
            header = f.readline().strip().split(",")
        fields = resource["schema"]["fields"]
        check(resource["profile"] == "tabular-data-resource" and resource["format"] == "csv",
              resource["name"])
        check([field["name"] for field in fields] == header, f"{resource['name']}: fields")
        check(all(field["type"] in ("integer", "number", "string") and field["description"]
                  for field in fields), f"{resource['name']}: {fields}")
    summary_fields = {f["name"]: f for f in package["resources"][1]["schema"]["fields"]}
    check(summary_fields["avg_spd_ci_low"].get("unit") == "pixels per frame" and
          summary_fields["frame_mean"].get("unit") == "frames", f"{summary_fields['frame_mean']}")
    # The chart: a small panel per population size, its words as text.
    with open(os.path.join(out, "chart.svg"), encoding="utf-8") as f:
        svg = f.read()
    for text in (">MutationFactor=0.1</text>", ">MutationFactor=0.6</text>",
                 ">Mean Spd, PopulationSize=10</text>", ">Mean Spd, PopulationSize=20</text>",
                 ">Spd (pixels per frame)</text>", "95 % confidence interval"):
        check(text in svg, f"{text} not in the chart")
    check(os.path.getsize(os.path.join(out, "chart.png")) > 10000, "the chart as PNG")
    code, _, err = sweep("collect", exp, "--out", out, "--compare", "SafetyFactor")
    check(code == 2 and "fewer than two values" in err, f"--compare SafetyFactor: {err}")
    code, _, err = sweep("collect", exp, "--out", out, "--compare", "Colour")
    check(code == 2 and "not one of the eight settings" in err, f"--compare Colour: {err}")


def process_children(pid):
    children = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="ascii", errors="replace") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid and fields[0] != "Z":
            children.append(int(entry))
    return children


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii", errors="replace") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def start_long_sweep(name, *args):
    exp = experiment(name, "frames = 10000000\nseeds = { from = 1, to = 8 }\n")
    out = path(name)
    shutil.rmtree(out, ignore_errors=True)
    process = subprocess.Popen([support.BINARY, "run", exp, "--out", out, *args],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    deadline = time.time() + 60
    runners = []
    while time.time() < deadline and len(runners) < 2:
        runners = process_children(process.pid)
        time.sleep(0.02)
    check(len(runners) >= 2, f"no runners under way: {runners}")
    return exp, out, process, runners


def case_killed_sweep_leaves_no_runner_and_holds_no_lock():
    exp, out, process, runners = start_long_sweep("killed", "-j", "2")
    # A second sweep on the folder while the first holds it.
    for verb in ("run", "collect", "plan"):
        code, text, err = sweep(verb, exp, "--out", out)
        check(code == 2 and text == "" and "in use by another evofield-sweep" in one_line(err) and
              f"process {process.pid}" in err and ".lock" in err, f"second {verb}: {code} {err}")
    process.kill()
    process.communicate(timeout=30)
    deadline = time.time() + 2
    while time.time() < deadline and any(alive(p) for p in runners):
        time.sleep(0.02)
    check(not any(alive(p) for p in runners), f"runners left: {runners}")
    # Its lock went with it: the next sweep takes the folder over at once.
    exp2 = experiment("killed-short", "frames = 50\nseeds = [1]\n")
    code, _, err = sweep("run", exp2, "--out", out)
    check(code == 0, f"after the kill: {err}")
    with open(os.path.join(out, ".lock"), encoding="ascii") as f:
        check(f.read().startswith("host "), "the lock names its owner")


def case_stop_signals_of_run_and_of_a_task():
    for sig in (signal.SIGQUIT, signal.SIGHUP, signal.SIGTERM):
        exp, out, process, _ = start_long_sweep(f"stopped-{sig.name}", "-j", "2")
        process.send_signal(sig)
        _, err = process.communicate(timeout=60)
        check(process.returncode == 128 + sig, f"{sig.name}: exit {process.returncode} {err}")
        check(not glob.glob(os.path.join(out, "**", "*.part*"), recursive=True), "half files")
    exp = experiment("task-stopped", "frames = 10000000\nseeds = [1]\n")
    out = path("task-stopped")
    for sig in (signal.SIGHUP, signal.SIGQUIT):
        shutil.rmtree(out, ignore_errors=True)
        process = subprocess.Popen([support.BINARY, "run", exp, "--out", out, "--task", "1"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.time() + 60
        while time.time() < deadline and not process_children(process.pid):
            time.sleep(0.02)
        process.send_signal(sig)
        _, err = process.communicate(timeout=60)
        check(process.returncode == 128 + sig, f"--task {sig.name}: {process.returncode} {err}")
        check(not glob.glob(os.path.join(out, "**", "*.part*"), recursive=True), "half files")


def case_folders_a_sweep_may_not_use():
    exp = experiment("folders", "frames = 50\nseeds = [1, 2]\n")
    # Somebody's own folder: nothing in it is replaced, by any verb.
    mine = path("my own folder")
    shutil.rmtree(mine, ignore_errors=True)
    os.makedirs(mine)
    for name in ("generations.csv", "summary.csv", "chart.svg"):
        with open(os.path.join(mine, name), "w", encoding="ascii") as f:
            f.write("mine\n")
    for verb in ("plan", "run", "slurm", "collect"):
        code, text, err = sweep(verb, exp, "--out", mine)
        check(code == 2 and "holds files that no sweep made" in one_line(err) and
              len(err.splitlines()) == 1, f"{verb}: {code} {err}")
    check(sorted(os.listdir(mine)) == ["chart.svg", "generations.csv", "summary.csv"] and
          all(read(os.path.join(mine, n)) == b"mine\n" for n in os.listdir(mine)), "touched")
    # A folder that cannot be made: said once, before any run.
    blocker = path("a file")
    with open(blocker, "w", encoding="ascii") as f:
        f.write("x")
    for verb in ("run", "slurm", "plan"):
        code, _, err = sweep(verb, exp, "--out", os.path.join(blocker, "out"))
        check(code == 2 and len(err.splitlines()) == 1 and "Not a directory" in err,
              f"{verb}: {code} {err}")
    # A folder that a sweep made before folders were marked is taken over.
    older = path("older sweep")
    shutil.rmtree(older, ignore_errors=True)
    check(sweep("run", exp, "--out", older)[0] == 0, "a first run")
    os.remove(os.path.join(older, ".evofield-sweep"))
    os.remove(os.path.join(older, ".lock"))
    check(sweep("collect", exp, "--out", older)[0] == 0, "an older sweep's folder")
    check(os.path.isfile(os.path.join(older, ".evofield-sweep")), "marked now")
    # An empty folder is taken, and marked as the experiment's.
    empty = path("empty folder")
    shutil.rmtree(empty, ignore_errors=True)
    os.makedirs(empty)
    check(sweep("run", exp, "--out", empty)[0] == 0, "an empty folder")
    check(os.path.isfile(os.path.join(empty, ".evofield-sweep")), "the marker")
    check(sweep("collect", exp, "--out", empty)[0] == 0, "collect in it")


def case_grids_too_large_are_refused_before_anything_is_written():
    big = experiment("huge", "frames = 10\nseeds = { from = 1, to = 10000 }\n[settings]\n"
                     "EnergyFactor = [" + ", ".join(str(v) for v in range(1000)) + "]\n")
    out = path("huge")
    shutil.rmtree(out, ignore_errors=True)
    for verb in ("plan", "run", "slurm", "parallel", "collect"):
        code, text, err = sweep(verb, big, "--out", out)
        check(code == 2 and text == "" and "10000000 runs, more than --max-runs 100000" in err,
              f"{verb}: {code} {err}")
        check(not os.path.exists(out), f"{verb} wrote something")
    small = experiment("few", "frames = 10\nseeds = { from = 1, to = 3 }\n")
    code, _, err = sweep("plan", small, "--out", path("few"), "--max-runs", "2")
    check(code == 2 and "more than --max-runs 2" in err, f"--max-runs 2: {err}")
    code, _, err = sweep("run", small, "--out", path("few"), "--task", "0")
    check(code == 2 and "task numbers begin at 1" in one_line(err) and len(err) < 200,
          f"--task 0: {err}")
    # Keys far apart in a long run: two keys, written at once.
    far = experiment("far", "frames = 9223372036854775807\nseeds = [1]\n"
                     "stranger_every = 4611686018427387904\n")
    code, _, err = sweep("plan", far, "--out", path("far"), timeout=20)
    check(code == 0, f"far keys: {err}")
    with open(os.path.join(path("far"), "runs", "1", "run.script"), encoding="ascii") as f:
        check(f.read().endswith("key S\nat 4611686018427387904\nkey SPACE\n"), "the one key")


def case_a_killed_run_is_named_by_its_signal():
    exp = experiment("self-killed", "frames = 50\nseeds = [1, 2]\n")
    out = path("self-killed")
    shutil.rmtree(out, ignore_errors=True)
    fake = path("killing-runner")
    with open(fake, "w", encoding="ascii") as f:
        f.write(f'#!/bin/sh\n[ "$2" = 2 ] && kill -9 $$\nexec {shlex.quote(headless())} "$@"\n')
    os.chmod(fake, 0o755)
    code, _, err = sweep("run", exp, "--out", out, "--headless", fake)
    check(code == 1 and "run 2 failed: killed by signal 9 (SIGKILL)" in err, f"{code} {err}")


CASES = {name[len("case_"):]: f for name, f in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(run_cases(__doc__, CASES))
