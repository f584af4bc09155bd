"""An experiment's folder (docs/sweep.md) as tables."""
import collections
import json
import os
import pathlib

import pandas as pd

from .errors import FormatError
from .tables import read_csv_exactly

SETTINGS = ("EnergyFactor", "SafetyFactor", "SurvivorsPercent", "MutationFactor",
            "MaxEnergyDose", "MaxSafetyDose", "PopulationSize", "NeighbourCount")

Sweep = collections.namedtuple("Sweep", "runs generations long summary tests folder")
Sweep.__doc__ = """An experiment's folder read into tables.

runs: one row per complete run (its `runs/I/run.json`): `task`, the eight settings, `seed`,
    `frames` (frames drawn), the end `reason`, and `draws` (random draws made) where the
    sweep counts them.
generations: collect's `generations.csv`, one row per run and generation (`task`, the
    settings, `seed`, then the runner's columns); with `long` it is also in long form.
long: one row per run, generation and measure (`task`, the settings, `seed`,
    `generation`, `measure`, `value`): collect's `long.csv` where it wrote one, else
    made here from `generations`.
summary: collect's `summary.csv`, a row per settings combination and generation, with
    `C_mean`, `C_sd`, `C_n` (and, where the sweep writes them, `C_se`, `C_ci_low`,
    `C_ci_high`: the standard error and 95 % confidence interval of the mean) for each
    column C.
tests: collect --compare's `tests.csv`, or None.
folder: the folder read."""

_ID_COLUMNS = ("task", *SETTINGS, "seed", "run", "frame", "generation")


def read_sweep(folder):
    """Reads an experiment's folder after `evofield-sweep collect`."""
    folder = pathlib.Path(os.fspath(folder))
    generations_path = folder / "generations.csv"
    if not generations_path.exists():
        raise FormatError(folder, "no generations.csv: run evofield-sweep collect first")
    generations = read_csv_exactly(generations_path, ("task", "seed"))
    runs = _runs(folder)
    long_path = folder / "long.csv"
    if long_path.exists():
        long = read_csv_exactly(long_path, ("task", "measure", "value"))
    else:
        ids = [c for c in _ID_COLUMNS if c in generations.columns and c not in ("run", "frame")]
        long = generations.drop(columns=[c for c in ("run", "frame") if c in generations])
        long = long.melt(id_vars=ids, var_name="measure", value_name="value")
    summary_path = folder / "summary.csv"
    summary = read_csv_exactly(summary_path) if summary_path.exists() else None
    tests_path = folder / "tests.csv"
    tests = read_csv_exactly(tests_path) if tests_path.exists() else None
    return Sweep(runs, generations, long, summary, tests, str(folder))


def _runs(folder):
    rows = []
    for run_json in sorted((folder / "runs").glob("*/run.json"), key=lambda p: int(p.parent.name)):
        try:
            provenance = json.loads(run_json.read_text())
        except ValueError as error:
            raise FormatError(run_json, f"not JSON ({error})") from None
        row = {"task": int(run_json.parent.name)}
        settings = provenance.get("settings") or [{}]
        # One settings object per population the run made; a sweep's run makes one.
        row.update({name: settings[0].get(name) for name in SETTINGS})
        row["seed"] = provenance.get("seed")
        row["frames"] = provenance.get("frames_drawn")
        row["reason"] = provenance.get("end")
        if "draws" in provenance:
            row["draws"] = provenance["draws"]
        rows.append(row)
    return pd.DataFrame(rows)
