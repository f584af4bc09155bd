// evofield's page: starts the program (evofield.js, built from programs/page/main.cpp), queues the
// person's input for it, draws its picture, and shows the companions: status line, chart and
// inspector. The program takes the queued events at its own platform calls, as the window
// takes its events; everything shown here is read from it at frame boundaries.
"use strict";

// Event kinds and control codes as the program's backend reads them (platform/web/).
const kKeyDown = 1, kKeyUp = 2, kMove = 3, kButton = 4, kFocus = 5, kVisible = 6,
      kExposed = 7, kControl = 8;
const kHostControl = 0, kControlEvent = 1;
const kScreenshotControl = 6;  // HostControl::kScreenshot
const kPauseEvent = 0, kStepEvent = 1, kSpeedNormal = 4, kSpeedFour = 5, kSpeedFastest = 6;
const kWebShift = 1, kWebCtrl = 2, kWebAlt = 4, kWebNumLock = 8, kWebRepeat = 16,
      kWebAltGraph = 32, kWebMeta = 64;
const kFieldWidth = 476;  // the field ends at the divider

const $ = (id) => document.getElementById(id);
const picture = $("picture"), overlay = $("overlay"), frameBox = $("frame"), stage = $("stage");
const statusLine = $("status"), messageBox = $("message");
// Opaque: the browser then composes the picture without blending it.
const pictureContext = picture.getContext("2d", {alpha: false});

let program = null;   // the running instance of the program
let page = null;      // what the instance calls (Module.evofieldPage)
let lastStatus = null;
let selected = null;  // the inspected creature's id
let chartDrawn = -1;
let geneNames = [];         // as the program names the genes
let chartedGeneNames = [];  // the genes of the chart's four averages
let leftFullscreenAt = -1e9;
let textShownAt = -1e9;

function showMessage(html) {
  messageBox.innerHTML = html;
  messageBox.hidden = !html;
}

