// The page's lineage in a real headless Chromium (Debian's), driven by puppeteer-core:
//   node lineage_test.js SITE_DIR NATIVE_RUNNER WORK_DIR
// - a script in the address (twelve natives, strangers, automatic mode, generation changes
//   by B) is played; paused at a frame, the Lineage download equals, byte for byte, the
//   table the native runner writes with --lineage for the same script and frames;
// - a click on a child of a generation change shows its id, parents, crossover point and
//   mutated genes as the runner's table has them, and its Ancestry back to the first
//   population, whose nodes show their genes when clicked.
// Written for the Node.js of Debian 12 (18).
"use strict";

const fs = require("fs");
const path = require("path");

const {execFileSync} = require("child_process");
const {check, sleep, status, waitFor, runInChromium} = require("./chromium_harness");

const [siteDir, nativeRunner, workDir] = process.argv.slice(2).map((a) => a && path.resolve(a));
if (!siteDir || !nativeRunner || !workDir) {
  console.error("usage: node lineage_test.js SITE_DIR NATIVE_RUNNER WORK_DIR");
  process.exit(2);
}
fs.mkdirSync(workDir, {recursive: true});

const kScript = [
  "key P", "key BACKSPACE", "key BACKSPACE", "type 12", "key ENTER", "key S",
  "at 3", "key SPACE", "key SPACE", "key a", "at 40", "key B", "at 90", "key B",
].join("\n") + "\n";

// The CSV's rows by id, the quoted ancestor list read as one field.
function csvRows(text) {
  const [header, ...lines] = text.trim().split("\n");
  const columns = header.split(",");
  return lines.map((line) => {
    const fields = line.match(/("[^"]*"|[^,]*)(,|$)/g).map((f) => f.replace(/,$/, "").replace(/"/g, ""));
    return Object.fromEntries(columns.map((c, i) => [c, fields[i]]));
  });
}

runInChromium(siteDir, async (browser, base) => {
  const page = await browser.newPage();
  await page.setViewport({width: 1200, height: 900});
  page.on("pageerror", (e) => check(false, "the page's script failed: " + e.message));
  const downloads = path.join(workDir, "downloads");
  fs.rmSync(downloads, {recursive: true, force: true});
  fs.mkdirSync(downloads, {recursive: true});
  const cdp = await page.target().createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", {behavior: "allow", downloadPath: downloads});

  await page.goto(base + "#script=" + encodeURIComponent(kScript));
  if (!(await waitFor(page, () => +document.getElementById("status").dataset.frame >= 150,
                      "the script starts the run"))) throw new Error("no run");
  await page.click("#pause");
  await waitFor(page, () => document.getElementById("status").dataset.paused === "true", "paused");
  const frame = +(await status(page)).frame;
  check(+(await status(page)).generation >= 2, "generations changed by B");

  // The download, and the native runner's table of the same frames.
  await page.click("#download-lineage");
  let file = null;
  for (let i = 0; i < 100 && !file; ++i) {
    await sleep(100);
    const done = fs.readdirSync(downloads).filter((n) => n.endsWith(".csv"));
    if (done.length) file = path.join(downloads, done[0]);
  }
  check(file !== null, "the Lineage button downloads a CSV file");
  const scriptFile = path.join(workDir, "lineage.script");
  fs.writeFileSync(scriptFile, kScript);
  const nativeTable = path.join(workDir, "native-lineage.csv");
  execFileSync(nativeRunner, ["--script", scriptFile, "--frames", String(frame),
                              "--lineage", nativeTable]);
  const native = fs.readFileSync(nativeTable);
  if (file) {
    const downloaded = fs.readFileSync(file);
    check(downloaded.equals(native), "the download equals the runner's --lineage of " + frame +
                                     " frames byte for byte (" + downloaded.length + " and " +
                                     native.length + " bytes)");
  }

  // A child of the last change: the inspector shows its lineage as the table has it.
  const rows = csvRows(native.toString());
  const target = await page.evaluate(() => {
    const r = document.getElementById("picture").getBoundingClientRect();
    return creatures().filter((c) => c.kind === 0 && c.x > 20 && c.x < 460 && c.y > 20 &&
                                     c.y < 330).map((c) => ({
      x: r.left + (c.x + 0.5) * r.width / 640, y: r.top + (c.y + 0.5) * r.height / 350,
      genes: c.genes}));
  });
  const child = target.map((t) => ({t, row: rows.find((row) =>
      row.destruction_time === "" && row.crossover_point !== "" &&
      ["spd", "rebound", "acc", "dll", "hunt", "cll", "clash"].every((g, i) => +row[g] === t.genes[i]))}))
      .find((m) => m.row);
  check(child !== undefined, "a child of a generation change to click");
  if (child) {
    await page.mouse.click(child.t.x, child.t.y);
    await waitFor(page, () => !document.getElementById("lineage").hidden, "the lineage is shown");
    const shown = await page.$$eval("#lineage-table tr", (trs) => trs.map((tr) => tr.cells[1].textContent));
    const r = child.row;
    const parents = r.ancestor_list.replace(/[\[\]]/g, "").split(",").join(" and ");
    check(shown[0].startsWith(r.id + " (run 1, generation " + r.generation + ")"),
          "its id and generation: " + shown[0]);
    check(shown[1] === parents, "its parents: " + shown[1] + " (the table: " + r.ancestor_list + ")");
    check(shown[2].startsWith(r.crossover_point + " "), "its crossover point: " + shown[2]);
    const names = ["Spd", "Rebound", "Acc", "Dll", "Hunt", "Cll", "Clash"];  // as the page shows them
    const mutated = r.mutated_genes ? r.mutated_genes.split(";").map((g) => names[+g]).join(", ")
                                    : "none";
    check(shown[3] === mutated, "its mutated genes: " + shown[3] + " (the table: " +
                                r.mutated_genes + ")");
    // The Ancestry: the creature at the top, its parents below it, back to generation 0.
    const nodes = await page.$$eval("#ancestry-tree button.ancestor", (bs) => bs.map((b) => b.textContent));
    check(nodes[0].startsWith(r.id + " "), "the Ancestry starts at the creature: " + nodes[0]);
    check(nodes.some((n) => / · g0/.test(n)), "and reaches the first population: " + nodes.join(" | "));
    const firstParent = r.ancestor_list.replace(/[\[\]]/g, "").split(",")[0];
    await page.click("#ancestry-tree button.ancestor[data-id='" + firstParent + "']");
    const genes = await page.$eval("#ancestry-genes", (e) => e.textContent);
    const parentRow = rows.find((row) => row.id === firstParent);
    check(genes.startsWith(firstParent + ": Spd " + (+parentRow.spd).toFixed(4)),
          "a click on its first parent shows that one's genes: " + genes);
  }
  await page.screenshot({path: path.join(workDir, "lineage.png")});
  await page.close();
});
