// A lesson beside the program, a student's hand-in and the teacher's class view, in
// Debian's Chromium (puppeteer-core):
//   node lessons_test.js SITE_DIR NATIVE_RUNNER WORK_DIR
// - `#lesson=2&step=1` opens lesson 2 beside the program and plays the step's script; its
//   step buttons start the other steps; `lang=de` gives the page's words in German;
// - a student's run, "Hand in": the downloaded NAME.evofield-handin.json is verified by the
//   native runner (exit 0); a copy with an edited table is refused (exit 4) both with its
//   old digest and with one made anew;
// - the class view verifies the student's file and refuses the edited copies with the
//   reason, and its CSV has the listed columns; 30 hand-ins replay in it, and the time is
//   said (never asserted: machines are shared);
// - axe-core finds nothing on the lesson and on the class view.
// Written for the Node.js of Debian 12 (18).
"use strict";

const fs = require("fs");
const path = require("path");
const vm = require("vm");
const {execFileSync, spawnSync} = require("child_process");
const {check, sleep, waitFor, runInChromium} = require("./chromium_harness");

const [siteDir, nativeRunner, workDir] = process.argv.slice(2);
if (!siteDir || !nativeRunner || !workDir) {
  console.error("usage: node lessons_test.js SITE_DIR NATIVE_RUNNER WORK_DIR");
  process.exit(2);
}
fs.rmSync(workDir, {recursive: true, force: true});
fs.mkdirSync(workDir, {recursive: true});

// The page's own hand-in code, for files made here.
const handin = {TextEncoder, BigInt};
vm.runInNewContext(fs.readFileSync(path.join(siteDir, "handin.js"), "utf8") +
                       "\nthis.makeHandin = makeHandin; this.handinDigest = handinDigest;",
                   handin);

async function newPage(browser, downloads) {
  const page = await browser.newPage();
  await page.setViewport({width: 1400, height: 900});
  page.on("pageerror", (e) => check(false, "the page's script failed: " + e.message));
  if (downloads) {
    const cdp = await page.createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", {behavior: "allow", downloadPath: downloads});
  }
  return page;
}

async function waitForFile(folder, name, timeout = 30000) {
  for (let waited = 0; waited < timeout; waited += 100) {
    const file = path.join(folder, name);
    if (fs.existsSync(file) && fs.statSync(file).size > 0) {
      await sleep(200);  // the browser's write has ended
      return file;
    }
    await sleep(100);
  }
  return null;
}

function verifyNatively(file) {
  const done = spawnSync(nativeRunner, ["--verify-handin", file], {encoding: "utf8"});
  return {code: done.status, out: done.stdout, err: done.stderr};
}

async function axeClean(page, what, include) {
  await page.addScriptTag({path: require.resolve("axe-core/axe.min.js")});
  const result = await page.evaluate(async (inside) => {
    const r = await axe.run(inside ? {include: inside} : document,
                            {runOnly: ["wcag2a", "wcag2aa", "best-practice"]});
    return r.violations.map((v) => v.id + ": " + v.nodes.map((n) => n.target.join(" ")).join(", "));
  }, include);
  check(result.length === 0, "axe-core finds nothing on " + what +
                                 (result.length ? ": " + result.join("; ") : ""));
}

