#!/usr/bin/env python3
"""End-to-end cases of the runner's lineage (--lineage, --newick): the family tree of a run
checked against the run's own trace and table of generations.

Usage: lineage_cases.py BINARY CASE WORKDIR   (CASE "list" prints the case names)
"""

import csv
import os
import sys

sys.dont_write_bytecode = True  # no compiled copies left in the source tree
import headless_support as support  # noqa: E402
from headless_support import (check, one_line, path, read_trace, run_command,  # noqa: E402
                              run_cases, script_file)

FRAMES = "1800"
# Two runs in automatic mode: strangers come and die, and each death changes the
# generation; B changes it besides, in the first run at first and in the second all along.
# The first run keeps the two fittest of twenty; the second keeps none.
B_FRAMES = list(range(60, 400, 60)) + list(range(1100, 1800, 60))
SCRIPT = ("key S\nat 3\nkey SPACE\nkey SPACE\nkey a\n" +
          "".join(f"at {f}\nkey B\n" for f in B_FRAMES if f < 1000) +
          "at 1000\nkey ESC\nsetup\nkey U\n" + "key BACKSPACE\n" * 4 + "type 0\nkey ENTER\n"
          "key S\nat 1050\nkey SPACE\n" +
          "".join(f"at {f}\nkey B\n" for f in B_FRAMES if f > 1000))
GENES = ["spd", "rebound", "acc", "dll", "hunt", "cll", "clash"]
LOW = [1.0, 0.1, 0.05, 0.0, 10.0, -5.0, 10.0]  # the range of a fresh random gene
HIGH = [8.0, 2.0, 0.8, 3.0, 40.0, -1.0, 50.0]


def run(*args):
    command = [support.BINARY, "--script", script_file(SCRIPT), "--frames", FRAMES, *args]
    return run_command(command, timeout=300)


def run_all(*extra):
    """The run with a trace, its generations and its lineage; returns the parsed files."""
    code, _, err = run("--trace", path("trace.jsonl"), "--generations", path("gen.csv"),
                       "--lineage", path("lineage.csv"), "--newick", path("tree.nwk"), *extra)
    check(code == 0, f"exit code {code}: {err}")
    return read_trace(path("trace.jsonl")), read_csv("gen.csv"), read_csv("lineage.csv")


def read_csv(name):
    with open(path(name), newline="") as f:
        return list(csv.DictReader(f))


def ancestors(row):
    text = row["ancestor_list"]
    check(text.startswith("[") and text.endswith("]"), f"ancestor list {text!r}")
    return [] if text == "[NONE]" else [int(part) for part in text[1:-1].split(",")]


def by_run_and_id(rows):
    table = {}
    for row in rows:
        key = (int(row["run"]), int(row["id"]))
        check(key not in table, f"id {key} twice")
        table[key] = row
    return table


def genes(row):
    return [float(row[g]) for g in GENES]


def mutated(row):
    return {int(g) for g in row["mutated_genes"].split(";")} if row["mutated_genes"] else set()


# --- cases ------------------------------------------------------------------------------


def case_outputs_change_nothing():
    code, _, err = run("--trace", path("plain.jsonl"), "--generations", path("plain.csv"))
    check(code == 0, f"exit code {code}: {err}")
    trace, generations, _ = run_all()
    deaths = [g for g in generations
              if int(g["generation"]) > 0 and int(g["frame"]) not in B_FRAMES]
    check(deaths, "no generation change by a stranger's death")
    for plain, other in (("plain.jsonl", "trace.jsonl"), ("plain.csv", "gen.csv")):
        with open(path(plain), "rb") as a, open(path(other), "rb") as b:
            check(a.read() == b.read(), f"{other} differs with --lineage and --newick")


def case_ids_and_ancestors():
    _, generations, rows = run_all()
    check(list(rows[0].keys())[:3] == ["id", "ancestor_list", "origin_time"], "first columns")
    table = by_run_and_id(rows)
    runs = sorted({run for run, _ in table})
    check(runs == [1, 2], f"runs {runs}")
    for run in runs:
        ids = sorted(i for r, i in table if r == run)
        check(ids == list(range(1, len(ids) + 1)), f"run {run}: ids not 1..{len(ids)}")
    for (run, ident), row in table.items():
        for parent in ancestors(row):
            check((run, parent) in table, f"run {run}: {ident} names {parent}, which is not there")
            check(parent < ident, f"{ident}: a parent entered later")
        if row["kind"] == "stranger":
            check(ancestors(row) == [] and row["crossover_point"] == "" and row["fitness"] == "",
                  f"stranger {ident}: {row}")
    # Only the creatures alive when the program ended have no destruction time: those of
    # the last run's last frame.
    alive = [row for row in rows if row["destruction_time"] == ""]
    check(alive and all(row["run"] == "2" for row in alive), "the living of the last run")
    # With no survivors every native is ended by a change: the fitness it earned is what
    # the table of generations summed up for that change.
    for change in (g for g in generations if g["run"] == "2" and int(g["generation"]) > 0):
        scored = [int(r["fitness"]) for r in rows
                  if r["run"] == "2" and r["destruction_time"] == change["frame"]
                  and r["fitness"] != ""]
        check(len(scored) == int(change["natives"]), f"frame {change['frame']}: {len(scored)}")
        check(max(scored) == int(change["fitness_best"]) and
              min(scored) == int(change["fitness_low"]),
              f"frame {change['frame']}: fitnesses {scored} against {change}")


