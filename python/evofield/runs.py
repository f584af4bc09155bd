"""Runs and sweeps started from Python, through the project's own programs."""
import collections
import json
import os
import pathlib
import shlex
import shutil
import tempfile

from . import programs
from .sweep import read_sweep
from .tables import read_generations, read_lineage
from .toml_text import experiment_text
from .trace import read_trace

Run = collections.namedtuple("Run", "generations trace lineage provenance folder")
Run.__doc__ = """What run() gives: the tables asked for (None for those not asked), the
provenance as a dict, and `folder` (the run's files when `folder` was given, else None)."""

# Each output: the runner's option and the file's name in the run's folder.
OUTPUTS = {"generations": ("--generations", "generations.csv"),
           "trace": ("--trace", "trace.jsonl"),
           "lineage": ("--lineage", "lineage.csv"),
           "provenance": ("--provenance", "run.json")}


def run(settings=None, frames=None, seed=0, script=None, outputs=("generations",),
        generations=None, auto=False, stranger_every=0, generation_every=0, folder=None,
        headless=None, sweep=None, timeout=None):
    """Runs evofield headless once and reads what it wrote.

    The run is planned as evofield-sweep plans one run of an experiment: `settings` (a dict
    of the eight settings by their names, e.g. {"MutationFactor": 0.6}) are typed through
    the setup screen's editor, S starts, then `auto` presses A in frame 1, `stranger_every`
    K drops a stranger in frames K, 2K, ... and `generation_every` K breeds in frames K,
    2K, .... `frames` is the frame limit and `generations` the generation to stop at
    (where the sweep knows that key); `seed` the random source's starting state. `script`,
    runner-script text, is added after the planned events. So the tables are byte for byte
    what the command `evofield-sweep plan` prints gives.

    outputs: any of "generations", "trace", "lineage", "provenance". `folder`: where to
    keep the files (a new folder), else they are removed after reading. The programs are
    found by find_program (or given as `headless`, `sweep`). A failure raises
    EvofieldError with the program's one-line message and exit code."""
    unknown = [name for name in outputs if name not in OUTPUTS]
    if unknown:
        raise ValueError(f"no output {unknown[0]!r}; choose from {', '.join(OUTPUTS)}")
    experiment = {}
    if frames is not None:
        experiment["frames"] = frames
    if generations is not None:
        experiment["generations"] = generations
    experiment.update({"seeds": [seed], "auto": bool(auto), "stranger_every": stranger_every,
                       "generation_every": generation_every})
    if settings:
        experiment["settings"] = dict(settings)
    work = pathlib.Path(tempfile.mkdtemp(prefix="evofield-run-"))
    try:
        command = _planned_command(experiment, work, headless, sweep)
        run_dir = work / "experiment" / "runs" / "1"
        if script:
            with open(run_dir / "run.script", "a") as f:
                f.write("# added by evofield.run()\n" + script.rstrip("\n") + "\n")
        # The plan's own table goes where the outputs asked for go.
        command = _without_option(command, "--generations")
        for name in outputs:
            option, file_name = OUTPUTS[name]
            command += [option, str(run_dir / file_name)]
        programs.call(command, timeout=timeout)
        result = Run(
            generations=read_generations(run_dir / "generations.csv")
            if "generations" in outputs else None,
            trace=read_trace(run_dir / "trace.jsonl") if "trace" in outputs else None,
            lineage=read_lineage(run_dir / "lineage.csv") if "lineage" in outputs else None,
            provenance=json.loads((run_dir / "run.json").read_text())
            if "provenance" in outputs else None,
            folder=None)
        if folder is not None:
            shutil.copytree(run_dir, folder)
            result = result._replace(folder=str(folder))
        return result
    finally:
        shutil.rmtree(work, ignore_errors=True)


def sweep(experiment, out=None, jobs=None, compare=None, headless=None, sweep=None,
          timeout=None):
    """Runs an experiment with evofield-sweep (run, then collect) and reads its folder.

    experiment: a dict of the experiment file's keys (docs/sweep.md), written as TOML
    beside `out`, or the path of a TOML file. out: the experiment's folder (default: a new
    temporary folder, kept, for a dict; the sweep's default beside the file for a path).
    jobs: runs at once (default every core). compare: a setting whose values collect
    compares in tests.csv (`collect --compare`). Returns read_sweep(out)."""
    sweep_program = programs.find_program("evofield-sweep", sweep)
    if isinstance(experiment, dict):
        if out is None:
            out = pathlib.Path(tempfile.mkdtemp(prefix="evofield-sweep-")) / "experiment"
        out = pathlib.Path(out)
        out.parent.mkdir(parents=True, exist_ok=True)
        toml = out.parent / (out.name + ".toml")
        toml.write_text(experiment_text(experiment))
    else:
        toml = pathlib.Path(experiment)
        out = pathlib.Path(out) if out is not None else toml.with_suffix("")
    common = ["--out", str(out)]
    if headless is not None:
        common += ["--headless", programs.find_program("evofield-headless", headless)]
    run_command = [sweep_program, "run", str(toml), *common]
    if jobs is not None:
        run_command += ["-j", str(jobs)]
    programs.call(run_command, timeout=timeout)
    collect = [sweep_program, "collect", str(toml), *common]
    if compare is not None:
        collect += ["--compare", compare]
    programs.call(collect, timeout=timeout)
    return read_sweep(out)


def _planned_command(experiment, work, headless, sweep_program):
    toml = work / "experiment.toml"
    toml.write_text(experiment_text(experiment))
    command = [programs.find_program("evofield-sweep", sweep_program), "plan", str(toml),
               "--out", str(work / "experiment"),
               "--headless", programs.find_program("evofield-headless", headless)]
    planned = programs.call(command).splitlines()
    task, _, line = planned[0].partition("\t")
    return shlex.split(line)


def _without_option(command, option):
    if option not in command:
        return command
    at = command.index(option)
    return command[:at] + command[at + 2:]
