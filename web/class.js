// The class view: hand-ins dropped here are verified by replaying each one's session in a
// Web Worker (as many at once as the browser reports cores), the verified runs of a lesson
// step drawn on one chart, all of them listed with their answers.
"use strict";

const kMostFiles = 60;
const entries = [];  // {file, name, lesson, step, verified, reason, rows, answers}
const $ = (id) => document.getElementById(id);

function text(key) {
  return evofieldText(key);
}

function parseTable(csv) {
  const lines = csv.split("\n").filter((line) => line);
  if (lines.length < 1) return [];
  const header = lines[0].split(",");
  return lines.slice(1).map((line) => {
    const fields = line.split(",");
    const row = {};
    header.forEach((name, i) => { row[name] = fields[i]; });
    return row;
  });
}

async function verify(file) {
  const entry = {file: file.name, name: "", lesson: "", step: "", verified: false, reason: "",
                 rows: [], answers: []};
  let raw;
  try {
    raw = await file.text();
    const h = JSON.parse(raw);
    entry.name = String(h.name || "");
    entry.lesson = h.lesson;
    entry.step = h.step;
    entry.answers = Array.isArray(h.answers) ? h.answers : [];
    entry.rows = parseTable(String(h.generations || ""));
  } catch (x) {
    entry.reason = text("notAHandin");
    return entry;
  }
  const done = await runInWorker(["--verify-handin", "/handin.json"], {"/handin.json": raw});
  entry.verified = done.code === 0;
  const said = (done.code === 0 ? done.out : done.err).trim();
  entry.reason = done.code === 0 ? "" : said.replace(/^'\/handin\.json': not verified: /, "");
  if (done.code === 0) entry.summary = said;
  else entry.rows = [];  // a refused table is never drawn
  return entry;
}

async function verifyAll(files) {
  const list = Array.from(files).slice(0, kMostFiles - entries.length);
  if (files.length > list.length) $("progress").textContent = text("tooMany");
  const started = performance.now();
  let next = 0;
  let done = 0;
  const show = () => {
    $("progress").textContent = text("verifying").replace("{done}", done).replace("{all}", list.length);
  };
  show();
  const lanes = Math.max(1, Math.min(navigator.hardwareConcurrency || 2, list.length));
  await Promise.all(Array.from({length: lanes}, async () => {
    while (next < list.length) {
      const file = list[next++];
      entries.push(await verify(file));
      ++done;
      show();
      render();
    }
  }));
  const seconds = (performance.now() - started) / 1000;
  document.body.dataset.verifiedIn = seconds.toFixed(1);
  $("progress").textContent = text("verifiedIn").replace("{all}", list.length)
                                                .replace("{seconds}", seconds.toFixed(1));
  render();
}

function answerIds() {
  const ids = [];
  for (const e of entries)
    for (const a of e.answers) if (a && typeof a.id === "string" && !ids.includes(a.id)) ids.push(a.id);
  return ids;
}

function finalFitnessMean(e) {
  const last = e.rows[e.rows.length - 1];
  return e.verified && last && last.fitness_mean !== undefined ? last.fitness_mean : "";
}

function generations(e) {
  return e.verified ? e.rows.filter((r) => r.generation !== "0").length : "";
}

function cell(row, value, header) {
  const c = document.createElement(header ? "th" : "td");
  if (header) c.scope = "col";
  c.textContent = value;
  row.appendChild(c);
  return c;
}

function renderTable() {
  const ids = answerIds();
  const head = $("class-table").tHead;
  head.textContent = "";
  const hr = head.insertRow();
  for (const name of ["name", "lesson", "step", "verified", "reason", "generations",
                      "final_fitness_mean", ...ids]) cell(hr, name, true);
  const body = $("class-table").tBodies[0];
  body.textContent = "";
  for (const e of entries) {
    const r = body.insertRow();
    r.dataset.verified = String(e.verified);
    r.dataset.file = e.file;
    cell(r, e.name);
    cell(r, e.lesson);
    cell(r, e.step);
    cell(r, e.verified ? text("yes") : text("no")).className = e.verified ? "good" : "bad";
    cell(r, e.reason);
    cell(r, generations(e));
    cell(r, finalFitnessMean(e));
    for (const id of ids) {
      const a = e.answers.find((x) => x && x.id === id);
      cell(r, a ? String(a.text) : "");
    }
  }
  $("download-table").disabled = entries.length === 0;
}