def case_children_rebuilt_from_parents():
    trace, _, rows = run_all()
    table = by_run_and_id(rows)
    frames = {line["frame"]: line for line in trace if line["type"] == "frame"}
    children = 0
    born_in = {}
    for (run, ident), row in sorted(table.items()):
        parents = ancestors(row)
        if not parents:
            continue
        children += 1
        first = table[(run, parents[0])]
        second = table[(run, parents[-1])]
        k = int(row["crossover_point"])
        check(0 <= k <= 6, f"{ident}: crossover point {k}")
        rebuilt = []
        for g in range(7):
            inherited = genes(first)[g] if g < k else genes(second)[g]
            if g in mutated(row):
                value = genes(row)[g]
                check(LOW[g] <= value < HIGH[g] and value != inherited,
                      f"{ident}: gene {g} {value} is no fresh one")
                rebuilt.append(value)
            else:
                rebuilt.append(inherited)
        check(rebuilt == genes(row), f"{ident}: genes {genes(row)}, rebuilt {rebuilt}")
        born_in.setdefault((run, int(row["origin_time"])), []).append((ident, rebuilt))
    check(children > 200, f"only {children} children")
    # In the frame of a change the children hold the last native slots, in the order of
    # their ids.
    for (run, frame), born in born_in.items():
        natives = [c for c in frames[frame]["creatures"] if c["kind"] == 0]
        shown = [c["genes"] for c in natives[len(natives) - len(born):]]
        check(shown == [rebuilt for _, rebuilt in sorted(born)],
              f"frame {frame}: the children's genes differ from the trace's")


def newick_tree(name):
    import dendropy
    return dendropy.Tree.get(path=path(name), schema="newick", preserve_underscores=True,
                             suppress_internal_node_taxa=True, suppress_leaf_node_taxa=False)


def check_tree(tree, rows, leaves_expected, what):
    table = {int(r["id"]): r for r in rows if r["run"] == "2"}
    leaves = sorted(int(node.taxon.label) for node in tree.leaf_node_iter())
    check(leaves == sorted(leaves_expected), f"{what}: leaves {leaves}, expected "
          f"{sorted(leaves_expected)}")
    for node in tree.preorder_node_iter():
        label = node.taxon.label if node.is_leaf() else node.label
        if label is None:  # the root that joins the first population
            check(node is tree.seed_node, f"{what}: an unlabelled node inside")
            continue
        ident = int(label)
        check(ident in table, f"{what}: {ident} is not in the lineage")
        parent = node.parent_node
        if parent is None or parent.label is None:
            check(table[ident]["generation"] == "0", f"{what}: root {ident} not of generation 0")
            continue
        if node.is_leaf() and int(parent.label) == ident:
            check(node.edge.length == 0, f"{what}: {ident} as its own leaf")
            continue
        row = table[ident]
        check(ancestors(row)[0] == int(parent.label), f"{what}: {ident} under {parent.label}")
        length = int(row["generation"]) - int(table[int(parent.label)]["generation"])
        check(node.edge.length == length, f"{what}: {ident}'s branch {node.edge.length}")


def case_newick_is_the_tree_of_the_end_population():
    trace, generations, rows = run_all()
    end_frame = [line for line in trace if line["type"] == "frame"][-1]
    living = [row for row in rows if row["run"] == "2" and row["kind"] == "native" and
              row["destruction_time"] == ""]
    check(len(living) == len([c for c in end_frame["creatures"] if c["kind"] == 0]),
          "the living natives are the last frame's")
    check_tree(newick_tree("tree.nwk"), rows, [int(r["id"]) for r in living], "end")
    # Generation 3 of the last run: the natives born into it or before and still there after
    # its change (each later change replaced them all).
    change = {int(g["generation"]): int(g["frame"]) for g in generations if g["run"] == "2"}
    code, _, err = run("--newick", path("three.nwk"), "--newick-generation", "3")
    check(code == 0, f"exit code {code}: {err}")
    third = [int(r["id"]) for r in rows if r["run"] == "2" and r["kind"] == "native" and
             int(r["generation"]) == 3]
    check(third and all(int(r["destruction_time"]) == change[4] for r in rows
                        if r["run"] == "2" and r["generation"] == "3" and r["kind"] == "native"),
          "generation 3 lived until the fourth change")
    check_tree(newick_tree("three.nwk"), rows, third, "generation 3")


