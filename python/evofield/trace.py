"""The trace (docs/trace-format.md) as tables."""
import collections
import json

import numpy as np
import pandas as pd

from ._files import open_text
from .errors import FormatError

GENES = ("spd", "rebound", "acc", "dll", "hunt", "cll", "clash")
SETTINGS = ("FieldWidth", "FieldHeight", "EnergyFactor", "SafetyFactor", "SurvivorsPercent",
            "MutationFactor", "MaxEnergyDose", "MaxSafetyDose", "DriftAcceleration",
            "PopulationSize", "NeighbourCount", "ContactRangeSq", "StrangerIdleDose",
            "StrangerContactDose")
_FRAME_FIELDS = ("frame", "pop", "auto", "generation_over", "generation", "total_fitness", "rng")
_CREATURE_FIELDS = ("kind", "colour", "energy", "safety", "fitness", "x", "y", "px", "py", "vx",
                    "vy")
_REAL_FIELDS = {"x", "y", "px", "py", "vx", "vy"}
_FRAME_PREFIX = '{"type":"frame","frame":'

Trace = collections.namedtuple("Trace", "frames creatures starts end")
Trace.__doc__ = """A trace read into tables.

frames: one row per `frame` line: `run` (1 for the first population made, one more for
    each later one), `frame` (from 1, counting across runs), `pop` (creatures alive),
    `auto`, `generation_over` (booleans), `generation` (generation changes in this run),
    `total_fitness` (the roulette's range at the latest change), `rng` (the random
    source's state at the frame's end, 0 to 2**32 - 1).
creatures: one row per creature of every `frame` line, in long form: `frame`, `slot`
    (from 1), `kind` (0 native, 1 stranger), `colour` (palette index), `energy`,
    `safety`, `fitness` (whole numbers), `x`, `y`, `px`, `py` (pixels), `vx`, `vy`
    (pixels a frame), the seven genes `spd`, `rebound`, `acc`, `dll`, `hunt`, `cll`,
    `clash`, and `neighbour_1` ... `neighbour_K` (slots watched; K the largest
    NeighbourCount of the trace, missing values where a run watches fewer).
starts: one row per `start` line: `run`, `frame` (frames drawn before it), `auto`, `rng`,
    `pop`, then the fourteen settings by their names.
end: the `end` line as a dict (`frame`, `reason`, `digest`), or None for a run that did
    not finish.
Every Real is the exact double the program had."""


def read_trace(path, frames=None, chunk_frames=2000):
    """Reads a trace, plain (`.jsonl`) or compressed (`.zst`), into a `Trace`.

    frames: None for every frame, or (first, last) (both included) to read only the frame
    lines of that range; lines before it are skipped without being parsed, and reading
    stops after it. The file is read `chunk_frames` lines at a time, so the Python objects
    of only one chunk are alive at once."""
    first, last = (None, None) if frames is None else frames
    builder = _Builder()
    chunk = []
    run = 0
    with open_text(path) as text:
        for number, line in enumerate(text, 1):
            if line.startswith(_FRAME_PREFIX):
                if first is not None:
                    frame = _frame_number(line, path, number)
                    if frame < first:
                        continue
                    if frame > last:
                        break
                chunk.append((run, number, line))
                if len(chunk) >= chunk_frames:
                    _add(builder, chunk, path)
                    chunk = []
                continue
            record = _parse(line, path, number)
            kind = record.get("type")
            if kind == "start":
                run += 1
                try:
                    builder.add_start(run, record)
                except (KeyError, TypeError):
                    raise FormatError(path, "a start line without its fields", number) from None
            elif kind == "end":
                builder.end = record
            elif kind != "frame":
                raise FormatError(path, f"a line of type {kind!r}", number)
            else:
                raise FormatError(path, "a frame line whose fields are out of order", number)
    if chunk:
        _add(builder, chunk, path)
    return builder.trace()


def _add(builder, chunk, path):
    try:
        builder.add_frames(chunk, path)
    except (KeyError, TypeError, ValueError):
        raise _fields_missing(chunk, path) from None