// The address fragment: name=value pairs joined by "&", values as encodeURIComponent writes.
function fragment() {
  const values = {};
  const hash = location.hash.replace(/^#/, "");
  if (!hash) return values;
  for (const pair of hash.split("&")) {
    const eq = pair.indexOf("=");
    const name = eq < 0 ? pair : pair.slice(0, eq);
    try {
      values[name] = decodeURIComponent(eq < 0 ? "" : pair.slice(eq + 1));
    } catch (e) {
      values[name] = null;  // not percent-encoded as it should be
    }
  }
  return values;
}

// The picture as large as it fits at 4:3: a whole multiple of 640 x 480 device pixels, so
// every pixel stays sharp; in fullscreen, the whole screen.
function layout() {
  const ratio = window.devicePixelRatio || 1;
  const room = stage.getBoundingClientRect();
  let w, h;
  const whole = Math.floor(Math.min(room.width * ratio / 640, room.height * ratio / 480));
  if (document.fullscreenElement === stage || whole < 1) {
    const scale = Math.min(room.width / 640, room.height / 480);
    w = 640 * scale;
    h = 480 * scale;
  } else {
    w = 640 * whole / ratio;
    h = 480 * whole / ratio;
  }
  frameBox.style.width = w + "px";
  frameBox.style.height = h + "px";
  overlay.width = Math.round(w * ratio);
  overlay.height = Math.round(h * ratio);
  drawOverlay();
  if (page) page.push({t: kExposed});
}

// A pointer position in page pixels (640 x 350); outside the picture it lies outside the
// page, and the program's mouse driver keeps it inside its limits.
function pagePoint(e) {
  const r = picture.getBoundingClientRect();
  return [Math.floor((e.clientX - r.left) * 640 / r.width),
          Math.floor((e.clientY - r.top) * 350 / r.height)];
}

function buttonBit(e) {
  if (e.pointerType === "touch" || e.pointerType === "pen") return 1;  // taken as the left button
  return [1, 4, 2][e.button] || 0;
}

function keyFlags(e) {
  return (e.shiftKey ? kWebShift : 0) | (e.ctrlKey ? kWebCtrl : 0) | (e.altKey ? kWebAlt : 0) |
         (e.getModifierState && e.getModifierState("NumLock") ? kWebNumLock : 0) |
         (e.repeat ? kWebRepeat : 0) |
         (e.getModifierState && e.getModifierState("AltGraph") ? kWebAltGraph : 0) |
         (e.metaKey ? kWebMeta : 0);
}

// --- The companions, read from what the program copied at the last frame boundary.

function creatures() {
  if (!program) return [];
  // A creature as the program copies it (platform/host/companion_data.h), in doubles.
  const stride = program._evofield_creature_doubles();
  const count = program._evofield_creature_count();
  const base = program._evofield_creatures() / 8;
  const heap = program.HEAPF64;
  const list = [];
  for (let i = 0; i < count; ++i) {
    const d = heap.subarray(base + i * stride, base + (i + 1) * stride);
    list.push({
      slot: i + 1, id: d[0], kind: d[1], genes: Array.from(d.subarray(2, 9)), energy: d[9],
      safety: d[10], fitness: d[11], x: d[12], y: d[13], vx: d[14], vy: d[15],
      neighbours: Array.from(d.subarray(16, 16 + Math.min(8, d[24])))
    });
  }
  return list;
}

function creatureAt(x, y) {
  let best = null, bestDistance = 64;  // within 8 pixels
  for (const c of creatures()) {
    const dx = c.x - x, dy = (c.y - y) * 480 / 350;
    const distance = dx * dx + dy * dy;
    if (distance < bestDistance) {
      best = c;
      bestDistance = distance;
    }
  }
  return best;
}

function drawOverlay() {
  const g = overlay.getContext("2d");
  g.clearRect(0, 0, overlay.width, overlay.height);
  // Without marks the overlay is left out of the page's composition altogether.
  overlay.hidden = selected === null;
  if (selected === null) return;
  const list = creatures();
  const c = list.find((k) => k.id === selected);
  if (!c) return;
  const sx = overlay.width / 640, sy = overlay.height / 350;
  g.lineWidth = Math.max(1, overlay.width / 640);
  g.strokeStyle = "#ffff55";
  g.beginPath();
  g.arc(c.x * sx, c.y * sy, 7 * sx, 0, 2 * Math.PI);
  g.stroke();
  g.strokeStyle = "#55ffff";
  for (const slot of c.neighbours) {
    const n = list[slot - 1];
    if (!n || slot === c.slot) continue;
    g.beginPath();
    g.moveTo(c.x * sx, c.y * sy);
    g.lineTo(n.x * sx, n.y * sy);
    g.stroke();
    g.beginPath();
    g.arc(n.x * sx, n.y * sy, 5 * sx, 0, 2 * Math.PI);
    g.stroke();
  }
}

function showInspector() {
  const box = $("inspector");
  const c = selected === null ? null : creatures().find((k) => k.id === selected);
  showLineage(c || null);  // web/lineage.js
  if (!c) {
    box.hidden = true;
    if (selected !== null) {
      selected = null;
      drawOverlay();
    }
    return;
  }
  box.hidden = false;
  $("inspector-slot").textContent = c.slot + (c.kind === 0 ? " (native)" : " (stranger)");
  const rows = [["Kind", c.kind === 0 ? "native" : "stranger"]];
  c.genes.forEach((v, i) => rows.push([geneNames[i], v.toFixed(4)]));
  rows.push(["Energy", c.energy], ["Safety", c.safety], ["Fitness", c.fitness],
            ["Position", c.x.toFixed(1) + ", " + c.y.toFixed(1)],
            ["Speed", Math.hypot(c.vx, c.vy).toFixed(3) + " (" + c.vx.toFixed(3) + ", " +
                          c.vy.toFixed(3) + ")"],
            ["Neighbour slots", c.neighbours.join(" ")]);
  const table = $("inspector-table");
  table.replaceChildren(...rows.map(([name, value]) => {
    const tr = document.createElement("tr");
    for (const text of [name, String(value)]) {
      const td = document.createElement("td");
      td.textContent = text;
      tr.appendChild(td);
    }
    return tr;
  }));
  drawOverlay();
}

function drawChart() {
  if (!program || !lastStatus) return;
  const count = program._evofield_chart_count();
  if (count === chartDrawn) return;
  chartDrawn = count;
  const stride = program._evofield_chart_doubles();
  const base = program._evofield_chart() / 8;
  const heap = program.HEAPF64;
  const points = [];
  for (let i = 0; i < count; ++i) {
    const d = heap.subarray(base + i * stride, base + (i + 1) * stride);
    if (d[0] === lastStatus.run) points.push(Array.from(d));
  }
  const chart = $("chart"), g = chart.getContext("2d");
  g.clearRect(0, 0, chart.width, chart.height);
  g.font = "11px sans-serif";
  const colours = ["#ff5555", "#55ff55", "#5555ff", "#ffff55"];
  const top = {y: 4, h: 120}, bottom = {y: 140, h: 70};
  const n = Math.max(points.length, 2);
  const xOf = (i) => 30 + i * (chart.width - 40) / (n - 1);
  function line(values, box, colour) {
    const lo = Math.min(...values), hi = Math.max(...values);
    const span = hi - lo || 1;
    g.strokeStyle = colour;
    g.beginPath();
    values.forEach((v, i) => {
      const y = box.y + box.h - (v - lo) / span * box.h;
      if (i === 0) g.moveTo(xOf(i), y); else g.lineTo(xOf(i), y);
    });
    g.stroke();
  }
  if (points.length === 0) {
    g.fillStyle = "#aaa";
    g.fillText("No generation has ended yet in this run.", 30, 60);
    return;
  }
  for (let k = 0; k < 4; ++k) line(points.map((p) => p[2 + k]), top, colours[k]);
  line(points.map((p) => p[6]), bottom, "#ffffff");
  chartedGeneNames.forEach((name, k) => {
    g.fillStyle = colours[k];
    g.fillText(name, 2, 14 + k * 14);
  });
  g.fillStyle = "#fff";
  g.fillText("fit", 2, bottom.y + 12);
  g.fillText("generation " + points[points.length - 1][1], chart.width - 90, chart.height - 2);
}

function describe(s) {
  const speed = s.paused ? "paused" : s.speed;
  if (s.state === "setup") return "Setup screen · " + speed + "\nframe " + s.frame;
  if (s.state === "ended") return "The program has ended.";
  return "Run " + s.run + " · frame " + s.frame + " · generation " + s.generation + " · " +
         speed + "\nnatives " + s.natives + " · strangers " + s.strangers + "\nbest fitness " +
         s.best + " · mean " + s.mean.toFixed(1);
}

function showStatus(s) {
  lastStatus = s;
  statusLine.dataset.state = s.state;
  statusLine.dataset.paused = String(s.paused);
  statusLine.dataset.frame = String(s.frame);
  statusLine.dataset.generation = String(s.generation);
  statusLine.dataset.run = String(s.run);
  statusLine.dataset.speed = s.speed;
  // The text at most four times a second: drawing the page again costs more than a frame.
  const now = performance.now();
  if (s.urgent || now - textShownAt > 250 || s.paused) {
    statusLine.textContent = describe(s) + (sessionNote ? "\n" + sessionNote : "");
    textShownAt = now;
  }
  // Only what changed: every change costs the browser a new layout of the page.
  const label = s.paused ? "Continue" : "Pause";
  if ($("pause").textContent !== label) $("pause").textContent = label;
  for (const [id, speed] of [["x1", "x1"], ["x4", "x4"], ["fastest", "fastest"]]) {
    const pressed = String(s.speed === speed);
    if ($(id).getAttribute("aria-pressed") !== pressed) $(id).setAttribute("aria-pressed", pressed);
  }
  drawChart();
  if (selected !== null) showInspector();
}

// --- What the program calls (Module.evofieldPage).

function makePage(script, session, record) {
  const p = {
    events: [],
    wake: null,
    script: script || "",
    session: session || "",
    record: !!record,
    push(e) {
      this.events.push(e);
      if (this.wake) this.wake();
    },
    open() {
      return true;
    },
    show(rgba) {
      // Straight from the program's memory, without a copy.
      pictureContext.putImageData(new ImageData(rgba, 640, 350), 0, 0);
      // Milliseconds from the start of the page's load to its first picture.
      if (!statusLine.dataset.firstFrameMs)
        statusLine.dataset.firstFrameMs = String(Math.round(performance.now()));
    },
    status(s) {
      showStatus(s);
      showRecordGif(s);
    },
    cursor(drawn) {
      picture.classList.toggle("no-cursor", drawn);
    },
    toggleFullscreen,
    screenshot(rgba) {
      const c = document.createElement("canvas");
      c.width = 640;
      c.height = 350;
      c.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(rgba), 640, 350), 0, 0);
      c.toBlob((blob) => downloadPicture(blob, "png"), "image/png");
    },
    movie: saveMovie,
    movieFailed,
    ended(code) {
      showRecordGif({movie: false});
      statusLine.dataset.state = "ended";
      statusLine.dataset.paused = "false";
      statusLine.textContent = describe({state: "ended"});
      selected = null;
      showInspector();
      showMessage(sessionProblem + "The program has ended" + (code ? " (exit code " + code + ")" : "") +
                  ". <button id='again'>Start again</button>");
      $("again").addEventListener("click", () => start());
      $("again").focus();
    },
    scriptError(line, reason) {
      statusLine.dataset.script = "error";
      showMessage("The script in this page's address was not played: line " + line + ": " +
                  escapeHtml(reason) + ". The program starts without it.");
    },
    sessionError(reason) {
      statusLine.dataset.session = "error";
      sessionNote = "";
      sessionProblem = "Session: " + escapeHtml(reason) + ". ";
      showMessage(sessionProblem);
    },
    sessionDone() {
      statusLine.dataset.session = this.record ? "recording" : "done";
      sessionNote = this.record ? "recording" : "";
      showMessage("The session has been replayed; the program is yours now.");
    },
    scriptDone(reason) {
      statusLine.dataset.script = "done";
      if (reason) showMessage("The script in this page's address stopped: " + escapeHtml(reason) +
                              ". The program is yours now.");
    },
  };
  if (p.script) statusLine.dataset.script = "playing";
  return p;
}