// The lesson, a student's run and the hand-in. Returns the hand-in's path.
async function studentHandsIn(browser, base) {
  const downloads = fs.mkdtempSync(path.join(workDir, "student-"));
  const page = await newPage(browser, downloads);
  await page.goto(base + "#lesson=2&step=1");
  await waitFor(page, () => !document.getElementById("lesson").hidden &&
                                document.querySelectorAll("#lesson-steps button").length === 3,
                "#lesson=2&step=1 shows lesson 2 with its three steps as buttons");
  // The lesson takes room from the picture, which keeps its 4:3 shape all the same.
  await waitFor(page, () => {
    const r = document.getElementById("picture").getBoundingClientRect();
    return r.width > 0 && Math.abs(r.width * 3 - r.height * 4) <= 4;
  }, "beside the lesson the picture keeps its 4:3 shape", 5000);
  const title = await page.$eval("#lesson-text", (e) => (e.querySelector("h2") || {}).textContent);
  check(title === "Lesson 2: What the hunt does", "the lesson's text is beside the program: " + title);
  await waitFor(page, () => document.getElementById("status").dataset.script === "done",
                "the step's script is played");
  check((await page.$eval("#status", (e) => e.dataset.session)) === "recording",
        "the step's run is recorded");
  // Step 2: one stranger in automatic mode; run fast until some generations have ended.
  await page.click("#lesson-steps button[data-step='2']");
  await waitFor(page, () => location.hash === "#lesson=2&step=2", "the step button opens step 2");
  await waitFor(page, () => document.getElementById("status").dataset.script === "done" &&
                                +document.getElementById("status").dataset.frame > 10,
                "step 2's script is played");
  await page.click("#fastest");
  await waitFor(page, () => +document.getElementById("status").dataset.generation >= 3,
                "generations end in step 2", 60000);
  await page.click("#pause");
  await axeClean(page, "the lesson beside the program", ["#lesson", "#about"]);
  await page.type("#handin-name", "Ada Lovelace");
  await page.type("#answer-claim", "The hunt ends generations; Spd rises.");
  await page.type("#answer-q1", "A stranger's death, in automatic mode.");
  await page.click("#handin");
  const file = await waitForFile(downloads, "Ada-Lovelace.evofield-handin.json");
  check(file !== null, "Hand in downloads Ada-Lovelace.evofield-handin.json");
  if (!file) return null;
  const said = await page.$eval("#lesson-status", (e) => e.textContent);
  check(/^Saved Ada-Lovelace\.evofield-handin\.json: \d+ generations\.$/.test(said),
        "the page says what it saved: " + said);
  const h = JSON.parse(fs.readFileSync(file, "utf8"));
  check(h.lesson === 2 && h.step === 2 && h.name === "Ada Lovelace" &&
            h.answers.some((a) => a.id === "q1" && a.text.startsWith("A stranger")),
        "the file holds the name, lesson 2, step 2 and the answers");
  const native = verifyNatively(file);
  check(native.code === 0 && /^verified: lesson 2, \d+ generations\n$/.test(native.out),
        "evofield-headless --verify-handin verifies it: " + JSON.stringify(native));
  // The German page.
  await page.goto(base + "#lesson=2&step=1&lang=de");
  await page.reload();
  await waitFor(page, () => document.getElementById("handin").textContent === "Abgeben" &&
                                document.documentElement.lang === "de",
                "lang=de gives the page's words in German");
  await waitFor(page, () => {
    const h = document.querySelector("#lesson-text h2");
    return h && h.textContent === "Lektion 2: Was die Jagd bewirkt" &&
           document.querySelectorAll("#lesson-questions textarea").length === 4 &&
           document.querySelector("#about summary").textContent === "Über das Modell";
  }, "and the lesson, its questions and the About panel in German");
  await page.close();
  return file;
}

function editedCopies(file) {
  const h = JSON.parse(fs.readFileSync(file, "utf8"));
  const lines = h.generations.split("\n");
  const fields = lines[2].split(",");
  fields[13] = String(Number(fields[13]) + 1);  // a better mean Spd at generation 1
  lines[2] = fields.join(",");
  const stale = Object.assign({}, h, {name: "Ada (edited)", generations: lines.join("\n")});
  const staleFile = path.join(workDir, "edited.evofield-handin.json");
  fs.writeFileSync(staleFile, JSON.stringify(stale));
  const anew = handin.makeHandin("Ada (digest anew)", h.lesson, h.step, h.answers, h.session,
                                 lines.join("\n"));
  const anewFile = path.join(workDir, "anew.evofield-handin.json");
  fs.writeFileSync(anewFile, JSON.stringify(anew));
  for (const [copy, reason] of [[staleFile, "its digest does not match"],
                                [anewFile, "the table differs from the replay's at line 3"]]) {
    const native = verifyNatively(copy);
    check(native.code === 4 && native.out === "" && native.err.includes(reason),
          "--verify-handin refuses " + path.basename(copy) + ": " + JSON.stringify(native));
  }
  return [staleFile, anewFile];
}

