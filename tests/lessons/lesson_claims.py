#!/usr/bin/env python3
"""What each lesson leads a student to see, checked against the program.

Every step script of a lesson is run headless from the starts of ten replicates (as
evofield-sweep spaces them, not neighbouring seeds), each to its 30th generation (or for
a number of frames, where the lesson says that nothing happens); then every sentence of the
lesson that states an outcome is checked on those runs. A sentence the model does not
support fails here, naming the lesson's file.

    lesson_claims.py HEADLESS SWEEP LESSONS_DIR LESSON WORK_DIR
    lesson_claims.py - list            the lessons, one a line
"""
import concurrent.futures
import csv
import io
import os
import pathlib
import subprocess
import sys

REPLICATES = 10
GENERATIONS = 30


def first(rows):
    return rows[0]


def at(rows, generation):
    return next(r for r in rows if int(r["generation"]) == generation)


def last(rows):
    return rows[-1]


def num(row, column):
    return float(row[column])


def rises(column):
    return lambda rows: num(last(rows), column) > num(first(rows), column)


def falls(column):
    return lambda rows: num(last(rows), column) < num(first(rows), column)


def generations_reached(rows):
    return int(last(rows)["generation"])


# Each claim: (step, the lesson's sentence, what one run must show, how many of the ten
# runs must show it, what the step's runs are: a generation to reach or frames to run).
CLAIMS = {
    "01-mutation": [
        (1, "with Mutation factor 0 the spread (sd) of Spd falls below 0.25 by generation 30",
         lambda rows: num(last(rows), "sd_spd") < 0.25, 8, ("generations", 30)),
        (1, "with Mutation factor 0 the mean Spd still rises",
         rises("mean_spd"), 8, ("generations", 30)),
        (2, "with Mutation factor 1 the spread of Spd stays above 1.5",
         lambda rows: num(last(rows), "sd_spd") > 1.5, 8, ("generations", 30)),
        (2, "with Mutation factor 1 the mean Spd stays between 4 and 5.5, near the 4.5 of "
            "random genes",
         lambda rows: 4.0 <= num(last(rows), "mean_spd") <= 5.5, 8, ("generations", 30)),
        (3, "with Mutation factor 0.3 the mean Spd rises and the spread stays above 1",
         lambda rows: rises("mean_spd")(rows) and num(last(rows), "sd_spd") > 1.0, 8,
         ("generations", 30)),
    ],
    "02-the-hunt": [
        (1, "without a stranger no generation ends, automatic mode or not",
         lambda rows: generations_reached(rows) == 0, 10, ("frames", 3000)),
        (2, "with a stranger in automatic mode generation 30 comes within 20 000 frames",
         lambda rows: generations_reached(rows) == 30 and int(last(rows)["frame"]) < 20000,
         10, ("generations", 30)),
        (2, "with a stranger in automatic mode the mean Spd rises over 30 generations",
         rises("mean_spd"), 8, ("generations", 30)),
        (3, "with automatic mode off the stranger dies and no generation follows",
         lambda rows: generations_reached(rows) == 0, 10, ("frames", 3000)),
    ],
    "03-fitness-weights": [
        (1, "with Energy factor -5 the mean Spd rises over 30 generations",
         rises("mean_spd"), 8, ("generations", 30)),
        (2, "with Energy factor +5 the mean Spd falls over 30 generations",
         falls("mean_spd"), 8, ("generations", 30)),
        (1, "with Energy factor -5 generation 30 comes before frame 14 000",
         lambda rows: int(last(rows)["frame"]) < 14000, 8, ("generations", 30)),
        (2, "with Energy factor +5 generation 30 comes after frame 14 000",
         lambda rows: int(last(rows)["frame"]) > 14000, 8, ("generations", 30)),
        (2, "with Energy factor +5 the mean Spd ends below 3.5",
         lambda rows: num(last(rows), "mean_spd") < 3.5, 8, ("generations", 30)),
        (3, "with Energy factor 0 and Safety factor 5 the mean Dll rises",
         rises("mean_dll"), 8, ("generations", 30)),
    ],
    "04-selection-off": [
        (1, "with every fitness 0 the total fitness is 0 at every generation change",
         lambda rows: all(int(r["total_fitness"]) == 0 for r in rows), 10,
         ("generations", 30)),
        (1, "with every fitness 0 the spread of Spd falls",
         falls("sd_spd"), 8, ("generations", 30)),
        (1, "with every fitness 0 the mean Spd rises in some runs and falls in others",
         rises("mean_spd"), (1, 9), ("generations", 30)),
        (2, "with every fitness 0 and Mutation factor 0 the genes stop changing after "
            "generation 1",
         lambda rows: len({r["mean_spd"] + r["sd_spd"] + r["mean_hunt"]
                           for r in rows if int(r["generation"]) >= 1}) == 1, 10,
         ("generations", 30)),
    ],
    "05-your-project": [
        (1, "with the same settings, runs differ: the mean Spd at generation 10 of the "
            "fastest and the slowest run differ by more than 0.5",
         None, "spread", ("generations", 30)),
        (2, "with Population Size 35 no stranger fits and no generation ends",
         lambda rows: generations_reached(rows) == 0, 10, ("frames", 3000)),
    ],
}


