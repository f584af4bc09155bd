// The page in a real headless Chromium (Debian's), driven by puppeteer-core:
//   node page_test.js SITE_DIR NATIVE_RUNNER WORK_DIR
// - a script in the address (Population Size 12, then START) is played; paused, a step and
//   the speeds change the frame count as they should (counted, never timed), a click on a
//   creature opens the inspector and is not delivered, and the canvas equals the native
//   runner's screenshot of the same frames pixel for pixel: the run stayed the same;
// - keys typed into the page through the browser reach the editor;
// - a malformed script is reported with its line and the program starts without it;
// - after ESC the page says the program has ended, and starting again begins afresh;
// - Record GIF, pressed while paused and again when paused later, saves the same GIF as the
//   native runner's movie of those frames, byte for byte;
// - a page for a class, at 1920 x 1080, 1000 x 700 and a 390 x 844 touch phone: Record and
//   Open session during a run leave one program; messages beside the picture, closable;
//   Tab leaves the picture, access keys stay the page's; the picture's size, the touch keys
//   and the settings form in the first screen; the form and the touch keys type what a
//   person types natively; links played fast then handed over, speed=, hashchange, Copy
//   link; an exception in a status callback leaves the program running; the chart bounded
//   after 100 000 generations; file:// and a missing .wasm said plainly; axe-core clean.
// Every page is served with the strict content security policy the page is made for.
// Written for the Node.js of Debian 12 (18).
"use strict";

const fs = require("fs");
const path = require("path");
const {execFileSync} = require("child_process");
const {serve, check, sleep, status, waitFor, runInChromium} = require("./chromium_harness");

const [siteDir, nativeRunner, workDir] = process.argv.slice(2);
if (!siteDir || !nativeRunner || !workDir) {
  console.error("usage: node page_test.js SITE_DIR NATIVE_RUNNER WORK_DIR");
  process.exit(2);
}
fs.mkdirSync(workDir, {recursive: true});

// The strictest policy the page is made for: its own scripts, and the program's compilation.
const kPolicy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; " +
                "img-src 'self' blob: data:";

async function canvasPixels(page) {
  return page.evaluate(() => {
    const c = document.getElementById("picture");
    return Array.from(c.getContext("2d").getImageData(0, 0, 640, 350).data);
  });
}

// A PNG decoded by the browser itself, as RGBA.
async function pngPixels(page, file) {
  const base64 = fs.readFileSync(file).toString("base64");
  return page.evaluate(async (data) => {
    const bytes = Uint8Array.from(atob(data), (ch) => ch.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], {type: "image/png"}));
    const c = document.createElement("canvas");
    c.width = 640;
    c.height = 350;
    const g = c.getContext("2d");
    g.drawImage(bitmap, 0, 0);
    return Array.from(g.getImageData(0, 0, 640, 350).data);
  }, base64);
}

function differingPixels(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; i += 4) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) n++;
  }
  return n;
}

const kScript = [
  "key P", "key BACKSPACE", "key BACKSPACE", "type 12", "key ENTER", "key S",
].join("\n") + "\n";

