// Measures the page in Debian's headless Chromium (figures for notes, not a test):
//   NODE_PATH=tests/web/node_modules node bench/web/page_measure.js build/web/site [SECONDS]
// the first frame after the page's load, the renderer's CPU share on the setup screen and
// while frames run at x1, the frames of a minute at x1 (over SECONDS, default 60), and the
// frames a second at the fastest speed with 35 creatures watching 10 neighbours each.
// Alone: `... SITE 5 fastest` (35 x 10), `... SITE 5 fastest-default` (the default settings),
// `... SITE 5 x1` (the renderer's CPU at x1, beside a bare canvas page and with the inspector).
"use strict";
const fs = require("fs");
const http = require("http");
const path = require("path");
const puppeteer = require("puppeteer-core");

const site = path.resolve(process.argv[2] || "build/web/site");
const seconds = Number(process.argv[3] || 60);
const types = {".html": "text/html", ".js": "text/javascript", ".css": "text/css",
               ".wasm": "application/wasm"};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The least a page showing the program's picture can do: a 640 x 350 canvas given a new
// picture at the program's 18.2 frames a second, scaled by CSS as the page scales its own.
const kBarePage = `<!DOCTYPE html><html><body style="margin:0;background:#000">
<canvas id="c" width="640" height="350" style="width:640px;height:480px;image-rendering:pixelated"></canvas>
<script src="bare.js"></script></body></html>`;
const kBareScript = `const g = document.getElementById("c").getContext("2d", {alpha: false});
const data = new ImageData(640, 350);
let n = 0;
setInterval(() => { data.data[(n++ % 224000) * 4] = 255; g.putImageData(data, 0, 0); }, 1000 / 18.2);`;

const server = http.createServer((req, res) => {
  const name = new URL(req.url, "http://x").pathname;
  if (name === "/bare.html" || name === "/bare.js") {
    res.writeHead(200, {"Content-Type": name.endsWith(".js") ? "text/javascript" : "text/html"});
    res.end(name.endsWith(".js") ? kBareScript : kBarePage);
    return;
  }
  const file = path.join(site, name === "/" ? "index.html" : name);
  if (!fs.existsSync(file)) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, {"Content-Type": types[path.extname(file)] || "application/octet-stream"});
  fs.createReadStream(file).pipe(res);
});

async function rendererCpu(browser) {
  const session = await browser.target().createCDPSession();
  const info = await session.send("SystemInfo.getProcessInfo");
  await session.detach();
  return info.processInfo.filter((p) => p.type === "renderer").reduce((s, p) => s + p.cpuTime, 0);
}

async function cpuShare(browser, ms) {
  const a = await rendererCpu(browser);
  await sleep(ms);
  return (await rendererCpu(browser) - a) / (ms / 1000) * 100;
}

const frame = (page) => page.$eval("#status", (e) => +e.dataset.frame);

server.listen(0, "127.0.0.1", async () => {
  const base = "http://127.0.0.1:" + server.address().port + "/";
  const args = ["--headless=new"];
  if (process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({executablePath: "/usr/bin/chromium", headless: true, args});
  const page = await browser.newPage();
  await page.setViewport({width: 1200, height: 800});

  const big = "key P\nkey BACKSPACE\nkey BACKSPACE\ntype 35\nkey ENTER\n" +
              "key N\nkey BACKSPACE\ntype 10\nkey ENTER\nkey S\n";
  // Frames a second at Fastest, once the link's script has set the program going.
  const fastest = async (link, what) => {
    await page.goto(base + link);
    await page.waitForFunction(() => document.getElementById("status").dataset.script === "done");
    await page.click("#fastest");
    await sleep(1000);
    const g0 = await frame(page);
    await sleep(5000);
    console.log("fastest, " + what + ": " + ((await frame(page) - g0) / 5).toFixed(0) +
                " frames a second");
    await browser.close();
    server.close();
  };
  if (process.argv[4] === "fastest") {
    await fastest("?fastest#script=" + encodeURIComponent(big), "35 creatures x 10 neighbours");
    return;
  }
  if (process.argv[4] === "fastest-default") {
    // The default settings (key S), as `evofield-headless --script` runs them.
    await fastest("?fastest#speed=max&script=" + encodeURIComponent("key S\n"), "default settings");
    return;
  }
  if (process.argv[4] === "x1") {
    await page.goto(base + "bare.html");
    await sleep(2000);
    console.log("renderer CPU, a bare canvas page at 18.2 pictures a second, 10 s: " +
                (await cpuShare(browser, 10000)).toFixed(2) + " %");
    await page.goto(base + "?frames#script=" + encodeURIComponent("key S\n"));
    await page.waitForFunction(() => +document.getElementById("status").dataset.frame > 5);
    console.log("renderer CPU, frames at x1, 10 s: " + (await cpuShare(browser, 10000)).toFixed(2) + " %");
    const target = await page.evaluate(() => {
      const c = creatures().find((k) => k.x > 20 && k.x < 460 && k.y > 20 && k.y < 330);
      const r = document.getElementById("picture").getBoundingClientRect();
      return c && {x: r.left + (c.x + 0.5) * r.width / 640, y: r.top + (c.y + 0.5) * r.height / 350};
    });
    if (target) {
      await page.mouse.click(target.x, target.y);
      console.log("renderer CPU, frames at x1 with the inspector open, 10 s: " +
                  (await cpuShare(browser, 10000)).toFixed(2) + " %");
    }
    await browser.close();
    server.close();
    return;
  }
  await page.goto(base);
  await page.waitForFunction(() => document.getElementById("status").dataset.firstFrameMs);
  const firstFrame = await page.$eval("#status", (e) => e.dataset.firstFrameMs);
  console.log("first frame: " + firstFrame + " ms after navigation start");
  await sleep(2000);
  console.log("renderer CPU, setup screen, 30 s: " + (await cpuShare(browser, 30000)).toFixed(2) + " %");

  await page.goto(base + "?frames#script=" + encodeURIComponent("key S\n"));
  await page.waitForFunction(() => +document.getElementById("status").dataset.frame > 5);
  console.log("renderer CPU, frames at x1, 30 s: " + (await cpuShare(browser, 30000)).toFixed(2) + " %");
  const f0 = await frame(page);
  await sleep(seconds * 1000);
  const frames = await frame(page) - f0;
  console.log("frames in " + seconds + " s at x1: " + frames + " (" + (frames * 60 / seconds).toFixed(1) +
              " a minute)");

  await page.goto(base + "?fastest#script=" + encodeURIComponent(big));
  await page.waitForFunction(() => document.getElementById("status").dataset.script === "done");
  await page.click("#fastest");
  await sleep(1000);
  const g0 = await frame(page);
  await sleep(10000);
  console.log("fastest, 35 creatures x 10 neighbours: " + ((await frame(page) - g0) / 10).toFixed(0) +
              " frames a second");
  await browser.close();
  server.close();
});
