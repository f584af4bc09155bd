// Measures the page in Debian's headless Chromium (figures for notes, not a test):
//   NODE_PATH=tests/web/node_modules node bench/web/page_measure.js build/web/site [SECONDS]
// the first frame after the page's load, the renderer's CPU share on the setup screen and
// while frames run at x1, the frames of a minute at x1 (over SECONDS, default 60), and the
// frames a second at the fastest speed with 35 creatures watching 10 neighbours each.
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

const server = http.createServer((req, res) => {
  const name = new URL(req.url, "http://x").pathname;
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
  if (process.argv[4] === "fastest") {
    await page.goto(base + "?fastest#script=" + encodeURIComponent(big));
    await page.waitForFunction(() => document.getElementById("status").dataset.script === "done");
    await page.click("#fastest");
    await sleep(1000);
    const g0 = await frame(page);
    await sleep(5000);
    console.log("fastest, 35 creatures x 10 neighbours: " + ((await frame(page) - g0) / 5).toFixed(0) +
                " frames a second");
    await browser.close();
    server.close();
    return;
  }
  if (process.argv[4] === "x1") {
    await page.goto(base + "?frames#script=" + encodeURIComponent("key S\n"));
    await page.waitForFunction(() => +document.getElementById("status").dataset.frame > 5);
    console.log("renderer CPU, frames at x1, 10 s: " + (await cpuShare(browser, 10000)).toFixed(2) + " %");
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