def _fields_missing(chunk, path):
    """The first frame line of `chunk` that lacks a field, as a FormatError."""
    for run, number, line in chunk:
        record = _parse(line, path, number)
        try:
            [record[f] for f in _FRAME_FIELDS]
            for c in record["creatures"]:
                [c[f] for f in (*_CREATURE_FIELDS, "genes", "neighbours")]
        except (KeyError, TypeError):
            return FormatError(path, "a frame line without its fields", number)
    return FormatError(path, "frame lines of different kinds of creature")


def _frame_number(line, path, number):
    end = line.find(",", len(_FRAME_PREFIX))
    try:
        return int(line[len(_FRAME_PREFIX):end])
    except ValueError:
        raise FormatError(path, "a frame line without a frame number", number) from None


def _parse(line, path, number):
    try:
        record = json.loads(line)
    except ValueError as error:
        raise FormatError(path, f"not a JSON line ({error.msg})", number) from None
    if not isinstance(record, dict) or not line.endswith("\n"):
        raise FormatError(path, "not a whole trace line", number)
    return record


class _Builder:
    def __init__(self):
        self.frame_parts = []
        # Each chunk's creature columns, joined column by column at the end, so the whole
        # table is never held twice.
        self.creature_chunks = []
        self.starts = []
        self.end = None

    def add_start(self, run, record):
        row = {"run": run, "frame": record["frame"], "auto": record["auto"],
               "rng": record["rng"], "pop": record["pop"]}
        row.update({name: record["settings"][name] for name in SETTINGS})
        self.starts.append(row)

    def add_frames(self, chunk, path):
        runs, records = [], []
        for run, number, line in chunk:
            records.append(_parse(line, path, number))
            runs.append(run)
        frame_columns = {"run": np.array(runs, dtype=np.int64)}
        for field in _FRAME_FIELDS:
            frame_columns[field] = [r[field] for r in records]
        self.frame_parts.append(pd.DataFrame(frame_columns))

        creatures = [c for r in records for c in r["creatures"]]
        counts = np.fromiter((len(r["creatures"]) for r in records), dtype=np.int64,
                             count=len(records))
        frame_numbers = np.fromiter((r["frame"] for r in records), dtype=np.int64,
                                    count=len(records))
        starts = np.cumsum(counts) - counts
        columns = {"frame": np.repeat(frame_numbers, counts),
                   "slot": np.arange(len(creatures), dtype=np.int64) - np.repeat(starts, counts) + 1}
        for field in _CREATURE_FIELDS:
            columns[field] = np.array([c[field] for c in creatures],
                                      dtype=np.float64 if field in _REAL_FIELDS else np.int64)
        genes = np.array([c["genes"] for c in creatures], dtype=np.float64).reshape(-1, 7)
        for index, gene in enumerate(GENES):
            columns[gene] = genes[:, index]
        lists = [c["neighbours"] for c in creatures]
        width = max((len(n) for n in lists), default=0)
        if all(len(n) == width for n in lists):
            slots = np.array(lists, dtype=np.int64).reshape(-1, width)
        else:
            slots = np.zeros((len(lists), width), dtype=np.int64)  # 0: no such neighbour
            for row, n in enumerate(lists):
                slots[row, :len(n)] = n
        for index in range(width):
            columns[f"neighbour_{index + 1}"] = slots[:, index]
        self.creature_chunks.append((len(creatures), columns))

    def trace(self):
        frames = (pd.concat(self.frame_parts, ignore_index=True) if self.frame_parts
                  else pd.DataFrame({"run": [], "frame": []}, dtype=np.int64))
        names = list(dict.fromkeys(name for _, chunk in self.creature_chunks for name in chunk))
        columns = {}
        for name in names:
            # Runs that watch fewer neighbours lack the last columns: 0 there, shown as missing.
            joined = np.concatenate([chunk.pop(name, None) if name in chunk
                                     else np.zeros(rows, dtype=np.int64)
                                     for rows, chunk in self.creature_chunks])
            if name.startswith("neighbour_") and (joined == 0).any():
                joined = pd.array(np.where(joined == 0, None, joined), dtype="Int64")
            columns[name] = joined
        self.creature_chunks = []
        creatures = (pd.DataFrame(columns, copy=False) if columns
                     else pd.DataFrame({"frame": [], "slot": []}, dtype=np.int64))
        starts = pd.DataFrame(self.starts, columns=["run", "frame", "auto", "rng", "pop",
                                                    *SETTINGS])
        return Trace(frames, creatures, starts, self.end)