def replicate_seeds(sweep, work):
    """The starts of the replicates, as the sweep plans them."""
    toml = work / "replicates.toml"
    toml.write_text(f"frames = 1\nreplicates = {REPLICATES}\n")
    planned = subprocess.run([sweep, "plan", str(toml), "--out", str(work / "replicates")],
                             check=True, capture_output=True, text=True).stdout
    return [line.split("--seed ")[1].split()[0] for line in planned.splitlines()]


def run_step(headless, script, seed, until):
    kind, n = until
    limit = ["--frames", "200000", "--until-generation", str(n)] if kind == "generations" \
        else ["--frames", str(n)]
    done = subprocess.run([headless, "--seed", seed, *limit, "--script", str(script),
                           "--generations", "-"], capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit(f"{script} with --seed {seed}: exit {done.returncode}: "
                         f"{done.stderr.strip()}")
    return [row for row in csv.DictReader(io.StringIO(done.stdout)) if row["run"] == "1"]


def check(headless, sweep, lessons, lesson, work):
    work.mkdir(parents=True, exist_ok=True)
    seeds = replicate_seeds(sweep, work)
    folder = lessons / lesson
    runs = {}
    failures = []
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for step, sentence, holds, needed, until in CLAIMS[lesson]:
            script = folder / f"step{step}.script"
            if (step, until) not in runs:
                runs[step, until] = list(pool.map(
                    lambda seed: run_step(headless, script, seed, until), seeds))
            results = runs[step, until]
            if needed == "spread":
                at_10 = [num(at(rows, 10), "mean_spd") for rows in results]
                shown = max(at_10) - min(at_10)
                good = shown > 0.5
                said = f"{shown:.2f} between the runs"
            else:
                count = sum(1 for rows in results if holds(rows))
                low, high = needed if isinstance(needed, tuple) else (needed, REPLICATES)
                good = low <= count <= high
                said = f"{count} of {REPLICATES} runs"
            print(f"{lesson} step {step}: {sentence}: {said}")
            if not good:
                failures.append(f"{folder / 'lesson.md'}: step {step}: '{sentence}' does not "
                                f"hold: {said}")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


def main(argv):
    if len(argv) == 3 and argv[1:] == ["-", "list"]:
        print("\n".join(CLAIMS))
        return 0
    if len(argv) != 6:
        print(__doc__, file=sys.stderr)
        return 2
    headless, sweep, lessons, lesson, work = argv[1:]
    return check(headless, sweep, pathlib.Path(lessons), lesson, pathlib.Path(work) / lesson)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
