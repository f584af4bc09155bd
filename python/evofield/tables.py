"""The runner's CSV tables: generations (docs/generations-csv.md) and lineage
(docs/lineage.md)."""
import os

import pandas as pd

from .errors import FormatError

GENERATIONS_FIRST_COLUMNS = ("run", "frame", "generation", "natives", "total_fitness",
                             "avg_spd", "avg_acc", "avg_dll", "avg_cll")
# Whole numbers that may be missing (generation 0 follows no generation; a creature no
# generation change ended has no fitness).
_OPTIONAL_WHOLE = {"fitness_best", "fitness_low", "crossover_point", "destruction_time",
                   "fitness", "strangers", "draws"}
_WHOLE = {"run", "frame", "generation", "natives", "total_fitness", "task", "seed", "id",
          "origin_time", "PopulationSize", "NeighbourCount", "replicate"}
_TEXT = {"ancestor_list", "kind", "mutated_genes", "measure", "reason"}


def read_csv_exactly(path, required=()):
    """A CSV table of evofield's, every Real read back as the exact double written (pandas'
    own fast parser can be one unit in the last place off), whole numbers as int64, those
    that may be missing as pandas' Int64."""
    path = os.fspath(path)
    try:
        with open(path, newline="") as f:
            header = f.readline().rstrip("\n").split(",")
    except OSError as error:
        raise FormatError(path, error.strerror or str(error)) from None
    missing = [c for c in required if c not in header]
    if missing:
        raise FormatError(path, f"no column {missing[0]!r}: not the table expected", 1)
    dtypes = {}
    for column in header:
        if column in _TEXT:
            dtypes[column] = "string"
        elif column in _OPTIONAL_WHOLE:
            dtypes[column] = "Int64"
        elif column in _WHOLE:
            dtypes[column] = "int64"
    try:
        return pd.read_csv(path, dtype=dtypes, float_precision="round_trip",
                           keep_default_na=False, na_values=[""])
    except (ValueError, pd.errors.ParserError) as error:
        raise FormatError(path, f"not a table of evofield's ({error})") from None


def read_generations(path):
    """The runner's table of generations (`--generations`): one row per population made
    and per generation change, columns as docs/generations-csv.md describes (`run`,
    `frame`, `generation`, `natives`, `total_fitness`, the four `avg_` genes, `strangers`,
    `fitness_best`, `fitness_mean`, `fitness_low` (missing in generation 0), and `mean_`
    and `sd_` of the seven genes)."""
    return read_csv_exactly(path, GENERATIONS_FIRST_COLUMNS)


def read_lineage(path):
    """The runner's lineage (`--lineage`), the ALife Data Standards phylogeny table: `id`,
    `ancestor_list` (text such as "[12,40]" or "[NONE]"), `origin_time` (frame entered),
    `run`, `generation`, `kind` ("native" or "stranger"), `crossover_point` (0 to 6,
    missing for the first population and strangers), `mutated_genes` (text "0;3", empty
    for none), the seven genes as made, `destruction_time` (frame left, missing for the
    living at the end) and `fitness` (missing where no generation change ended it).
    A column `ancestors` is added: the parents' ids as a tuple (empty for none)."""
    table = read_csv_exactly(path, ("id", "ancestor_list", "origin_time"))
    if "mutated_genes" in table:
        table["mutated_genes"] = table["mutated_genes"].fillna("")
    table["ancestors"] = [_ancestors(text, path) for text in table["ancestor_list"]]
    return table


def _ancestors(text, path):
    if not isinstance(text, str) or not (text.startswith("[") and text.endswith("]")):
        raise FormatError(path, f"ancestor_list {text!r} is not a bracketed list")
    inside = text[1:-1]
    if inside == "NONE":
        return ()
    try:
        return tuple(int(part) for part in inside.split(","))
    except ValueError:
        raise FormatError(path, f"ancestor_list {text!r} holds something but ids") from None