def case_newick_options_refused():
    for args, expected in (
            (["--newick-generation", "2"], "evofield-headless: --newick-generation needs --newick"),
            (["--newick", path("t.nwk"), "--newick-generation", "x"],
             "evofield-headless: --newick-generation: 'x' is not a whole number")):
        code, _, err = run(*args)
        check(code == 2 and one_line(err) == expected, f"{args}: {code} {err!r}")
    code, _, err = run("--newick", path("t.nwk"), "--newick-generation", "100000")
    check(code == 1 and one_line(err).startswith("--newick-generation: the last run reached "
                                                 "generation "), f"{code} {err!r}")
    check(not os.path.exists(path("t.nwk")), "a tree was written")
    code, _, err = run("--lineage", path("no/such/folder/l.csv"))
    check(code == 2 and "lineage" in one_line(err), f"{code} {err!r}")


def case_a_full_disk_ends_the_run():
    if not os.path.exists("/dev/full"):
        print("skipped: no /dev/full")
        return
    # The rows are written as creatures are destroyed; the run ends at the next frame's end,
    # cut like any run whose output failed, and the runner says why once.
    code, _, err = run("--lineage", "/dev/full", "--trace", path("trace.jsonl"))
    check(code == 1 and "No space left" in one_line(err) and "lineage" in err,
          f"full disk: {code} {err!r}")
    lines = read_trace(path("trace.jsonl"))
    check(lines[-1]["type"] == "frame" and lines[-1]["frame"] < int(FRAMES),
          f"the trace is cut at frame {lines[-1].get('frame')}")


def case_a_signal_keeps_the_rows_of_the_living():
    import signal
    import subprocess
    import time
    # An endless run, stopped once rows have been written: the table ends with the creatures
    # then alive, each row whole; no tree is written for a run that was cut.
    for name in ("cut.csv", "cut.nwk"):
        if os.path.exists(path(name)):
            os.remove(path(name))
    process = subprocess.Popen([support.BINARY, "--script", script_file(SCRIPT), "--frames", "0",
                                "--lineage", path("cut.csv"), "--newick", path("cut.nwk")],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    for _ in range(600):
        if os.path.exists(path("cut.csv")) and os.path.getsize(path("cut.csv")) > 200000:
            break
        time.sleep(0.05)
    process.send_signal(signal.SIGINT)
    _, err = process.communicate(timeout=60)
    check(process.returncode == 130, f"exit code {process.returncode}: {err}")
    rows = read_csv("cut.csv")
    check(len(rows) > 1000, f"{len(rows)} rows")
    with open(path("cut.csv"), "rb") as f:
        check(f.read().endswith(b"\n"), "the last line is whole")
    alive = [r for r in rows if r["destruction_time"] == ""]
    natives = [r for r in alive if r["kind"] == "native"]
    # The second run's population counts the stranger alive at the first run's ESC.
    check(len(natives) == 21 and all(r["run"] == "2" for r in alive) and
          rows[-len(alive):] == alive,
          f"the living last: {len(alive)} rows, {len(natives)} natives")
    check(not os.path.exists(path("cut.nwk")), "a tree of a cut run")


def docs_example():
    """The pandas example of docs/lineage.md, as it stands there."""
    docs = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs",
                        "lineage.md")
    with open(docs) as f:
        text = f.read()
    block = []
    for line in text[text.index("## Reading it with pandas"):].split("\n")[1:]:
        if line.startswith("    ") or line == "":
            block.append(line[4:])
        else:
            break
    return "\n".join(block)


def case_docs_example_reads_the_table():
    run_all()
    code = compile(docs_example(), "docs/lineage.md", "exec")
    printed = []
    here = os.getcwd()
    os.chdir(support.WORK)
    try:
        exec(code, {"print": lambda *args: printed.append(" ".join(map(str, args)))})
    finally:
        os.chdir(here)
    with open(path("tree.nwk")) as f:
        check(printed[-1] + "\n" == f.read(), f"the example's tree {printed[-1]!r} differs")


CASES = {name[len("case_"):]: f for name, f in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(run_cases(__doc__, CASES))