// The three screens a class meets: a projector's, a laptop's narrow window, a phone's.
const kScreens = {
  wide: {width: 1920, height: 1080},
  laptop: {width: 1000, height: 700},
  phone: {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
};

async function newPage(browser, screen = {width: 1200, height: 800}) {
  const page = await browser.newPage();
  await page.setViewport(screen);
  page.on("pageerror", (e) => check(false, "the page's script failed: " + e.message));
  // Anything the page's content security policy had to refuse is a fault of the page.
  await page.evaluateOnNewDocument(() => {
    window.refusedByPolicy = [];
    document.addEventListener("securitypolicyviolation",
                              (e) => window.refusedByPolicy.push(e.violatedDirective + " " + e.blockedURI));
  });
  return page;
}

const frameOf = async (page) => +(await status(page)).frame;
const firstFrame = (page) =>
  waitFor(page, () => document.getElementById("status").dataset.firstFrameMs, "first frame");

async function playedScript(browser, base) {
  const page = await newPage(browser);
  await page.goto(base + "#script=" + encodeURIComponent(kScript));
  if (!(await waitFor(page, () => +document.getElementById("status").dataset.frame >= 150,
                      "the script starts the run"))) return;
  let s = await status(page);
  check(s.state === "running" && s.script === "done", "the script was played: " + s.state);
  const natives = await page.$eval("#status", (e) => e.textContent);
  check(/natives 12 /.test(natives), "Population Size 12 from the address: " + natives);

  // Paused: the frame count stands; a step adds exactly one.
  await page.click("#pause");
  await waitFor(page, () => document.getElementById("status").dataset.paused === "true", "paused");
  const pausedAt = +(await status(page)).frame;
  await sleep(1000);
  check(+(await status(page)).frame === pausedAt, "paused: +0 frames in a second");
  const first = await canvasPixels(page);
  await page.click("#step");
  await waitFor(page, (f) => +document.getElementById("status").dataset.frame === f + 1,
                "a step", 5000, pausedAt);
  await sleep(500);
  s = await status(page);
  check(+s.frame === pausedAt + 1 && s.paused === "true", "a step: +1 frame, paused again");

  // A click on a creature opens the inspector; it does not reach the program.
  const target = await page.evaluate(() => {
    const c = creatures().find((k) => k.x > 20 && k.x < 460 && k.y > 20 && k.y < 330);
    if (!c) return null;
    const r = document.getElementById("picture").getBoundingClientRect();
    return {x: r.left + (c.x + 0.5) * r.width / 640, y: r.top + (c.y + 0.5) * r.height / 350};
  });
  if (target) {
    await page.mouse.click(target.x, target.y);
    await sleep(200);
    check(!(await page.$eval("#inspector", (e) => e.hidden)), "a click on a creature opens the inspector");
    const rows = await page.$eval("#inspector-table", (e) => e.rows.length);
    check(rows >= 14, "the inspector shows kind, seven genes, energy, safety, fitness, position, " +
                      "speed and neighbours (" + rows + " rows)");
    // The genes' names come from the program.
    const genes = await page.$eval("#inspector-table",
                                   (e) => [...e.rows].slice(1, 8).map((r) => r.cells[0].textContent));
    check(genes.join(" ") === "Spd Rebound Acc Dll Hunt Cll Clash",
          "the inspector names the genes as the program does (" + genes.join(" ") + ")");
  } else {
    check(false, "no creature to click");
  }

  // Faster: x4 and the fastest speed run more frames in the same time than x1.
  await page.click("#pause");
  const rate = async (button) => {
    await page.click(button);
    const a = +(await status(page)).frame;
    await sleep(1000);
    return +(await status(page)).frame - a;
  };
  const x1 = await rate("#x1"), x4 = await rate("#x4"), fastest = await rate("#fastest");
  check(x4 > x1 * 2 && fastest > x4, "frames in a second: x1 " + x1 + ", x4 " + x4 +
                                     ", fastest " + fastest);
  await page.click("#x1");
  await waitFor(page, () => +document.getElementById("status").dataset.frame >= 400, "frame 400");
  await page.click("#pause");
  await waitFor(page, () => document.getElementById("status").dataset.paused === "true", "paused");
  const lateAt = +(await status(page)).frame;
  const late = await canvasPixels(page);

  // The native runner's pictures of the same frames.
  const scriptFile = path.join(workDir, "page.script");
  fs.writeFileSync(scriptFile, kScript);
  execFileSync(nativeRunner, ["--script", scriptFile, "--frames", String(lateAt + 1),
                              "--screenshot-frames", pausedAt + "," + lateAt,
                              "--screenshot-dir", workDir]);
  const name = (f) => path.join(workDir, "frame-" + String(f).padStart(6, "0") + ".png");
  // While frames run the pointer's cursor is hidden: nothing to mask.
  const d1 = differingPixels(first, await pngPixels(page, name(pausedAt)));
  check(d1 === 0, "frame " + pausedAt + ": the canvas equals the native runner's picture (" + d1 +
                  " pixels differ)");
  const d2 = differingPixels(late, await pngPixels(page, name(lateAt)));
  check(d2 === 0, "frame " + lateAt + " after pause, step, speeds and the inspector's click: " +
                  "equal to the native run (" + d2 + " pixels differ)");
  await page.close();
}

async function typedKeys(browser, base) {
  const page = await newPage(browser);
  await page.goto(base);
  await waitFor(page, () => document.getElementById("status").dataset.firstFrameMs, "first frame");
  await page.focus("#picture");  // a click would choose a row by its height
  await page.keyboard.press("p");
  await page.keyboard.press("Backspace");
  await page.keyboard.press("Backspace");
  await page.keyboard.type("15");
  await page.keyboard.press("Enter");
  await page.keyboard.press("s");
  if (await waitFor(page, () => +document.getElementById("status").dataset.frame >= 3,
                    "typed S starts the run")) {
    const text = await page.$eval("#status", (e) => e.textContent);
    check(/natives 15 /.test(text), "keys typed into the page reached the editor: " + text);
  }
  // While the program sleeps between frames, the page keeps the browser's own action of a
  // key the program takes (Space would scroll) and leaves every other key to the browser.
  const prevented = await page.$eval("#picture", (picture) => {
    const keyDown = (code, key) => {
      const e = new KeyboardEvent("keydown", {code, key, bubbles: true, cancelable: true});
      picture.dispatchEvent(e);
      return e.defaultPrevented;
    };
    return {space: keyDown("Space", " "), shift: keyDown("ShiftLeft", "Shift")};
  });
  check(prevented.space && !prevented.shift,
        "only keys the program takes lose the browser's action: " + JSON.stringify(prevented));
  await page.close();
}

async function badScript(browser, base) {
  const page = await newPage(browser);
  await page.goto(base + "#script=" + encodeURIComponent("type 12\nkey NOSUCHKEY\n"));
  await waitFor(page, () => document.getElementById("status").dataset.firstFrameMs, "first frame");
  const message = await page.$eval("#message", (e) => (e.hidden ? "" : e.textContent));
  check(/line 2: .*NOSUCHKEY/.test(message), "a malformed script is shown with line and reason: " + message);
  check((await status(page)).state === "setup", "and the program starts without it");
  await page.close();
}

async function endAndStartAgain(browser, base) {
  const page = await newPage(browser);
  await page.goto(base + "#script=" + encodeURIComponent("key S\nat 30\nkey ESC\nsetup\nkey ESC\n"));
  if (!(await waitFor(page, () => document.getElementById("status").dataset.state === "ended",
                      "ESC ends the program"))) return;
  check(!(await page.$eval("#message", (e) => e.hidden)), "the page says the program has ended");
  const firstEnd = (await status(page)).frame;
  await page.click("#again");
  await waitFor(page, () => document.getElementById("status").dataset.state === "ended" &&
                            document.getElementById("status").dataset.run === "1",
                "the second start plays the address's script again");
  const secondEnd = (await status(page)).frame;
  check(secondEnd === firstEnd, "the second run ends at the same frame as the first (" + firstEnd +
                                ", " + secondEnd + ")");
  await page.close();
}

// Record GIF from a paused frame to a later paused frame: the file the page saves is the
// native runner's --movie of the same frames, byte for byte (the same code makes both).
async function recordGif(browser, base) {
  const page = await newPage(browser);
  const downloads = fs.mkdtempSync(path.join(workDir, "downloads-"));
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", {behavior: "allow", downloadPath: downloads});
  await page.goto(base + "#script=" + encodeURIComponent(kScript));
  if (!(await waitFor(page, () => +document.getElementById("status").dataset.frame >= 30,
                      "the script starts the run"))) return;
  const paused = () => document.getElementById("status").dataset.paused === "true";
  await page.click("#pause");
  await waitFor(page, paused, "paused");
  const from = +(await status(page)).frame;
  await page.click("#record-gif");
  await waitFor(page, () => document.getElementById("status").dataset.movie === "recording",
                "Record GIF records");
  check((await page.$eval("#record-gif", (e) => e.textContent)) === "Stop GIF" &&
            (await page.$eval("#record-gif", (e) => e.getAttribute("aria-pressed"))) === "true",
        "while it records the button says Stop GIF, pressed");
  await page.click("#pause");
  await waitFor(page, (f) => +document.getElementById("status").dataset.frame >= f + 60,
                "frames recorded", 20000, from);
  await page.click("#pause");
  await waitFor(page, paused, "paused again");
  const to = +(await status(page)).frame;
  await page.click("#record-gif");
  let saved = [];
  for (let i = 0; i < 100 && saved.length === 0; i++) {
    await sleep(100);
    saved = fs.readdirSync(downloads).filter((n) => /^evofield-\d{8}-\d{6}\.gif$/.test(n));
  }
  check(saved.length === 1, "Stop GIF saves evofield-YYYYMMDD-HHMMSS.gif: " + saved);
  if (saved.length !== 1) return;
  check((await page.$eval("#record-gif", (e) => e.textContent)) === "Record GIF",
        "and the button says Record GIF again");
  const scriptFile = path.join(workDir, "movie.script");
  fs.writeFileSync(scriptFile, kScript);
  const nativeFile = path.join(workDir, "native.gif");
  execFileSync(nativeRunner, ["--script", scriptFile, "--frames", String(to), "--movie",
                              nativeFile, "--movie-frames", from + "-" + to]);
  const pageBytes = fs.readFileSync(path.join(downloads, saved[0]));
  check(pageBytes.equals(fs.readFileSync(nativeFile)),
        "the page's GIF of frames " + from + " to " + to + " (" + pageBytes.length +
            " bytes) is the native runner's movie of them, byte for byte");
  await page.close();
}

// A session recorded in the page (Record, keys typed through the browser, Save session's
// text) replays natively with every checkpoint matching; a session recorded natively
// replays in the page from its address and hands over at its end; one with a key changed
// is caught at its next checkpoint.
async function sessions(browser, base) {
  let page = await newPage(browser);
  await page.goto(base);
  await waitFor(page, () => document.getElementById("status").dataset.firstFrameMs, "first frame");
  await page.click("#record");
  await waitFor(page, () => document.getElementById("status").dataset.session === "recording" &&
                            document.getElementById("status").dataset.firstFrameMs,
                "Record starts the program afresh, recording");
  await sleep(300);
  await page.focus("#picture");
  for (const key of ["p", "Backspace", "Backspace", "1", "4", "Enter", "s"]) {
    await page.keyboard.press(key);
  }
  await waitFor(page, () => +document.getElementById("status").dataset.frame >= 20, "recorded run");
  await page.keyboard.press(" ");
  await page.keyboard.press("b");
  await waitFor(page, () => +document.getElementById("status").dataset.frame >= 40, "frame 40");
  await page.keyboard.press("Escape");
  await waitFor(page, () => document.getElementById("status").dataset.state === "setup",
                "ESC back at the setup screen");
  check(/recording/.test(await page.$eval("#status", (e) => e.textContent)),
        "the status line says it records");
  const recorded = await page.evaluate(() => sessionText());
  const recordedFile = path.join(workDir, "page.ses");
  fs.writeFileSync(recordedFile, recorded);
  let replayed = true;
  try {
    execFileSync(nativeRunner, ["--replay", recordedFile, "--trace", path.join(workDir, "page.jsonl")],
                 {stdio: "pipe"});
  } catch (e) {
    replayed = false;
    check(false, "the page's session replays natively: " + String(e.stderr));
  }
  if (replayed) {
    const trace = fs.readFileSync(path.join(workDir, "page.jsonl"), "utf8").trim().split("\n");
    const end = JSON.parse(trace[trace.length - 1]);
    check(end.reason === "session" && /"PopulationSize":14/.test(trace[0]),
          "the page's session replays natively, every checkpoint matching (" + end.frame +
              " frames, " + recorded.length + " bytes)");
  }
  await page.close();

  // Recorded natively, replayed in the page from its address.
  const scriptFile = path.join(workDir, "native.script");
  fs.writeFileSync(scriptFile, "key S\nat 20\nkey SPACE\nat 30\nkey B\nat 45\nkey ESC\n");
  const nativeFile = path.join(workDir, "native.ses");
  execFileSync(nativeRunner, ["--script", scriptFile, "--frames", "50", "--record", nativeFile]);
  const native = fs.readFileSync(nativeFile, "utf8");
  page = await newPage(browser);
  await page.goto(base + "#session=" + encodeURIComponent(native));
  if (await waitFor(page, () => document.getElementById("status").dataset.session === "done" ||
                                document.getElementById("status").dataset.session === "error",
                    "the native session replays in the page", 30000)) {
    const s = await status(page);
    check(s.session === "done", "the native session replays in the page, every checkpoint " +
                                "matching, and hands over at frame " + s.frame);
  }
  await page.close();

  // A key changed in the middle: caught at the next checkpoint, which is named.
  const bad = native.replace(/^k (\d+) 66 1$/m, "k $1 65 1");
  page = await newPage(browser);
  await page.goto(base + "#session=" + encodeURIComponent(bad));
  if (await waitFor(page, () => document.getElementById("status").dataset.session === "error",
                    "a corrupted session is caught in the page", 30000)) {
    const message = await page.$eval("#message", (e) => e.textContent);
    check(/parts from the session at .*frame \d+/.test(message),
          "the page names the frame: " + message);
  }
  await page.close();
}

// Record and Open session… during a run: the program before ends before the new one starts,
// so one program runs and the frame count only grows after its one reset.
async function oneProgram(browser, base) {
  const page = await newPage(browser, kScreens.laptop);
  await page.goto(base + "#speed=1&script=" + encodeURIComponent("key S\n"));
  if (!(await waitFor(page, () => +document.getElementById("status").dataset.frame >= 40,
                      "the run before Record"))) return;
  const watchFrames = () => page.evaluate(() => {
    window.framesSeen = [];
    new MutationObserver(() => window.framesSeen.push(+document.getElementById("status").dataset.frame))
        .observe(document.getElementById("status"), {attributes: true, attributeFilter: ["data-frame"]});
  });
  const drops = () => page.evaluate(() => {
    let n = 0;
    for (let i = 1; i < window.framesSeen.length; ++i) n += window.framesSeen[i] < window.framesSeen[i - 1];
    return n;
  });
  await watchFrames();
  await page.click("#record");
  await waitFor(page, () => document.getElementById("status").dataset.session === "recording" &&
                            document.getElementById("status").dataset.firstFrameMs, "Record started");
  await page.focus("#picture");
  await page.keyboard.press("s");
  await waitFor(page, () => +document.getElementById("status").dataset.frame >= 30, "the recorded run");
  await sleep(1000);
  let n = await drops();
  let programs = await page.$eval("body", (b) => b.dataset.programs);
  check(n <= 1 && programs === "1", "Record during a run: one program (" + programs +
                                    "), the frame count fell " + n + " time(s)");

  // Open session… with a session recorded natively.
  const scriptFile = path.join(workDir, "open.script");
  fs.writeFileSync(scriptFile, "key S\nat 200\nkey ESC\n");
  const sessionFile = path.join(workDir, "open.ses");
  execFileSync(nativeRunner, ["--script", scriptFile, "--frames", "150", "--record", sessionFile]);
  await watchFrames();
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#open-session")]);
  await chooser.accept([sessionFile]);
  await waitFor(page, () => ["done", "error"].includes(document.getElementById("status").dataset.session),
                "the opened session replays", 30000);
  await sleep(1000);
  n = await drops();
  programs = await page.$eval("body", (b) => b.dataset.programs);
  const s = await status(page);
  check(n <= 1 && programs === "1" && s.session === "done",
        "Open session during a run: one program (" + programs + "), the frame count fell " + n +
            " time(s), the session " + s.session);
  await page.close();
}

// Messages: beside the picture, never over it; a problem stays until closed, information
// goes by itself.
async function messages(browser, base) {
  for (const [name, screen] of Object.entries(kScreens)) {
    const page = await newPage(browser, screen);
    await page.goto(base + "#script=" + encodeURIComponent("type 12\nkey NOSUCHKEY\n"));
    await firstFrame(page);
    const box = await page.evaluate(() => {
      const m = document.getElementById("message"), p = document.getElementById("picture");
      const a = m.getBoundingClientRect(), b = p.getBoundingClientRect();
      const overlap = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
      const close = m.querySelector("button[data-close]");
      return {shown: !m.hidden, role: m.getAttribute("role"), overlap,
              closeName: close && (close.getAttribute("aria-label") || close.textContent)};
    });
    check(box.shown && box.role === "alert" && !box.overlap && /close/i.test(box.closeName),
          name + ": a problem is shown beside the picture as an alert with a close button: " +
              JSON.stringify(box));
    await page.click("#message button[data-close]");
    check(await page.$eval("#message", (m) => m.hidden), name + ": the close button closes it");
    await page.close();
  }
  // Information (a session replayed) fades by itself.
  const page = await newPage(browser, kScreens.wide);
  const scriptFile = path.join(workDir, "short.script");
  fs.writeFileSync(scriptFile, "key S\nat 20\nkey ESC\n");
  const sessionFile = path.join(workDir, "short.ses");
  execFileSync(nativeRunner, ["--script", scriptFile, "--frames", "15", "--record", sessionFile]);
  await page.goto(base + "#session=" + encodeURIComponent(fs.readFileSync(sessionFile, "utf8")));
  await waitFor(page, () => document.getElementById("status").dataset.session === "done", "replayed");
  check(await page.$eval("#message", (m) => !m.hidden && m.getAttribute("role") === "status"),
        "information is shown with role status");
  await waitFor(page, () => document.getElementById("message").hidden, "information fades", 15000);
  await page.close();
}

// The keyboard: nothing takes it at load; Tab and Shift+Tab leave the picture (and never
// reach the program); the picture shows a focus ring; an access key is the page's.
async function keyboard(browser, base) {
  const page = await newPage(browser, kScreens.wide);
  await page.goto(base);
  await firstFrame(page);
  await waitFor(page, () => !document.getElementById("pause").disabled, "the controls enabled");
  check(await page.evaluate(() => document.activeElement !== document.getElementById("picture")),
        "the picture does not take the keyboard at load");
  await page.click("#record");
  await waitFor(page, () => document.getElementById("status").dataset.session === "recording" &&
                            !document.getElementById("pause").disabled, "recording");
  await page.focus("#picture");
  const ring = await page.$eval("#picture", (p) => getComputedStyle(p).outlineStyle);
  check(ring !== "none", "the focused picture shows a ring (" + ring + ")");
  await page.keyboard.press("Tab");
  const after = await page.evaluate(() => [document.activeElement.tagName, document.activeElement.dataset.key || document.activeElement.id]);
  check(after[0] === "BUTTON", "Tab from the picture reaches the buttons: " + after.join(" "));
  await page.focus("#picture");
  await page.keyboard.down("Shift");
  await page.keyboard.press("Tab");
  await page.keyboard.up("Shift");
  check(await page.evaluate(() => document.activeElement !== document.getElementById("picture")),
        "Shift+Tab leaves the picture too");
  await page.focus("#picture");
  await page.keyboard.down("Alt");
  await page.keyboard.press("KeyX");  // the access key of ×1
  await page.keyboard.up("Alt");
  await sleep(300);
  const keys = (await page.evaluate(() => sessionText())).split("\n").filter((l) => /^k /.test(l));
  check(keys.length === 0, "Tab, Shift+Tab and an access key reached the program " + keys.length +
                           " time(s): " + keys.join(", "));
  await page.close();
}

// Each screen: the picture as large as it fits, the controls in the first screen; on the
// phone the picture fills the width and the touch keys and the settings form are in view.
async function screens(browser, base) {
  for (const [name, screen] of Object.entries(kScreens)) {
    const page = await newPage(browser, screen);
    await page.goto(base);
    await firstFrame(page);
    await waitFor(page, () => !document.querySelector("#settings fieldset").disabled,
                  "the setup screen waits");
    const view = await page.evaluate(() => {
      const rect = (e) => e.getBoundingClientRect();
      const inside = (e) => rect(e).bottom <= innerHeight + 0.5 && rect(e).right <= innerWidth + 0.5 &&
                            rect(e).width > 0;
      return {
        picture: rect(document.getElementById("picture")).width,
        keys: Array.from(document.querySelectorAll("#keys button[data-key]"), (b) => b.dataset.key + (inside(b) ? "" : " (out)")),
        form: inside(document.getElementById("settings")),
        inputs: Array.from(document.querySelectorAll("#settings input"), (i) => i.name),
        controls: inside(document.getElementById("pause")),
        scrollWidth: document.documentElement.scrollWidth,
      };
    });
    const minimum = {wide: 1280, laptop: 640, phone: 360}[name];
    check(view.picture >= minimum && view.keys.join(",") === "SPACE,A,B,ESC" && view.form &&
              view.scrollWidth <= screen.width,
          name + ": picture " + view.picture + " CSS pixels wide, touch keys and settings in the " +
              "first screen, nothing wider than it: " + JSON.stringify(view));
    if (name === "wide") check(view.controls, name + ": the host controls are in the first screen");
    check(view.inputs.join(",") === "PopulationSize,NeighbourCount,EnergyFactor,SafetyFactor," +
                                    "SurvivorsPercent,MaxEnergyDose,MaxSafetyDose,MutationFactor",
          name + ": one input a setting: " + view.inputs.join(","));
    await page.close();
  }
}

// The settings form and the touch keys on the phone: the keys they type are the keys a
// person types (the native runner's session of the same keys reads the same codes), and the
// run has the value set.
async function formAndTouchKeys(browser, base) {
  const page = await newPage(browser, kScreens.phone);
  await page.goto(base);
  await firstFrame(page);
  await waitFor(page, () => !document.getElementById("record").disabled, "the controls enabled");
  await page.tap("#record");
  await waitFor(page, () => document.getElementById("status").dataset.session === "recording" &&
                            !document.querySelector("#settings fieldset").disabled,
                "the form is enabled at the setup screen");
  // Each field shows its row's value as the setup screen shows it.
  await waitFor(page, () => document.querySelector("#settings input[name=PopulationSize]").placeholder !== "",
                "the form's values");
  const shown = await page.$$eval("#settings input", (inputs) =>
    Object.fromEntries(inputs.map((i) => [i.name, i.placeholder])));
  check(shown.PopulationSize === "20" && shown.NeighbourCount === "2" &&
        shown.MutationFactor === "0.300" && shown.EnergyFactor === "-5",
        "the form shows the setup screen's values: " + JSON.stringify(shown));
  await page.tap("#settings input[name=PopulationSize]");
  await page.type("#settings input[name=PopulationSize]", "12");
  await page.tap("#settings button[type=submit]");
  await waitFor(page, () =>
    document.querySelector("#settings input[name=PopulationSize]").placeholder === "12",
    "the field shows the value the setup screen took");
  await page.tap("#start-evolution");
  await waitFor(page, () => +document.getElementById("status").dataset.frame >= 20, "the form's run");
  check(await page.$eval("#settings fieldset", (f) => f.disabled), "the form is off while frames run");
  await page.tap("#keys button[data-key=SPACE]");
  await waitFor(page, () => +document.getElementById("status").textContent.match(/strangers (\d+)/)[1] >= 1,
                "the touch key SPACE drops a stranger");
  await page.tap("#keys button[data-key=B]");
  await waitFor(page, () => +document.getElementById("status").dataset.generation >= 1, "B breeds");
  await page.tap("#keys button[data-key=ESC]");
  await waitFor(page, () => document.getElementById("status").dataset.state === "setup", "ESC: setup");
  const recorded = await page.evaluate(() => sessionText());
  const pageFile = path.join(workDir, "form.ses");
  fs.writeFileSync(pageFile, recorded);
  // The same keys typed in the native runner (a person types small letters).
  const typed = ["type p"].concat(Array(11).fill("key BACKSPACE"), ["type 12", "key ENTER", "type s",
                 "at 40", "key SPACE", "at 60", "type b", "at 80", "key ESC"]).join("\n") + "\n";
  const typedFile = path.join(workDir, "typed.script");
  fs.writeFileSync(typedFile, typed);
  const nativeFile = path.join(workDir, "typed.ses");
  execFileSync(nativeRunner, ["--script", typedFile, "--frames", "100", "--record", nativeFile]);
  const codes = (text) => text.split("\n").filter((l) => /^k /.test(l)).map((l) => l.split(" ")[2]).join(" ");
  const pageCodes = codes(recorded), nativeCodes = codes(fs.readFileSync(nativeFile, "utf8"));
  check(pageCodes === nativeCodes, "the form and the touch keys read as the keys typed natively: " +
                                   pageCodes + " / " + nativeCodes);
  const trace = path.join(workDir, "form.jsonl"), typedTrace = path.join(workDir, "typed.jsonl");
  try {
    execFileSync(nativeRunner, ["--replay", pageFile, "--trace", trace], {stdio: "pipe"});
    execFileSync(nativeRunner, ["--script", typedFile, "--frames", "100", "--trace", typedTrace]);
    const settingsOf = (file) => JSON.stringify(JSON.parse(fs.readFileSync(file, "utf8").split("\n")[0]).settings);
    check(settingsOf(trace) === settingsOf(typedTrace) && /"PopulationSize":12/.test(settingsOf(trace)),
          "the run set by the form has the settings of the run typed natively: " + settingsOf(trace));
  } catch (e) {
    check(false, "the form's session replays natively: " + String(e.stderr || e));
  }
  await page.close();
}

// Links: played as fast as they go, then handed over at x1; speed= chooses; an edited
// fragment starts afresh; Copy link gives a link that does again what was done.
async function links(browser, base) {
  const page = await newPage(browser, kScreens.wide);
  const context = browser.defaultBrowserContext();
  await context.overridePermissions(new URL(base).origin, ["clipboard-read", "clipboard-write",
                                                           "clipboard-sanitized-write"]);
  await page.goto(base + "#script=" + encodeURIComponent("key S\nat 20000\nkey A\n"));
  const handed = await waitFor(page, () => document.getElementById("status").dataset.script === "done",
                               "a link's event at frame 20 000 is reached within 10 s", 10000);
  if (handed) {
    await waitFor(page, () => document.getElementById("status").dataset.speed === "x1" &&
                              +document.getElementById("status").dataset.frame >= 20000, "x1 after the link");
    const s = await status(page);
    check(+s.frame >= 20000 && s.speed === "x1", "the link handed over at frame " + s.frame + ", at " + s.speed);
  }
  // speed=1: the link plays at the program's own speed.
  await page.evaluate((script) => { location.hash = "speed=1&script=" + script; },
                      encodeURIComponent("key P\nkey BACKSPACE\nkey BACKSPACE\ntype 13\nkey ENTER\nkey S\nat 5000\nkey A\n"));
  await waitFor(page, () => /natives 13 /.test(document.getElementById("status").textContent),
                "hashchange starts afresh with the new script");
  const s = await status(page);
  check(s.speed === "x1" && s.script === "playing" && +s.frame < 1000,
        "an edited fragment restarts the program, speed=1 plays at x1: " + JSON.stringify(s));
  await page.click("#fastest");
  await waitFor(page, () => document.getElementById("status").dataset.script === "done", "played");
  await page.click("#pause");
  await page.click("#copy-link");
  await waitFor(page, () => document.getElementById("copy-link").dataset.link, "a link made");
  const link = await page.$eval("#copy-link", (b) => b.dataset.link);
  let clip = "";
  try {
    clip = await page.evaluate(() => navigator.clipboard.readText());
  } catch (e) {
    clip = "(unreadable: " + e.message + ")";
  }
  check(clip === link, "Copy link puts the link into the clipboard (" + link.length + " characters)");
  check(link.length < 2000, "the link stays short: " + link.length + " characters");
  const again = await newPage(browser, kScreens.wide);
  await again.goto(link);
  if (await waitFor(again, () => document.getElementById("status").dataset.script === "done", "the copied link plays")) {
    const text = await again.$eval("#status", (e) => e.textContent);
    check(/natives 13 /.test(text), "the copied link's run has the settings typed: " + text.split("\n")[1]);
  }
  await again.close();
  await page.close();
}

// An exception in a status callback is shown and the program goes on; the chart stays
// bounded and still draws after 100 000 generations.
async function robustness(browser, base) {
  const page = await newPage(browser, kScreens.wide);
  await page.goto(base + "#script=" + encodeURIComponent("key S\n"));
  await waitFor(page, () => +document.getElementById("status").dataset.frame >= 10, "frames run");
  await page.evaluate(() => {
    const original = describe;
    let thrown = false;
    describe = (s) => {
      if (!thrown && s.state === "running") {
        thrown = true;
        throw new Error("planted in a status callback");
      }
      return original(s);
    };
  });
  await sleep(500);
  const a = await frameOf(page);
  await sleep(1000);
  const b = await frameOf(page);
  const message = await page.$eval("#message", (m) => (m.hidden ? "" : m.textContent));
  check(b > a && /planted/.test(message), "after an exception in a status callback the program " +
                                         "goes on (" + a + " -> " + b + ") and says so: " + message.trim());
  const chart = await page.evaluate(() => {
    const chart = current.chart;
    for (let g = 1; g <= 100000; ++g) chart.add([g, 1 + Math.sin(g / 900), 0.5, 0.25 + g / 4e5, 0.7, g % 97]);
    chart.draw(true);
    const c = document.getElementById("chart");
    const pixels = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    let lit = 0;
    for (let i = 0; i < pixels.length; i += 4) lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 0;
    return {kept: chart.points.length, lit, rows: document.querySelectorAll("#chart-table tbody tr").length,
            first: document.querySelector("#chart-table tbody td").textContent,
            sharp: c.width / c.getBoundingClientRect().width};
  });
  check(chart.kept <= 1000 && chart.lit > 1000 && chart.rows === 5 && chart.first === "100000" &&
            chart.sharp === 1,
        "after 100 000 generations the chart keeps " + chart.kept + " points, draws (" + chart.lit +
            " lit pixels) and its table shows the latest: " + JSON.stringify(chart));
  check((await page.evaluate(() => window.refusedByPolicy)).length === 0,
        "nothing was refused by the content security policy");
  await page.close();
}

// Opened as a file, or served without its program: plain sentences, controls off.
async function hosting(browser, base) {
  let page = await newPage(browser, kScreens.laptop);
  await page.goto("file://" + path.resolve(siteDir, "index.html"));
  await sleep(1000);
  let view = await page.evaluate(() => ({
    message: document.getElementById("message").textContent,
    enabled: Array.from(document.querySelectorAll("#controls button, #sessions button, #keys button"))
                  .filter((b) => !b.disabled).length,
  }));
  check(/web server/.test(view.message) && /python3 -m http.server/.test(view.message) &&
            view.enabled === 0,
        "opened as a file: says to serve it, every control off: " + JSON.stringify(view));
  await page.close();
  const server = await serve(siteDir, {policy: kPolicy, hidden: "evofield.wasm"});
  page = await newPage(browser, kScreens.laptop);
  page.removeAllListeners("pageerror");
  await page.goto("http://127.0.0.1:" + server.address().port + "/index.html");
  await waitFor(page, () => !document.getElementById("message").hidden, "a message about the program");
  await sleep(500);
  view = await page.evaluate(() => ({
    message: document.getElementById("message").textContent.trim(),
    enabled: Array.from(document.querySelectorAll("#controls button")).filter((b) => !b.disabled).length,
  }));
  check(/evofield\.wasm could not be loaded/.test(view.message) && !/Aborted/.test(view.message) &&
            view.enabled === 0,
        "without its .wasm: a plain sentence, controls off: " + JSON.stringify(view));
  await page.close();
  server.close();
}

// axe-core finds nothing serious or critical on the setup screen, a running evolution with
// the inspector open, and a message.
async function accessibility(browser, base) {
  const source = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
  const page = await newPage(browser, kScreens.wide);
  const audit = async (what) => {
    await page.evaluate(source);
    const found = await page.evaluate(async () => {
      const result = await axe.run(document, {resultTypes: ["violations"]});
      return result.violations.filter((v) => v.impact === "serious" || v.impact === "critical")
                   .map((v) => v.id + " (" + v.nodes.map((n) => n.target.join(" ")).join(", ") + ")");
    });
    check(found.length === 0, "axe-core, " + what + ": " + (found.join("; ") || "no serious or critical violation"));
  };
  await page.goto(base);
  await firstFrame(page);
  await waitFor(page, () => !document.getElementById("pause").disabled, "the controls enabled");
  await audit("the setup screen");
  await page.evaluate(() => { location.hash = "speed=1&script=" + encodeURIComponent("key S\n"); });
  await waitFor(page, () => +document.getElementById("status").dataset.frame >= 50, "a running evolution");
  await page.click("#pause");
  const target = await page.evaluate(() => {
    const c = creatures().find((k) => k.x > 20 && k.x < 460 && k.y > 20 && k.y < 330);
    const r = document.getElementById("picture").getBoundingClientRect();
    return c && {x: r.left + (c.x + 0.5) * r.width / 640, y: r.top + (c.y + 0.5) * r.height / 350};
  });
  if (target) await page.mouse.click(target.x, target.y);
  await sleep(200);
  check(!(await page.$eval("#inspector", (e) => e.hidden)), "the inspector is open for the audit");
  await audit("a running evolution with the inspector");
  await page.evaluate(() => showMessage("A message for the audit.", "alert"));
  await audit("a message");
  const live = await page.$eval("#status", (e) => e.getAttribute("aria-live"));
  check(live === "polite", "the status line is a polite live region: " + live);
  await page.close();
}

// Sessions that keep the program spinning at a setup screen, with nothing for it between
// their lines: the page answers Pause meanwhile, and one whose end can never be reached is
// ended and named in the page's message.
async function spinningSessions(browser, base) {
  const shortFile = path.join(workDir, "spin-short.ses");
  execFileSync(nativeRunner, ["--frames", "5", "--record", shortFile]);
  const lines = fs.readFileSync(shortFile, "utf8").trim().split("\n");
  const head = lines.slice(0, 4).concat(lines.filter((l) => l.startsWith("c e ")));
  const spin = head.concat(["end call 999999999999999"]).join("\n") + "\n";
  const moves = [];
  for (let i = 0; i < 1000; i++) moves.push("p 10000000 " + (100 + (i % 2)) + " 100 0");
  const slow = lines.slice(0, 4).concat(moves, head.slice(4), ["end call 10000000001"]);
  let page = await newPage(browser, kScreens.wide);
  await page.goto(base + "#session=" + encodeURIComponent(slow.join("\n") + "\n"));
  await waitFor(page, () => document.getElementById("status").dataset.session === "replaying",
                "the spinning session replays");
  await sleep(500);
  await page.click("#pause");
  if (await waitFor(page, () => document.getElementById("status").dataset.paused === "true",
                    "Pause answered while the replay spins", 10000)) {
    check(true, "Pause answered while the replay spins");
  }
  await page.close();
  page = await newPage(browser, kScreens.wide);
  await page.goto(base + "#session=" + encodeURIComponent(spin));
  if (await waitFor(page, () => document.getElementById("status").dataset.session === "error",
                    "a session that cannot be delivered ends in the page", 60000)) {
    const message = await page.$eval("#message", (e) => e.textContent);
    check(/session:6: input call 999999999999999 cannot be delivered/.test(message),
          "the page names the call: " + message);
  }
  await page.close();
}

runInChromium(siteDir, async (browser, base) => {
  const parts = [playedScript, typedKeys, badScript, endAndStartAgain, recordGif, sessions, oneProgram,
                 messages, keyboard, screens, formAndTouchKeys, links, robustness, hosting,
                 accessibility, spinningSessions];
  const only = process.env.PAGE_TEST_ONLY;  // one part by its name, while working on it
  for (const part of parts.filter((p) => !only || p.name === only)) {
    await part(browser, base);
  }
}, {policy: kPolicy});
