#!/usr/bin/env python3
"""Writes experiment.ipynb beside this file, without outputs (the repository keeps it so;
CI executes it). Edit the cells here, then run this script."""
import pathlib

import nbformat

CELLS = [
    ("markdown", """\
# An evofield experiment, from design to figure

Does a stronger mutation change how fast the natives' speed gene evolves? This notebook
runs a small experiment with `evofield-sweep`: two values of `MutationFactor` × 10
replicates × 50 generations, in automatic mode, where every stranger's death brings a new
generation. It reads the tables into pandas, draws the mean speed gene with 95 %
confidence intervals, tests the difference at the last generation, and follows the
lineage of the best creature back to the first population.

Every run is exact: the same notebook gives the same numbers on any machine."""),
    ("code", """\
import pathlib, tempfile
import matplotlib.pyplot as plt
import evofield

print("runner:", evofield.find_program("evofield-headless"))
print("sweep: ", evofield.find_program("evofield-sweep"))"""),
    ("markdown", """\
## Design

One factor, `MutationFactor`, at two levels; everything else at its default. Runs end at
their 50th generation (`generations`), so every run is compared at the same point of its
evolution, whatever its length in frames. `replicates` spaces the runs' random states far
apart on the random source's cycle, so no two replicates share random draws (neighbouring
seeds would; see docs/sweep.md)."""),
    ("code", """\
design = {
    "description": "MutationFactor 0.1 against 0.6, 10 replicates, 50 generations",
    "frames": 400000,          # an upper bound: the runs end at generation 50
    "generations": 50,
    "replicates": 10,
    "auto": True,              # a stranger's death brings the next generation
    "stranger_every": 200,     # and a stranger comes every 200 frames besides
    "settings": {"MutationFactor": [0.1, 0.6]},
}
folder = pathlib.Path(tempfile.mkdtemp(prefix="evofield-notebook-")) / "mutation"
result = evofield.sweep(design, out=folder, compare="MutationFactor")
result.runs[["task", "MutationFactor", "seed", "frames", "reason"]].head(12)"""),
    ("markdown", """\
## The tables

`result.generations` has a row per run and generation, `result.long` the same values in
long form (one row per run, generation and measure), and `result.summary` a row per
setting and generation with the mean, standard deviation, standard error and 95 %
confidence interval of every column across the replicates."""),
    ("code", """\
per_run = result.generations.groupby("task")["generation"].max()
print("generations reached:", sorted(set(per_run)))
result.summary[["MutationFactor", "generation", "seeds", "mean_spd_mean", "mean_spd_ci_low",
                "mean_spd_ci_high"]].tail(4)"""),
    ("markdown", "## The figure: mean speed gene, mean ± 95 % confidence interval"),
    ("code", """\
fig, ax = plt.subplots(figsize=(7, 4), dpi=110)
for value, group in result.summary.groupby("MutationFactor"):
    ax.plot(group["generation"], group["mean_spd_mean"], label=f"MutationFactor {value}")
    ax.fill_between(group["generation"], group["mean_spd_ci_low"], group["mean_spd_ci_high"],
                    alpha=0.25)
ax.set_xlabel("generation")
ax.set_ylabel("mean Spd gene (pixels per frame)")
ax.set_title("The natives' speed bound over 50 generations (10 replicates each)")
ax.legend(frameon=False)
fig.tight_layout()"""),
    ("markdown", """\
## A test at the last generation

`collect --compare MutationFactor` wrote `tests.csv`: for every measure, the difference of
the means at the last generation every run reached, Welch's t-test, the Mann–Whitney test
and Cohen's d."""),
    ("code", """\
tests = result.tests
tests[tests["measure"].isin(["mean_spd", "mean_acc", "fitness_mean"])][
    ["measure", "generation", "n_a", "n_b", "mean_a", "mean_b", "welch_t", "welch_df", "welch_p",
     "cohens_d"]]"""),
    ("markdown", """\
## The lineage of the best creature

One more run, the first replicate at the stronger mutation, with its lineage: every
creature's parents. From the fittest native of the last generation that ended, follow the
first parent back to the first population: the mutation rate shows in how many genes each
ancestor's mutation replaced."""),
    ("code", """\
lineage = None
if "--lineage" in evofield.programs.call([evofield.find_program("evofield-headless"), "--help"]):
    one = evofield.run(settings={"MutationFactor": 0.6}, frames=400000, generations=50,
                       seed=int(result.runs["seed"].iloc[-1]), auto=True, stranger_every=200,
                       outputs=["generations", "lineage"])
    lineage = one.lineage.set_index("id")
    ended = lineage[lineage["fitness"].notna()]
    last = ended[ended["generation"] == ended["generation"].max()]
    best = last["fitness"].astype("float").idxmax()
    line, at = [], best
    while True:
        line.append(at)
        parents = lineage.loc[at, "ancestors"]
        if not parents:
            break
        at = parents[0]
    ancestry = lineage.loc[line, ["generation", "ancestor_list", "crossover_point",
                                  "mutated_genes", "spd", "fitness"]]
    # Survivors keep their ids, so an ancestor may be several generations older than its child.
    print(f"creature {best} (born into generation {lineage.loc[best, 'generation']}): "
          f"{len(line) - 1} ancestors back to the first population")
    display(ancestry.head(10))
else:
    print("this runner writes no lineage")"""),
]


def main():
    notebook = nbformat.v4.new_notebook()
    notebook.metadata["kernelspec"] = {"name": "python3", "display_name": "Python 3",
                                       "language": "python"}
    for number, (kind, text) in enumerate(CELLS, 1):
        cell = (nbformat.v4.new_markdown_cell(text) if kind == "markdown"
                else nbformat.v4.new_code_cell(text))
        cell["id"] = f"cell-{number:02d}"  # stable, so the file changes only with its text
        notebook.cells.append(cell)
    nbformat.validate(notebook)
    path = pathlib.Path(__file__).with_name("experiment.ipynb")
    path.write_text(nbformat.writes(notebook) + "\n")
    print(f"wrote {path}")


if __name__ == "__main__":
    main()