async function classView(browser, base, files, what) {
  const downloads = fs.mkdtempSync(path.join(workDir, "teacher-"));
  const page = await newPage(browser, downloads);
  await page.goto(base.replace("index.html", "class.html"));
  check(await page.$('link[rel="icon"]') !== null,
        "the class view names the page's icon (the browser asks for no missing favicon.ico)");
  const chooser = await page.$("#chooser");
  const started = Date.now();
  await chooser.uploadFile(...files);
  await waitFor(page, (n) => document.querySelectorAll("#class-table tbody tr").length === n &&
                                 document.body.dataset.verifiedIn !== undefined,
                what + ": every file replayed", 120000, files.length);
  const seconds = (Date.now() - started) / 1000;
  const rows = await page.$$eval("#class-table tbody tr", (trs) => trs.map((tr) => ({
    file: tr.dataset.file, verified: tr.dataset.verified,
    cells: Array.from(tr.cells).map((c) => c.textContent)})));
  return {page, downloads, rows, seconds};
}

async function teacher(browser, base, good, edited) {
  const {page, downloads, rows} = await classView(browser, base, [good, ...edited], "three files");
  const byFile = Object.fromEntries(rows.map((r) => [r.file, r]));
  const mine = byFile[path.basename(good)];
  check(mine && mine.verified === "true", "the class view verifies the student's file");
  const stale = byFile["edited.evofield-handin.json"];
  check(stale && stale.verified === "false" && stale.cells[4].includes("its digest does not match"),
        "and refuses the copy edited by hand, saying why: " + (stale && stale.cells[4]));
  const anew = byFile["anew.evofield-handin.json"];
  check(anew && anew.verified === "false" &&
            anew.cells[4].includes("the table differs from the replay's at line 3"),
        "and the copy with its digest made anew, saying why: " + (anew && anew.cells[4]));
  check((await page.$eval("#class-chart", (c) => c.dataset.students)) === "1",
        "the chart draws the one verified run");
  await axeClean(page, "the class view");
  await page.click("#download-table");
  const csv = await waitForFile(downloads, "class-table.csv");
  const header = csv ? fs.readFileSync(csv, "utf8").split("\r\n")[0] : "";
  check(header.startsWith("name,lesson,step,verified,reason,generations,final_fitness_mean,claim"),
        "Download class table gives the listed columns, then the answers: " + header);
  await page.close();
}

// Thirty students: each a run of lesson 2's step 2 from its own seed, recorded natively
// and handed in with the page's own code.
async function thirtyStudents(browser, base, lessonsDir) {
  const files = [];
  const script = path.join(lessonsDir, "02-the-hunt", "step2.script");
  for (let k = 1; k <= 30; ++k) {
    const session = path.join(workDir, "s" + k + ".ses");
    const table = path.join(workDir, "s" + k + ".csv");
    execFileSync(nativeRunner, ["--seed", String(k * 104729), "--script", script, "--frames",
                                "4000", "--record", session, "--generations", table]);
    const h = handin.makeHandin("Student " + k, 2, 2, [{id: "claim", text: "run " + k}],
                                fs.readFileSync(session, "utf8"), fs.readFileSync(table, "utf8"));
    const file = path.join(workDir, "student-" + k + ".evofield-handin.json");
    fs.writeFileSync(file, JSON.stringify(h));
    files.push(file);
  }
  const {page, rows, seconds} = await classView(browser, base, files, "thirty files");
  check(rows.length === 30 && rows.every((r) => r.verified === "true"),
        "all thirty are verified");
  const inPage = await page.evaluate(() => document.body.dataset.verifiedIn);
  console.log("note: the class view replayed 30 hand-ins in " + inPage + " s (" +
              seconds.toFixed(1) + " s from the upload), " +
              (await page.evaluate(() => navigator.hardwareConcurrency)) + " workers at most");
  check((await page.$eval("#class-chart", (c) => c.dataset.students)) === "30",
        "the chart draws thirty students of lesson 2, step 2");
  await page.screenshot({path: path.join(workDir, "class-view.png"), fullPage: true});
  await page.close();
}

runInChromium(siteDir, async (browser, base) => {
  const good = await studentHandsIn(browser, base);
  if (good) {
    const edited = editedCopies(good);
    await teacher(browser, base, good, edited);
  }
  await thirtyStudents(browser, base, path.join(siteDir, "lessons"));
});
