// What the page's tests in Chromium share: a small server of the site, the count of failed
// checks, waiting for the page, and a run of the browser that ends the process with the
// checks' outcome. Written for the Node.js of Debian 12 (18).
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");
const puppeteer = require("puppeteer-core");

const kTypes = {".html": "text/html", ".js": "text/javascript", ".css": "text/css",
                ".wasm": "application/wasm", ".png": "image/png", ".svg": "image/svg+xml",
                ".md": "text/markdown", ".script": "text/plain"};

// Serves `siteDir` on a free port of 127.0.0.1. `policy`: a Content-Security-Policy sent with
// every file; `hidden`: a file name answered with 404 (a site copied without it).
function serve(siteDir, {policy = "", hidden = ""} = {}) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const file = path.join(siteDir, name === "/" ? "index.html" : name);
    if (!file.startsWith(path.resolve(siteDir)) || !fs.existsSync(file) ||
        (hidden && path.basename(file) === hidden)) {
      res.writeHead(404);
      res.end();
      return;
    }
    const headers = {"Content-Type": kTypes[path.extname(file)] || "application/octet-stream"};
    if (policy) headers["Content-Security-Policy"] = policy;
    res.writeHead(200, headers);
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

// Waits until `test` holds in the page; a failed check naming `what` and the page's status
// when it does not within `timeout` ms.
async function waitFor(page, test, what, timeout = 30000, ...args) {
  try {
    await page.waitForFunction(test, {timeout, polling: 50}, ...args);
    return true;
  } catch (e) {
    const state = await status(page).catch(() => ({}));
    check(false, what + " (timed out at " + page.url() + ": " + JSON.stringify(state) + ")");
    return false;
  }
}

// Serves the site, starts Debian's Chromium, runs `body(browser, base)` (base: the page's
// address) and ends the process: 0 when every check held.
async function runInChromium(siteDir, body, serving = {}) {
  const server = await serve(siteDir, serving);
  const base = "http://127.0.0.1:" + server.address().port + "/index.html";
  const args = ["--headless=new"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({executablePath: "/usr/bin/chromium", headless: true, args});
  try {
    await body(browser, base);
  } catch (e) {
    check(false, "the test itself failed: " + (e.stack || e));
  } finally {
    await browser.close();
    server.close();
  }
  process.exit(failures === 0 ? 0 : 1);
}

module.exports = {serve, check, sleep, status, waitFor, runInChromium};
