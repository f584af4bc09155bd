// The lineage in the page: the inspected creature's id, parents, crossover point and mutated
// genes, its Ancestry (its family back to the first population, each one clickable to show
// its genes), and the Lineage download, the table the runner writes with --lineage for the
// same run (docs/lineage.md). All of it is read from the program at frame boundaries.
"use strict";

const kAncestryDepth = 3;  // generations shown below the inspected creature; deeper on a click

// The export is called directly: while the program sleeps, ccall would take the sleep for
// its own and hand back a promise.
function lineageOf(call, argument) {
  const program = current && current.program;
  if (!program) return null;
  return JSON.parse(program.UTF8ToString(program[call](argument)));
}

let ancestryRoot = null;  // the id the Ancestry view starts from (the inspected, or clicked)
let ancestryShown = null;  // the id whose genes are shown below the tree
let lineageShownFor = null;

function geneList(genes) {
  return genes.map((v, i) => current.geneNames[i] + " " + v.toFixed(4)).join(", ");
}

function crossoverText(row) {
  const k = row.crossover;
  if (k === null) return "none";
  const [first, second] = [row.parents[0], row.parents[row.parents.length - 1]];
  if (k === 0) return "0 (every gene from " + second + ")";
  const from = k === 1 ? "gene 0" : "genes 0–" + (k - 1);
  return k + " (" + from + " from " + first + ", the rest from " + second + ")";
}

function lineageRows(row) {
  return [
    ["Id", row.id + " (run " + row.run + ", generation " + row.generation + ")"],
    ["Parents", row.parents.length ? row.parents.join(" and ") : "none (" +
                                     (row.kind === "native" ? "first population" : "stranger") + ")"],
    ["Crossover point", crossoverText(row)],
    ["Mutated genes", row.mutated.length ? row.mutated.map((g) => current.geneNames[g]).join(", ") : "none"],
  ];
}

// A node of the Ancestry tree and its parents below it, each id once in the whole tree.
function ancestryNode(id, depth, seen) {
  const li = document.createElement("li");
  const row = lineageOf("_evofield_lineage_of_id", id);
  const button = document.createElement("button");
  button.className = "ancestor";
  button.dataset.id = String(id);
  button.textContent = row ? id + " · g" + row.generation : id + " (unknown)";
  if (id === ancestryShown) button.setAttribute("aria-pressed", "true");
  button.addEventListener("click", () => {
    ancestryShown = id;
    // A node at the edge of the tree opens the tree from there.
    if (button.dataset.more) ancestryRoot = id;
    showAncestry();
  });
  li.appendChild(button);
  if (!row || row.parents.length === 0) return li;
  if (seen.has(id)) {
    button.textContent += " (above)";
    return li;
  }
  seen.add(id);
  if (depth >= kAncestryDepth) {
    button.dataset.more = "1";
    button.textContent += " …";
    return li;
  }
  const ul = document.createElement("ul");
  for (const parent of row.parents) ul.appendChild(ancestryNode(parent, depth + 1, seen));
  li.appendChild(ul);
  return li;
}

function showAncestry() {
  const tree = $("ancestry-tree");
  const genes = $("ancestry-genes");
  if (ancestryRoot === null) {
    tree.replaceChildren();
    genes.textContent = "";
    return;
  }
  const ul = document.createElement("ul");
  ul.appendChild(ancestryNode(ancestryRoot, 0, new Set()));
  tree.replaceChildren(ul);
  const shown = ancestryShown === null ? null : lineageOf("_evofield_lineage_of_id", ancestryShown);
  genes.textContent = shown ? shown.id + ": " + geneList(shown.genes) +
                                  (shown.end === null ? "" : " · gone in frame " + shown.end) : "";
}

// Called by the inspector with the creature it shows (null when closed).
function showLineage(c) {
  const box = $("lineage");
  const row = c ? lineageOf("_evofield_lineage_of_slot", c.slot) : null;
  if (!row) {
    box.hidden = true;
    $("lineage-table").dataset.row = "";
    lineageShownFor = null;
    ancestryRoot = ancestryShown = null;
    return;
  }
  box.hidden = false;
  const table = $("lineage-table");
  // Rows only when they changed: a new table costs the browser a new layout.
  const text = JSON.stringify(row);
  if (table.dataset.row === text) return;
  table.dataset.row = text;
  table.replaceChildren(...lineageRows(row).map(([name, value]) => {
    const tr = document.createElement("tr");
    for (const text of [name, String(value)]) {
      const td = document.createElement("td");
      td.textContent = text;
      tr.appendChild(td);
    }
    return tr;
  }));
  // A creature's family never changes: the tree is made again only for another creature.
  if (lineageShownFor !== row.id + "/" + row.run) {
    lineageShownFor = row.id + "/" + row.run;
    ancestryRoot = row.id;
    ancestryShown = row.id;
    showAncestry();
  }
}

function lineageTable() {
  const program = current && current.program;
  return program ? program.UTF8ToString(program._evofield_lineage_table()) : "";
}

function downloadLineage() {
  if (!current || !current.program) return;
  const a = document.createElement("a");
  a.download = "evofield-lineage-" + new Date().toISOString().replace(/[-:]/g, "").slice(0, 15) +
               ".csv";
  a.href = URL.createObjectURL(new Blob([lineageTable()], {type: "text/csv"}));
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

function wireLineage() {
  $("download-lineage").addEventListener("click", downloadLineage);
}
