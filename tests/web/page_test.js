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
//   native runner's movie of those frames, byte for byte.
// Written for the Node.js of Debian 12 (18).
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");
const {execFileSync} = require("child_process");
const puppeteer = require("puppeteer-core");

const [siteDir, nativeRunner, workDir] = process.argv.slice(2);
if (!siteDir || !nativeRunner || !workDir) {
  console.error("usage: node page_test.js SITE_DIR NATIVE_RUNNER WORK_DIR");
  process.exit(2);
}
fs.mkdirSync(workDir, {recursive: true});

const kTypes = {".html": "text/html", ".js": "text/javascript", ".css": "text/css",
                ".wasm": "application/wasm", ".png": "image/png"};

function serve() {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const file = path.join(siteDir, name === "/" ? "index.html" : name);
    if (!file.startsWith(path.resolve(siteDir)) || !fs.existsSync(file)) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, {"Content-Type": kTypes[path.extname(file)] || "application/octet-stream"});
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

let failures = 0;
function check(ok, what) {
  console.log((ok ? "ok: " : "FAIL: ") + what);
  if (!ok) failures++;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const status = (page) => page.$eval("#status", (e) => Object.assign({}, e.dataset));

async function waitFor(page, test, what, timeout = 20000, ...args) {
  try {
    await page.waitForFunction(test, {timeout, polling: 50}, ...args);
    return true;
  } catch (e) {
    check(false, what + " (timed out: " + JSON.stringify(await status(page)) + ")");
    return false;
  }
}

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

async function newPage(browser) {
  const page = await browser.newPage();
  await page.setViewport({width: 1200, height: 800});  // the companions beside the picture
  page.on("pageerror", (e) => check(false, "the page's script failed: " + e.message));
  return page;
}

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

(async () => {
  const server = await serve();
  const base = "http://127.0.0.1:" + server.address().port + "/index.html";
  const args = ["--headless=new"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({executablePath: "/usr/bin/chromium", headless: true, args});
  try {
    for (const part of [playedScript, typedKeys, badScript, endAndStartAgain, recordGif, sessions]) {
      await part(browser, base);
    }
  } catch (e) {
    check(false, "the test itself failed: " + (e.stack || e));
  } finally {
    await browser.close();
    server.close();
  }
  process.exit(failures === 0 ? 0 : 1);
})();
