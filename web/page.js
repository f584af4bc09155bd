// evofield's page: starts the program (evofield.js, built from programs/page/main.cpp), queues
// the person's input for it, draws its picture, and shows the companions: status line, chart
// and inspector. The program takes the queued events at its own platform calls, as the window
// takes its events; everything shown here is read from it at frame boundaries. One program
// runs at a time: a new start first ends the one before and lets it go.
"use strict";

// Event kinds and control codes as the program's backend reads them (platform/web/).
const kKeyDown = 1, kKeyUp = 2, kMove = 3, kButton = 4, kFocus = 5, kVisible = 6,
      kExposed = 7, kControl = 8, kQuit = 9;
const kHostControl = 0, kControlEvent = 1;
const kScreenshotControl = 6;  // HostControl::kScreenshot
const kPauseEvent = 0, kStepEvent = 1, kSpeedNormal = 4, kSpeedFour = 5, kSpeedFastest = 6;
const kWebShift = 1, kWebCtrl = 2, kWebAlt = 4, kWebNumLock = 8, kWebRepeat = 16,
      kWebAltGraph = 32, kWebMeta = 64;
const kFieldWidth = 476;  // the field ends at the divider

// The program's keys as the page types them (KeyboardEvent code and key).
const kKeys = {
  SPACE: ["Space", " "], A: ["KeyA", "a"], B: ["KeyB", "b"], ESC: ["Escape", "Escape"],
  S: ["KeyS", "s"], BACKSPACE: ["Backspace", "Backspace"], ENTER: ["Enter", "Enter"],
};
// The setup screen's rows by their settings' names, with each row's hot key.
const kSettingKeys = {
  PopulationSize: "p", NeighbourCount: "n", EnergyFactor: "e", SafetyFactor: "a",
  SurvivorsPercent: "u", MaxEnergyDose: "r", MaxSafetyDose: "f", MutationFactor: "m",
};
// The setup screen's hot keys, row 1 first.
const kRowKeys = "pneaurfm";
// The editor's longest text: the widest value ("-100000.000") of the setup screen.
const kLongestValueText = 11;
const kMessageFadeMs = 6000;
const kSpokenIntervalMs = 5000;  // generation changes read out at most this often

const $ = (id) => document.getElementById(id);
const picture = $("picture"), overlay = $("overlay"), frameBox = $("frame"), stage = $("stage");
const statusLine = $("status"), messageBox = $("message");
// Opaque: the browser then composes the picture without blending it.
const pictureContext = picture.getContext("2d", {alpha: false});
const accessKeys = new Set(Array.from(document.querySelectorAll("[accesskey]"),
                                      (e) => e.getAttribute("accesskey").toLowerCase()));

let current = null;  // the running instance (an Instance), or null between two
let starts = 0;      // counts the starts asked for: a later one wins
let leftFullscreenAt = -1e9;
let messageTimer = 0;
let livePrograms = 0;  // instances loaded and not yet ended (one, or none between two)

function countProgram(change) {
  livePrograms += change;
  document.body.dataset.programs = String(livePrograms);
}

// --- Messages: beside the picture, never over it; information fades, problems stay.

// `parts`: text, or an array of text and {button, onClick}; `kind`: "status" or "alert".
function showMessage(parts, kind = "status") {
  clearTimeout(messageTimer);
  messageBox.classList.remove("fading");
  const text = $("message-text");
  if (!parts || (Array.isArray(parts) && parts.length === 0)) {
    text.replaceChildren();
    messageBox.hidden = true;
    return;
  }
  text.replaceChildren(...[].concat(parts).map((part) => {
    if (typeof part === "string") return document.createTextNode(part);
    const b = document.createElement("button");
    b.type = "button";
    b.textContent = part.button;
    if (part.id) b.id = part.id;
    b.addEventListener("click", part.onClick);
    return b;
  }));
  messageBox.setAttribute("role", kind);
  messageBox.dataset.kind = kind;
  messageBox.hidden = false;
  if (kind === "status") {
    messageTimer = setTimeout(() => {
      messageBox.classList.add("fading");
      messageTimer = setTimeout(() => showMessage(""), 700);
    }, kMessageFadeMs);
  }
}

// A fault of the page's own code, shown; the program goes on.
function pageFault(e) {
  console.error(e);
  showMessage("Something in this page went wrong (" + (e && e.message ? e.message : String(e)) +
              "); the program goes on.", "alert");
}