function csvField(value) {
  const s = String(value);
  return /[",\n\r]/.test(s) ? '"' + s.replace(/"/g, '""') + '"' : s;
}

function classCsv() {
  const ids = answerIds();
  const lines = [["name", "lesson", "step", "verified", "reason", "generations",
                  "final_fitness_mean", ...ids].join(",")];
  for (const e of entries) {
    lines.push([e.name, e.lesson, e.step, e.verified, e.reason, generations(e),
                finalFitnessMean(e),
                ...ids.map((id) => {
                  const a = e.answers.find((x) => x && x.id === id);
                  return a ? String(a.text) : "";
                })].map(csvField).join(","));
  }
  return lines.join("\r\n") + "\r\n";
}

function downloadTable() {
  const a = document.createElement("a");
  a.download = "class-table.csv";
  a.href = URL.createObjectURL(new Blob([classCsv()], {type: "text/csv"}));
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

function renderStepChoice() {
  const select = $("which-step");
  const keep = select.value;
  const steps = [...new Set(entries.filter((e) => e.verified).map((e) => e.lesson + "/" + e.step))].sort();
  select.textContent = "";
  for (const s of steps) {
    const [lesson, step] = s.split("/");
    const o = document.createElement("option");
    o.value = s;
    o.textContent = text("lessonStep").replace("{lesson}", lesson).replace("{step}", step);
    select.appendChild(o);
  }
  if (steps.includes(keep)) select.value = keep;
}

// Each verified student of the chosen step a line over the generations of their first
// run; the class mean and its 95 % band (mean ± 1.96 standard errors) where two or more
// students reached a generation.
function renderChart() {
  const canvas = $("class-chart");
  const ctx = canvas.getContext("2d");
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  const column = $("which-column").value;
  const chosen = $("which-step").value;
  const runs = entries.filter((e) => e.verified && e.lesson + "/" + e.step === chosen).map((e) =>
      e.rows.filter((r) => r.run === "1" && r[column] !== "" && r[column] !== undefined)
            .map((r) => [Number(r.generation), Number(r[column])]));
  canvas.dataset.students = String(runs.length);
  ctx.fillStyle = "#000";
  ctx.font = "13px sans-serif";
  if (runs.length === 0) {
    ctx.fillText(text("noVerified"), 20, 30);
    return;
  }
  let maxG = 1, lo = Infinity, hi = -Infinity;
  for (const run of runs)
    for (const [g, v] of run) {
      maxG = Math.max(maxG, g);
      lo = Math.min(lo, v);
      hi = Math.max(hi, v);
    }
  if (hi === lo) { hi += 1; lo -= 1; }
  const box = {x: 60, y: 20, w: canvas.width - 80, h: canvas.height - 60};
  const px = (g) => box.x + (g / maxG) * box.w;
  const py = (v) => box.y + box.h - ((v - lo) / (hi - lo)) * box.h;
  const band = [];
  for (let g = 0; g <= maxG; ++g) {
    const values = runs.map((run) => run.find((p) => p[0] === g)).filter(Boolean).map((p) => p[1]);
    if (values.length < 2) continue;
    const mean = values.reduce((a, b) => a + b, 0) / values.length;
    const sd = Math.sqrt(values.reduce((a, b) => a + (b - mean) ** 2, 0) / (values.length - 1));
    const half = 1.96 * sd / Math.sqrt(values.length);
    band.push([g, mean, mean - half, mean + half]);
  }
  if (band.length) {
    ctx.fillStyle = "rgba(30, 90, 200, 0.2)";
    ctx.beginPath();
    band.forEach(([g, , low], i) => (i ? ctx.lineTo(px(g), py(low)) : ctx.moveTo(px(g), py(low))));
    for (let i = band.length - 1; i >= 0; --i) ctx.lineTo(px(band[i][0]), py(band[i][3]));
    ctx.closePath();
    ctx.fill();
  }
  ctx.strokeStyle = "#888";
  ctx.lineWidth = 1;
  for (const run of runs) {
    ctx.beginPath();
    run.forEach(([g, v], i) => (i ? ctx.lineTo(px(g), py(v)) : ctx.moveTo(px(g), py(v))));
    ctx.stroke();
  }
  if (band.length) {
    ctx.strokeStyle = "#1e5ac8";
    ctx.lineWidth = 3;
    ctx.beginPath();
    band.forEach(([g, mean], i) => (i ? ctx.lineTo(px(g), py(mean)) : ctx.moveTo(px(g), py(mean))));
    ctx.stroke();
  }
  ctx.fillStyle = "#000";
  ctx.strokeStyle = "#000";
  ctx.lineWidth = 1;
  ctx.strokeRect(box.x, box.y, box.w, box.h);
  ctx.fillText(hi.toFixed(2), 4, box.y + 10);
  ctx.fillText(lo.toFixed(2), 4, box.y + box.h);
  ctx.fillText("0", box.x, box.y + box.h + 16);
  ctx.fillText(String(maxG), box.x + box.w - 20, box.y + box.h + 16);
  ctx.fillText(text("chartAxis").replace("{column}", column), box.x + box.w / 2 - 80,
               box.y + box.h + 32);
}

function render() {
  renderTable();
  renderStepChoice();
  renderChart();
}

function wireClassView() {
  applyText(document);
  const drop = $("drop");
  drop.addEventListener("dragover", (e) => {
    e.preventDefault();
    drop.classList.add("over");
  });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", (e) => {
    e.preventDefault();
    drop.classList.remove("over");
    verifyAll(e.dataTransfer.files);
  });
  $("chooser").addEventListener("change", (e) => {
    verifyAll(e.target.files);
    e.target.value = "";
  });
  $("which-step").addEventListener("change", renderChart);
  $("which-column").addEventListener("change", renderChart);
  $("download-table").addEventListener("click", downloadTable);
  render();
}

wireClassView();