function escapeHtml(text) {
  return text.replace(/[&<>"']/g, (c) => "&#" + c.charCodeAt(0) + ";");
}

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else if (stage.requestFullscreen) {
    stage.requestFullscreen().catch(() => {});
  }
  picture.focus();
}

// Saves a picture or a movie the program made, named by the local time as the window names
// its own: evofield-YYYYMMDD-HHMMSS.png or .gif.
function downloadPicture(blob, extension) {
  const a = document.createElement("a");
  const now = new Date();
  const pad = (v) => String(v).padStart(2, "0");
  a.download = "evofield-" + now.getFullYear() + pad(now.getMonth() + 1) + pad(now.getDate()) +
               "-" + pad(now.getHours()) + pad(now.getMinutes()) + pad(now.getSeconds()) + "." +
               extension;
  a.href = URL.createObjectURL(blob);
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

// --- Record GIF: the program records the movie, with the code of the window's Ctrl+F12;
// the page starts and stops it and saves the file the program hands over.

const kToggleMovieControl = 7;  // HostControl::kToggleMovie

function wireRecordGif() {
  $("record-gif").addEventListener("click", () => control(kHostControl, kToggleMovieControl));
}

function showRecordGif(s) {
  const button = $("record-gif");
  const recording = !!s.movie;
  const label = recording ? "Stop GIF" : "Record GIF";
  if (button.textContent !== label) button.textContent = label;
  if (button.getAttribute("aria-pressed") !== String(recording)) {
    button.setAttribute("aria-pressed", String(recording));
  }
  statusLine.dataset.movie = recording ? "recording" : "";
}

function saveMovie(bytes) {
  downloadPicture(new Blob([bytes], {type: "image/gif"}), "gif");
}

function movieFailed(reason) {
  showMessage("The GIF was not saved: " + escapeHtml(reason) + ".");
}

function control(kind, code) {
  if (page) page.push({t: kControl, a: kind, b: code});
}

// Sessions (docs/session-format.md): what is being recorded or replayed, for the status line.
let sessionNote = "";
let sessionProblem = "";  // why a session was not replayed, or where it parted

// The session recorded so far. The export is called directly: while the program sleeps,
// ccall would take the sleep for its own and hand back a promise.
function sessionText() {
  return program ? program.UTF8ToString(program._evofield_session_text()) : "";
}

function downloadSession() {
  if (!program) return;
  const text = sessionText();
  if (!text) return;
  const a = document.createElement("a");
  a.download = "evofield-" + new Date().toISOString().replace(/[-:]/g, "").slice(0, 15) + ".ses";
  a.href = URL.createObjectURL(new Blob([text], {type: "text/plain"}));
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

// `options.record`: record the session; `options.session`: the text of one to replay
// (else the address's `session=`, if any).
function start(options = {}) {
  showMessage("");
  statusLine.dataset.state = "setup";
  statusLine.dataset.paused = "false";
  statusLine.dataset.frame = "0";
  statusLine.dataset.generation = "0";
  delete statusLine.dataset.script;
  selected = null;
  chartDrawn = -1;
  showInspector();
  const values = fragment();
  if (values.script === null) {
    showMessage("The script in this page's address is not percent-encoded as it should be. " +
                "The program starts without it.");
    statusLine.dataset.script = "error";
  }
  let session = options.session || "";
  if (!options.session && values.session !== undefined) {
    if (values.session === null) {
      showMessage("The session in this page's address is not percent-encoded as it should " +
                  "be. The program starts without it.");
      statusLine.dataset.session = "error";
    } else {
      session = values.session;
    }
  }
  if (session) statusLine.dataset.session = "replaying";
  else if (options.record) statusLine.dataset.session = "recording";
  else delete statusLine.dataset.session;
  sessionNote = session ? "replaying a session" : options.record ? "recording" : "";
  sessionProblem = "";
  $("download-session").disabled = !options.record;
  page = makePage(options.script !== undefined ? options.script : values.script, session,
                  options.record);
  // A fresh instance for every start: the whole initial state, as in a fresh page.
  createEvofield({evofieldPage: page}).then((instance) => {
    program = instance;
    geneNames = Array.from({length: program._evofield_gene_count()},
                           (_, i) => program.UTF8ToString(program._evofield_gene_name(i)));
    chartedGeneNames = [0, 1, 2, 3].map((k) => geneNames[program._evofield_chart_gene(k)]);
  }, (error) => {
    showMessage("The program could not be started here: " + escapeHtml(String(error)));
  });
  picture.focus();
}

// Whether the program or the host takes a key, so that the browser must not act on it too.
// Called directly: while the program sleeps, ccall would take the sleep for its own and hand
// back a promise, which is always true.
function keyTaken(code, key, flags) {
  const text = (value) => {
    const size = program.lengthBytesUTF8(value) + 1;
    const at = program._malloc(size);
    program.stringToUTF8(value, at, size);
    return at;
  };
  const codeAt = text(code);
  const keyAt = text(key);
  try {
    return program._evofield_key_taken(codeAt, keyAt, flags) !== 0;
  } finally {
    program._free(codeAt);
    program._free(keyAt);
  }
}

function wire() {
  picture.addEventListener("keydown", (e) => {
    if (!page || !program) return;
    // ESC that leaves fullscreen belongs to the browser, not to the program.
    if (e.key === "Escape" && performance.now() - leftFullscreenAt < 500) return;
    const flags = keyFlags(e);
    page.push({t: kKeyDown, a: flags, code: e.code, key: e.key});
    if (keyTaken(e.code, e.key, flags)) e.preventDefault();
  });
  picture.addEventListener("keyup", () => page && page.push({t: kKeyUp}));
  picture.addEventListener("blur", () => page && page.push({t: kFocus, a: 0}));
  picture.addEventListener("contextmenu", (e) => e.preventDefault());
  picture.addEventListener("pointerdown", (e) => {
    picture.focus();
    e.preventDefault();
    if (!page) return;
    const [x, y] = pagePoint(e);
    // A click on a creature of a running field opens the inspector and stays here.
    if (lastStatus && lastStatus.state === "running" && x < kFieldWidth && buttonBit(e) === 1) {
      const c = creatureAt(x, y);
      if (c) {
        selected = c.id;
        showInspector();
        return;
      }
    }
    picture.setPointerCapture(e.pointerId);
    page.push({t: kMove, a: x, b: y});
    page.push({t: kButton, a: buttonBit(e), b: 1});
  });
  picture.addEventListener("pointerup", (e) => {
    if (!page || !picture.hasPointerCapture(e.pointerId)) return;
    page.push({t: kButton, a: buttonBit(e), b: 0});
  });
  stage.addEventListener("pointermove", (e) => {
    if (!page) return;
    const [x, y] = pagePoint(e);
    page.push({t: kMove, a: x, b: y});
  });
  document.addEventListener("visibilitychange",
                            () => page && page.push({t: kVisible, a: document.hidden ? 0 : 1}));
  document.addEventListener("fullscreenchange", () => {
    if (!document.fullscreenElement) leftFullscreenAt = performance.now();
    layout();
  });
  window.addEventListener("resize", layout);
  window.addEventListener("hashchange", () => {});  // a new script takes effect at the next start
  $("pause").addEventListener("click", () => control(kControlEvent, kPauseEvent));
  $("step").addEventListener("click", () => control(kControlEvent, kStepEvent));
  $("x1").addEventListener("click", () => control(kControlEvent, kSpeedNormal));
  $("x4").addEventListener("click", () => control(kControlEvent, kSpeedFour));
  $("fastest").addEventListener("click", () => control(kControlEvent, kSpeedFastest));
  $("fullscreen").addEventListener("click", toggleFullscreen);
  $("screenshot").addEventListener("click", () => control(kHostControl, kScreenshotControl));
  wireRecordGif();
  $("record").addEventListener("click", () => start({record: true}));
  $("download-session").addEventListener("click", downloadSession);
  $("open-session").addEventListener("click", () => $("session-file").click());
  $("session-file").addEventListener("change", (e) => {
    const file = e.target.files[0];
    if (!file) return;
    file.text().then((text) => start({session: text}));
    e.target.value = "";
  });
  wireLineage();  // web/lineage.js
  $("inspector-close").addEventListener("click", () => {
    selected = null;
    showInspector();
  });
}

function evofieldMissing() {
  showMessage("The program's file evofield.js could not be loaded.");
}

function startEvofield() {
  if (typeof WebAssembly !== "object" || typeof createEvofield !== "function") {
    showMessage(typeof WebAssembly !== "object"
                    ? "This browser cannot run WebAssembly, which evofield needs. Please use " +
                          "a current browser, or the program for the desktop."
                    : "The program's file evofield.js could not be loaded.");
    statusLine.textContent = "";
    return;
  }
  wire();
  layout();
  // A lesson's address starts the program itself, with the step's script, recording.
  if (typeof evofieldLessonStart === "function" && evofieldLessonStart()) return;
  start();
}