// Runs `fn` so that an exception never reaches the program that called it.
function guarded(fn) {
  return function (...args) {
    try {
      return fn.apply(this, args);
    } catch (e) {
      pageFault(e);
      return undefined;
    }
  };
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

// --- Layout: the picture as large as it fits at 4:3, the controls beside or under it.

function layout() {
  const ratio = window.devicePixelRatio || 1;
  let w, h;
  if (document.fullscreenElement === stage) {
    const scale = Math.min(window.innerWidth / 640, window.innerHeight / 480);
    w = 640 * scale;
    h = 480 * scale;
  } else {
    const column = $("picture-column");
    const roomWidth = column.clientWidth;
    const beside = column.getBoundingClientRect().top < 1 &&
                   $("side").getBoundingClientRect().left >= column.getBoundingClientRect().right - 1;
    // Under the picture, room for the touch keys and the first controls stays in view.
    const below = $("keys").offsetHeight + $("picture-hint").offsetHeight + 16;
    const roomHeight = Math.max(180, window.innerHeight - below - (beside ? 0 : 120));
    const fit = Math.min(roomWidth / 640, roomHeight / 480);
    // Whole multiples of the device's pixels keep every pixel the same size; where the
    // nearest whole multiple would waste much room, the browser's nearest-neighbour scale.
    const whole = Math.floor(fit * ratio) / ratio;
    const scale = whole * ratio >= 1 && whole >= fit * 0.85 ? whole : fit;
    w = Math.floor(640 * scale);
    h = Math.floor(480 * scale);
  }
  frameBox.style.width = w + "px";
  frameBox.style.height = h + "px";
  $("keys").style.maxWidth = Math.max(w, 304) + "px";
  overlay.width = Math.round(w * ratio);
  overlay.height = Math.round(h * ratio);
  if (current) {
    current.drawOverlay();
    current.push({t: kExposed});
    current.chart.resize();
  }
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

// A browser's access key of this page (Alt+key in Chromium, Alt+Shift+key in Firefox): the
// page's, never the program's.
function isAccessKey(e) {
  if (!e.altKey || (e.getModifierState && e.getModifierState("AltGraph"))) return false;
  const letter = /^Key[A-Z]$/.test(e.code) ? e.code[3].toLowerCase() : String(e.key).toLowerCase();
  return accessKeys.has(letter);
}

// --- The chart: a bounded number of points however long the run, redrawn at most twice a
// second, each series on its own labelled scale.

class Chart {
  constructor() {
    this.canvas = $("chart");
    this.names = ["", "", "", "", "fitness"];  // the four genes' names, from the program
    this.read = 0;         // points of the program's chart taken so far
    this.points = [];      // every stride-th generation of this run, at most kKept
    this.stride = 1;
    this.seen = 0;
    this.last = null;      // the latest generation, kept or not
    this.recent = [];      // the latest generations, for the table
    this.low = [Infinity, Infinity, Infinity, Infinity, Infinity];
    this.high = [-Infinity, -Infinity, -Infinity, -Infinity, -Infinity];
    this.drawnAt = -1e9;
    this.dirty = true;
    this.width = 0;
    this.height = 0;
    this.resize();
  }
  static get kKept() { return 1000; }

  resize() {
    const ratio = window.devicePixelRatio || 1;
    const box = this.canvas.getBoundingClientRect();
    const w = Math.max(200, Math.round(box.width || 360)), h = Math.max(150, Math.round(box.height || 250));
    if (w !== this.width || h !== this.height || this.ratio !== ratio) {
      this.width = w;
      this.height = h;
      this.ratio = ratio;
      this.canvas.width = Math.round(w * ratio);
      this.canvas.height = Math.round(h * ratio);
      this.dirty = true;
      this.drawnAt = -1e9;
    }
  }

  // Takes the points the program added since the last call (those of `run` only).
  take(program, run) {
    const count = program._evofield_chart_count();
    if (count < this.read) this.read = 0;
    if (count === this.read) return;
    const stride = program._evofield_chart_doubles();
    const base = program._evofield_chart() / 8;
    const heap = program.HEAPF64;
    for (let i = this.read; i < count; ++i) {
      const d = heap.subarray(base + i * stride, base + (i + 1) * stride);
      if (d[0] === run) this.add([d[1], d[2], d[3], d[4], d[5], d[6]]);
    }
    this.read = count;
  }

  add(point) {  // [generation, Spd, Acc, Dll, Cll, mean fitness]
    for (let k = 0; k < 5; ++k) {
      const v = point[k + 1];
      if (v < this.low[k]) this.low[k] = v;
      if (v > this.high[k]) this.high[k] = v;
    }
    this.last = point;
    this.recent.push(point);
    if (this.recent.length > 5) this.recent.shift();
    this.dirty = true;
    if (this.seen++ % this.stride !== 0) return;
    this.points.push(point);
    if (this.points.length >= Chart.kKept) {
      // Every second point goes: the picture of a long run keeps its shape.
      this.points = this.points.filter((_, i) => i % 2 === 0);
      this.stride *= 2;
    }
  }

  draw(force = false) {
    const now = performance.now();
    if (!this.dirty || (!force && now - this.drawnAt < 500)) return;
    this.dirty = false;
    this.drawnAt = now;
    const g = this.canvas.getContext("2d");
    g.setTransform(this.ratio, 0, 0, this.ratio, 0, 0);
    g.clearRect(0, 0, this.width, this.height);
    g.font = "11px sans-serif";
    g.textBaseline = "middle";
    if (!this.last) {
      g.fillStyle = "#bbb";
      g.fillText("No generation has ended yet", 12, this.height / 2);
      this.table();
      return;
    }
    const names = this.names;
    const colours = ["#ff7777", "#77ff77", "#8888ff", "#ffff66", "#ffffff"];
    const left = 92, right = this.width - 6, bottomAxis = 16;
    const strip = (this.height - bottomAxis) / 5;
    const shown = this.points[this.points.length - 1] === this.last ? this.points
                                                                      : this.points.concat([this.last]);
    const first = shown[0][0], lastGeneration = this.last[0];
    const xOf = (gen) => lastGeneration === first ? left
                                                  : left + (gen - first) * (right - left) / (lastGeneration - first);
    const figure = (v) => Math.abs(v) >= 1000 ? v.toFixed(0) : v.toPrecision(3);
    for (let k = 0; k < 5; ++k) {
      const top = k * strip + 3, h = strip - 8;
      const lo = this.low[k], hi = this.high[k], span = hi - lo || 1;
      g.strokeStyle = "#333";
      g.strokeRect(left - 0.5, top - 0.5, right - left + 1, h + 1);
      g.fillStyle = colours[k];
      g.fillText(names[k], 2, top + h / 2);
      g.fillStyle = "#bbb";
      g.textAlign = "right";
      g.fillText(figure(hi), left - 4, top + 4);
      g.fillText(figure(lo), left - 4, top + h - 4);
      g.textAlign = "left";
      g.strokeStyle = colours[k];
      g.lineWidth = 1;
      g.beginPath();
      for (let i = 0; i < shown.length; ++i) {
        const p = shown[i];
        const x = xOf(p[0]), y = top + h - (p[k + 1] - lo) / span * h;
        if (i === 0) g.moveTo(x, y); else g.lineTo(x, y);
      }
      g.stroke();
    }
    g.fillStyle = "#bbb";
    const axisY = this.height - bottomAxis / 2;
    g.fillText("gen. " + first, left, axisY);
    g.textAlign = "right";
    g.fillText(String(lastGeneration), right, axisY);
    g.textAlign = "left";
    this.table();
  }

  // The text form of the chart: the latest generations' values.
  table() {
    const body = $("chart-table").tBodies[0];
    const rows = this.recent.slice().reverse();
    const text = rows.map((p) => [String(p[0]), p[1].toFixed(3), p[2].toFixed(3), p[3].toFixed(3),
                                  p[4].toFixed(3), p[5].toFixed(1)]);
    if (text.length === 0) text.push(["–", "", "", "", "", ""]);
    while (body.rows.length > text.length) body.deleteRow(-1);
    text.forEach((cells, i) => {
      const tr = body.rows[i] || body.insertRow();
      cells.forEach((value, j) => {
        const td = tr.cells[j] || tr.insertCell();
        if (td.textContent !== value) td.textContent = value;
      });
    });
  }
}

// --- One instance of the program, with everything the page keeps about it.

class Instance {
  constructor(options, values) {
    this.program = null;   // the emscripten module, once loaded
    this.geneNames = [];   // as the program names the genes
    this.opened = false;
    this.stopping = false;
    this.ended = false;
    this.endWaiters = [];
    this.lastStatus = null;
    this.selected = null;  // the inspected creature's id
    this.inspectorRows = null;
    this.textShownAt = -1e9;
    this.inspectedAt = -1e9;
    this.spokenAt = -1e9;
    this.spokenGeneration = -1;
    this.chart = new Chart();
    this.typing = [];      // keys the page types for the person, one at a time
    this.typingTimer = 0;
    this.record = !!options.record;
    this.linkPlaying = false;  // a link's script or session is being played
    this.sessionNote = "";
    this.sessionProblem = "";
    this.page = this.makePage(values.script || "", options.session || "");
  }

  push(e) {
    if (this.stopping) return;
    this.page.events.push(e);
    if (this.page.wake) this.page.wake();
  }

  // Ends the program and resolves once it has (or at once if it never started).
  stop() {
    clearTimeout(this.typingTimer);
    if (this.ended) return Promise.resolve();
    this.stopping = true;
    this.page.events.length = 0;
    this.page.events.push({t: kQuit});
    if (this.page.wake) this.page.wake();
    return new Promise((resolve) => {
      this.endWaiters.push(resolve);
      // A program that never loaded, or does not end, is let go all the same.
      setTimeout(resolve, this.program ? 3000 : 0);
    });
  }

  // What the program calls (Module.evofieldPage). Each call is guarded: a fault of the page
  // is shown and the program goes on.
  makePage(script, session) {
    const self = this;
    const p = {
      events: [],
      wake: null,
      script,
      session,
      record: this.record,
      open() {
        self.opened = true;
        if (self.stopping) return true;  // its first event ends it
        setControlsEnabled(true);
        return true;
      },
      show(rgba) {
        if (self.stopping) return;
        // Straight from the program's memory, without a copy.
        pictureContext.putImageData(new ImageData(rgba, 640, 350), 0, 0);
        // Milliseconds from the start of the page's load to its first picture.
        if (!statusLine.dataset.firstFrameMs)
          statusLine.dataset.firstFrameMs = String(Math.round(performance.now()));
      },
      status(s) {
        if (self.stopping) return;
        self.showStatus(s);
        showRecordGif(s);
      },
      cursor(drawn) {
        if (!self.stopping) picture.classList.toggle("no-cursor", drawn);
      },
      toggleFullscreen() {
        if (!self.stopping) toggleFullscreen();
      },
      screenshot(rgba) {
        if (!self.stopping) saveScreenshot(rgba);
      },
      movie(bytes) {
        if (!self.stopping) download(new Blob([bytes], {type: "image/gif"}), timeName("gif"));
      },
      movieFailed(reason) {
        if (!self.stopping) showMessage("The GIF was not saved: " + reason + ".", "alert");
      },
      ended(code) {
        self.ended = true;
        if (self.counted) countProgram(-1);
        for (const resolve of self.endWaiters) resolve();
        if (self.stopping) return;
        showRecordGif({movie: false});
        statusLine.dataset.state = "ended";
        statusLine.dataset.paused = "false";
        setStatusText(describe({state: "ended"}));
        self.selected = null;
        self.showInspector();
        enableSettings(false);
        showMessage([self.sessionProblem + "The program has ended" +
                         (code ? " (exit code " + code + ")" : "") + ". ",
                     {button: "Start again", id: "again", onClick: () => start()}], "alert");
        $("again").focus();
      },
      scriptError(line, reason) {
        if (self.stopping) return;
        statusLine.dataset.script = "error";
        self.handOver();
        showMessage("The script in this page's address was not played: line " + line + ": " +
                    reason + ". The program starts without it.", "alert");
      },
      sessionError(reason) {
        if (self.stopping) return;
        statusLine.dataset.session = "error";
        self.sessionNote = "";
        self.sessionProblem = "Session: " + reason + ". ";
        self.handOver();
        showMessage(self.sessionProblem, "alert");
      },
      sessionDone() {
        if (self.stopping) return;
        statusLine.dataset.session = this.record ? "recording" : "done";
        self.sessionNote = this.record ? "recording" : "";
        self.handOver();
        showMessage("The session has been replayed; the program is yours now.");
      },
      scriptDone(reason) {
        if (self.stopping) return;
        statusLine.dataset.script = "done";
        self.handOver();
        if (reason) {
          showMessage("The script in this page's address stopped: " + reason +
                      ". The program is yours now.", "alert");
        }
      },
    };
    for (const name of ["open", "show", "status", "cursor", "toggleFullscreen", "screenshot",
                        "movie", "movieFailed", "ended", "scriptError", "sessionError", "sessionDone", "scriptDone"]) {
      p[name] = guarded(p[name]);
    }
    return p;
  }

  // A link has been played: the person has the program, at the program's own speed.
  handOver() {
    if (!this.linkPlaying) return;
    this.linkPlaying = false;
    statusLine.dataset.link = "done";
    this.push({t: kControl, a: kControlEvent, b: kSpeedNormal});
  }

  showStatus(s) {
    this.lastStatus = s;
    statusLine.dataset.state = s.state;
    statusLine.dataset.paused = String(s.paused);
    statusLine.dataset.frame = String(s.frame);
    statusLine.dataset.generation = String(s.generation);
    statusLine.dataset.run = String(s.run);
    statusLine.dataset.speed = s.speed;
    // The text at most four times a second: drawing the page again costs more than a frame.
    const now = performance.now();
    if (s.urgent || now - this.textShownAt > 250 || s.paused) {
      setStatusText(describe(s) + (this.sessionNote ? "\n" + this.sessionNote : ""));
      this.textShownAt = now;
    }
    // Read out politely, and not more often than a listener can follow.
    if (s.state === "running" && s.generation > 0 && s.generation !== this.spokenGeneration &&
        now - this.spokenAt > kSpokenIntervalMs) {
      this.spokenGeneration = s.generation;
      this.spokenAt = now;
      $("status-spoken").textContent = "Generation " + s.generation + ", best fitness " + s.best + ".";
    }
    // Only what changed: every change costs the browser a new layout of the page.
    const label = s.paused ? "Continue" : "Pause";
    if ($("pause").textContent !== label) $("pause").textContent = label;
    for (const [id, speed] of [["x1", "x1"], ["x4", "x4"], ["fastest", "fastest"]]) {
      const pressed = String(s.speed === speed);
      if ($(id).getAttribute("aria-pressed") !== pressed) $(id).setAttribute("aria-pressed", pressed);
    }
    enableSettings(s.state === "setup" && !this.linkPlaying && statusLine.dataset.session !== "replaying");
    if (this.program) {
      this.chart.take(this.program, s.run);
      this.chart.draw(s.urgent);
    }
    // The inspector as often as the text: its numbers change at every frame.
    if (this.selected !== null && (s.urgent || s.paused || now - this.inspectedAt > 250)) {
      this.inspectedAt = now;
      this.showInspector();
    }
  }

  creatures() {
    const program = this.program;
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

  creatureAt(x, y) {
    let best = null, bestDistance = 64;  // within 8 pixels
    for (const c of this.creatures()) {
      const dx = c.x - x, dy = (c.y - y) * 480 / 350;
      const distance = dx * dx + dy * dy;
      if (distance < bestDistance) {
        best = c;
        bestDistance = distance;
      }
    }
    return best;
  }

  drawOverlay(list) {
    const g = overlay.getContext("2d");
    g.clearRect(0, 0, overlay.width, overlay.height);
    // Without marks the overlay is left out of the page's composition altogether.
    overlay.hidden = this.selected === null;
    if (this.selected === null) return;
    list = list || this.creatures();
    const c = list.find((k) => k.id === this.selected);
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

  showInspector() {
    const box = $("inspector");
    const list = this.selected === null ? [] : this.creatures();
    const c = list.find((k) => k.id === this.selected);
    showLineage(c || null);  // web/lineage.js
    if (!c) {
      if (!box.hidden) box.hidden = true;
      if (this.selected !== null) {
        this.selected = null;
        this.drawOverlay([]);
      } else {
        overlay.hidden = true;
      }
      return;
    }
    box.hidden = false;
    const title = c.slot + (c.kind === 0 ? " (native)" : " (stranger)");
    if ($("inspector-slot").textContent !== title) $("inspector-slot").textContent = title;
    const rows = [["Kind", c.kind === 0 ? "native" : "stranger"]];
    c.genes.forEach((v, i) => rows.push([this.geneNames[i], v.toFixed(4)]));
    rows.push(["Energy", c.energy], ["Safety", c.safety], ["Fitness", c.fitness],
              ["Position", c.x.toFixed(1) + ", " + c.y.toFixed(1)],
              ["Speed", Math.hypot(c.vx, c.vy).toFixed(3) + " (" + c.vx.toFixed(3) + ", " +
                            c.vy.toFixed(3) + ")"],
              ["Neighbour slots", c.neighbours.join(" ")]);
    // The rows are made once; afterwards only a changed value is written.
    const table = $("inspector-table");
    if (table.rows.length !== rows.length) {
      table.replaceChildren(...rows.map(() => {
        const tr = document.createElement("tr");
        tr.append(document.createElement("td"), document.createElement("td"));
        return tr;
      }));
    }
    rows.forEach(([name, value], i) => {
      const cells = table.rows[i].cells;
      if (cells[0].textContent !== name) cells[0].textContent = name;
      const text = String(value);
      if (cells[1].textContent !== text) cells[1].textContent = text;
    });
    this.drawOverlay(list);
  }

  // Keys the page types for the person (the touch keys, the settings form): each as a key
  // press on the keyboard's own path, never more waiting than the program's buffer holds.
  type(names) {
    this.typing.push(...names);
    this.feed();
  }
  feed() {
    clearTimeout(this.typingTimer);
    if (this.stopping || this.typing.length === 0 || !this.program) return;
    // The next key once the program has read the last, as a quick typist's would come.
    const pending = this.page.events.some((e) => e.t === kKeyDown);
    if (!pending && this.program._evofield_codes_waiting() === 0) {
      const [code, key] = this.typing.shift();
      this.push({t: kKeyDown, a: 0, code, key});
      this.push({t: kKeyUp});
    }
    if (this.typing.length > 0) this.typingTimer = setTimeout(() => this.feed(), 20);
  }
}

// The creatures of the running instance as last copied (also for the page's tests).
function creatures() {
  return current ? current.creatures() : [];
}

function setStatusText(text) {
  const line = $("status-text");
  if (line.textContent !== text) line.textContent = text;
}

function describe(s) {
  const speed = s.paused ? "paused" : s.speed;
  if (s.state === "setup") return "Setup screen · " + speed + "\nframe " + s.frame;
  if (s.state === "ended") return "The program has ended.";
  return "Run " + s.run + " · frame " + s.frame + " · generation " + s.generation + " · " +
         speed + "\nnatives " + s.natives + " · strangers " + s.strangers + "\nbest fitness " +
         s.best + " · mean " + s.mean.toFixed(1);
}

function setControlsEnabled(on) {
  for (const b of document.querySelectorAll("#controls button, #sessions button, #keys button")) {
    if (b.id === "download-session") b.disabled = !on || !(current && current.record);
    else b.disabled = !on;
  }
}

let settingValuesTimer = 0;  // refreshes the form's values while the setup screen waits

function enableSettings(on) {
  const fieldset = $("settings").querySelector("fieldset");
  if (fieldset.disabled === on) {
    fieldset.disabled = !on;
    $("settings").classList.toggle("idle", !on);
  }
  // The setup screen sends no news while it waits, and the editor may change a value at
  // any key: the fields are refreshed a few times a second meanwhile.
  if (on && !settingValuesTimer) {
    showSettingValues();
    settingValuesTimer = setInterval(guarded(showSettingValues), 400);
  } else if (!on && settingValuesTimer) {
    clearInterval(settingValuesTimer);
    settingValuesTimer = 0;
  }
}

// Each field shows the value its row has on the setup screen, as the screen shows it.
function showSettingValues() {
  const program = current && current.program;
  if (!program || !program._evofield_setting_text) return;
  for (const input of $("settings").querySelectorAll("input")) {
    const row = kRowKeys.indexOf(kSettingKeys[input.name]) + 1;
    if (row === 0) continue;
    const text = program.UTF8ToString(program._evofield_setting_text(row));
    if (input.placeholder !== text) input.placeholder = text;
  }
}

function saveScreenshot(rgba) {
  const c = document.createElement("canvas");
  c.width = 640;
  c.height = 350;
  c.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(rgba), 640, 350), 0, 0);
  c.toBlob((blob) => download(blob, timeName("png")), "image/png");
}

// A picture or a movie the program made, named by the local time as the window names its
// own: evofield-YYYYMMDD-HHMMSS.png or .gif.
function timeName(extension) {
  const now = new Date();
  const pad = (v) => String(v).padStart(2, "0");
  return "evofield-" + now.getFullYear() + pad(now.getMonth() + 1) + pad(now.getDate()) + "-" +
         pad(now.getHours()) + pad(now.getMinutes()) + pad(now.getSeconds()) + "." + extension;
}

// --- Record GIF: the program records the movie, with the code of the window's Ctrl+F12;
// the page starts and stops it and saves the file the program hands over.

const kToggleMovieControl = 7;  // HostControl::kToggleMovie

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

function download(blob, name) {
  const a = document.createElement("a");
  a.download = name;
  a.href = URL.createObjectURL(blob);
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else if (stage.requestFullscreen) {
    stage.requestFullscreen().catch(() => {});
  }
  picture.focus();
}

function control(kind, code) {
  if (current) current.push({t: kControl, a: kind, b: code});
}

// The session recorded so far. The export is called directly: while the program sleeps,
// ccall would take the sleep for its own and hand back a promise.
function sessionText() {
  const program = current && current.program;
  return program ? program.UTF8ToString(program._evofield_session_text()) : "";
}

function downloadSession() {
  const text = sessionText();
  if (!text) return;
  download(new Blob([text], {type: "text/plain"}),
           "evofield-" + new Date().toISOString().replace(/[-:]/g, "").slice(0, 15) + ".ses");
}

// The speed a link plays at: `speed=1|4|max` in the address, the fastest unless it says.
function linkSpeed(values) {
  return {"1": kSpeedNormal, "4": kSpeedFour, max: kSpeedFastest}[values.speed] || kSpeedFastest;
}

// `options.record`: record the session; `options.session`: the text of one to replay
// (else the address's `session=`, if any). The program before is ended and let go first.
async function start(options = {}) {
  const mine = ++starts;
  const old = current;
  current = null;
  setControlsEnabled(false);
  enableSettings(false);
  if (old) await old.stop();
  if (mine !== starts) return;  // a later start has taken over
  showMessage("");
  statusLine.dataset.state = "setup";
  statusLine.dataset.paused = "false";
  statusLine.dataset.frame = "0";
  statusLine.dataset.generation = "0";
  delete statusLine.dataset.script;
  delete statusLine.dataset.link;
  delete statusLine.dataset.firstFrameMs;
  const values = fragment();
  // A lesson's step gives its own script, recorded from the start.
  if (options.script !== undefined) values.script = options.script;
  if (values.script === null) {
    showMessage("The script in this page's address is not percent-encoded as it should be. " +
                "The program starts without it.", "alert");
    statusLine.dataset.script = "error";
  }
  let session = options.session || "";
  if (!options.session && values.session !== undefined) {
    if (values.session === null) {
      showMessage("The session in this page's address is not percent-encoded as it should " +
                  "be. The program starts without it.", "alert");
      statusLine.dataset.session = "error";
    } else {
      session = values.session;
    }
  }
  if (session) statusLine.dataset.session = "replaying";
  else if (options.record) statusLine.dataset.session = "recording";
  else delete statusLine.dataset.session;
  const instance = new Instance({record: options.record, session}, values);
  instance.sessionNote = session ? "replaying a session" : options.record ? "recording" : "";
  current = instance;
  instance.showInspector();
  instance.chart.draw(true);
  if (values.script) statusLine.dataset.script = "playing";
  // A link plays as fast as it can, then hands the program over at its own speed.
  const fromAddress = !options.session && !options.record && (values.script || values.session);
  if (fromAddress || options.session) {
    instance.linkPlaying = true;
    statusLine.dataset.link = "playing";
    instance.push({t: kControl, a: kControlEvent, b: linkSpeed(values)});
  }
  // A fresh instance for every start: the whole initial state, as in a fresh page.
  let program;
  try {
    program = await createEvofield({
      evofieldPage: instance.page,
      locateFile: (name) => (name.endsWith(".wasm") ? wasmUrl : name),
      onAbort: () => {},
    });
  } catch (error) {
    if (instance === current) programFailed(error);
    return;
  }
  instance.program = program;
  if (settingValuesTimer) showSettingValues();
  instance.geneNames = Array.from({length: program._evofield_gene_count()},
                                  (_, i) => program.UTF8ToString(program._evofield_gene_name(i)));
  instance.chart.names = [0, 1, 2, 3].map((k) => instance.geneNames[program._evofield_chart_gene(k)])
                                     .concat(["fitness"]);
  if (!instance.ended) {
    instance.counted = true;
    countProgram(1);
  }
  if (instance.stopping) return;
  instance.feed();
}

// Why the program could not start, in words: the file missing, or the browser unable.
async function programFailed(error) {
  console.error(error);
  let missing = false;
  try {
    missing = !(await fetch(wasmUrl, {method: "HEAD", cache: "no-store"})).ok;
  } catch (e) {
    missing = true;
  }
  showMessage(missing ? "The program's file evofield.wasm could not be loaded from the server. " +
                            "It belongs in the same folder as this page."
                      : "The program could not be started in this browser.", "alert");
  setStatusText("");
}

// Whether the program or the host takes a key, so that the browser must not act on it too.
// Called directly: while the program sleeps, ccall would take the sleep for its own and hand
// back a promise, which is always true.
function keyTaken(program, code, key, flags) {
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

// The settings form types what a person would type at the setup screen: the row's hot key,
// BACKSPACE until the old text is gone, the value and ENTER.
function applySettings(e) {
  e.preventDefault();
  if (!current || !current.program) return;
  const keys = [];
  for (const input of $("settings").querySelectorAll("input")) {
    const value = input.value.trim().slice(0, 9);
    if (!value) continue;
    if (!/^[-0-9.]+$/.test(value)) {
      showMessage("A setting takes a number (digits, '.', '-'): " + input.name + " was not set.",
                  "alert");
      continue;
    }
    const hot = kSettingKeys[input.name];
    keys.push(["Key" + hot.toUpperCase(), hot]);
    for (let i = 0; i < kLongestValueText; ++i) keys.push(kKeys.BACKSPACE);
    for (const ch of value) {
      keys.push(ch === "." ? ["Period", "."] : ch === "-" ? ["Minus", "-"] : ["Digit" + ch, ch]);
    }
    keys.push(kKeys.ENTER);
    input.placeholder = value;
    input.value = "";
  }
  current.type(keys);
}

function wire() {
  picture.addEventListener("keydown", guarded((e) => {
    const instance = current;
    if (!instance || !instance.program) return;
    // Tab and Shift+Tab leave the picture; an access key is the page's.
    if (e.key === "Tab" || e.code === "Tab" || isAccessKey(e)) return;
    // ESC that leaves fullscreen belongs to the browser, not to the program.
    if (e.key === "Escape" && performance.now() - leftFullscreenAt < 500) return;
    const flags = keyFlags(e);
    instance.push({t: kKeyDown, a: flags, code: e.code, key: e.key});
    if (keyTaken(instance.program, e.code, e.key, flags)) e.preventDefault();
  }));
  picture.addEventListener("keyup", () => current && current.push({t: kKeyUp}));
  picture.addEventListener("blur", () => current && current.push({t: kFocus, a: 0}));
  picture.addEventListener("contextmenu", (e) => e.preventDefault());
  picture.addEventListener("pointerdown", guarded((e) => {
    picture.focus();
    e.preventDefault();
    const instance = current;
    if (!instance) return;
    const [x, y] = pagePoint(e);
    // A click on a creature of a running field opens the inspector and stays here.
    const s = instance.lastStatus;
    if (s && s.state === "running" && x < kFieldWidth && buttonBit(e) === 1) {
      const c = instance.creatureAt(x, y);
      if (c) {
        instance.selected = c.id;
        instance.showInspector();
        return;
      }
    }
    picture.setPointerCapture(e.pointerId);
    instance.push({t: kMove, a: x, b: y});
    instance.push({t: kButton, a: buttonBit(e), b: 1});
  }));
  picture.addEventListener("pointerup", (e) => {
    if (!current || !picture.hasPointerCapture(e.pointerId)) return;
    current.push({t: kButton, a: buttonBit(e), b: 0});
  });
  stage.addEventListener("pointermove", (e) => {
    if (!current) return;
    const [x, y] = pagePoint(e);
    current.push({t: kMove, a: x, b: y});
  });
  document.addEventListener("visibilitychange",
                            () => current && current.push({t: kVisible, a: document.hidden ? 0 : 1}));
  document.addEventListener("fullscreenchange", () => {
    if (!document.fullscreenElement) leftFullscreenAt = performance.now();
    layout();
  });
  window.addEventListener("resize", guarded(layout));
  // The column narrows without a resize of the window too (a lesson opened beside it).
  new ResizeObserver(guarded(layout)).observe($("picture-column"));
  // A link edited in the address bar starts the program afresh with it.
  window.addEventListener("hashchange", () => start());
  $("pause").addEventListener("click", () => control(kControlEvent, kPauseEvent));
  $("step").addEventListener("click", () => control(kControlEvent, kStepEvent));
  $("x1").addEventListener("click", () => control(kControlEvent, kSpeedNormal));
  $("x4").addEventListener("click", () => control(kControlEvent, kSpeedFour));
  $("fastest").addEventListener("click", () => control(kControlEvent, kSpeedFastest));
  $("fullscreen").addEventListener("click", toggleFullscreen);
  $("screenshot").addEventListener("click", () => control(kHostControl, kScreenshotControl));
  $("record-gif").addEventListener("click", () => control(kHostControl, kToggleMovieControl));
  for (const button of document.querySelectorAll("#keys button[data-key]")) {
    button.addEventListener("click", () => current && current.type([kKeys[button.dataset.key]]));
  }
  $("settings").addEventListener("submit", guarded(applySettings));
  $("start-evolution").addEventListener("click", () => current && current.type([kKeys.S]));
  $("record").addEventListener("click", () => start({record: true}));
  $("download-session").addEventListener("click", guarded(downloadSession));
  $("open-session").addEventListener("click", () => $("session-file").click());
  $("session-file").addEventListener("change", (e) => {
    const file = e.target.files[0];
    if (!file) return;
    file.text().then((text) => start({session: text}));
    e.target.value = "";
  });
  $("copy-link").addEventListener("click", guarded(copyLink));
  wireLineage();  // web/lineage.js
  $("inspector-close").addEventListener("click", () => {
    if (!current) return;
    current.selected = null;
    current.showInspector();
  });
  messageBox.querySelector("button[data-close]").addEventListener("click", () => showMessage(""));
}

// --- Copy link: the address of this page with a script that does again what was done.

function copyLink() {
  const program = current && current.program;
  if (!program) return;
  const script = program.UTF8ToString(program._evofield_script_so_far());
  const link = location.href.replace(/#.*$/, "") + "#script=" + encodeURIComponent(script);
  const done = () => showMessage("A link that does again what was done so far is in the clipboard" +
                                 (/^# /m.test(script) ? " (its script notes what it cannot do)." : "."));
  if (navigator.clipboard && navigator.clipboard.writeText) {
    navigator.clipboard.writeText(link).then(done, () => offerLink(link));
  } else {
    offerLink(link);
  }
  $("copy-link").dataset.link = link;
}

// Without the clipboard (a page not served over https, a browser that says no): shown.
function offerLink(link) {
  showMessage("The browser did not let the page use the clipboard; this is the link: " + link, "alert");
}

// --- Start-up.

const pageScript = document.currentScript;
const programUrl = pageScript ? pageScript.dataset.program : "evofield.js";
const wasmUrl = pageScript ? pageScript.dataset.wasm : "evofield.wasm";

function boot() {
  if (location.protocol === "file:") {
    showMessage("This page has been opened as a file, and browsers do not let such a page load " +
                "its program. Serve its folder with any web server, for example with " +
                "“python3 -m http.server 8000” in that folder, then open " +
                "http://127.0.0.1:8000/ .", "alert");
    setStatusText("Not started: the page must come from a web server.");
    return;
  }
  if (typeof WebAssembly !== "object") {
    showMessage("This browser cannot run WebAssembly, which evofield needs. Please use a " +
                "current browser, or the program for the desktop.", "alert");
    setStatusText("");
    return;
  }
  wire();
  layout();
  const loader = document.createElement("script");
  loader.src = programUrl;
  loader.addEventListener("load", () => {
    if (typeof createEvofield !== "function") {
      showMessage("The program's file evofield.js could not be loaded.", "alert");
      return;
    }
    // A lesson's address starts the program itself, with the step's script.
    if (typeof evofieldLessonStart === "function" && evofieldLessonStart()) return;
    start();
  });
  loader.addEventListener("error", () => {
    showMessage("The program's file evofield.js could not be loaded from the server. It belongs " +
                "in the same folder as this page.", "alert");
    setStatusText("");
  });
  document.head.appendChild(loader);
}

boot();
