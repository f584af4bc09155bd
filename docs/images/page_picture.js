// Makes docs/images/page.png: the web page in Debian's headless Chromium, a run in automatic
// mode some generations in, with a creature in the inspector.
//   NODE_PATH=tests/web/node_modules node docs/images/page_picture.js build/web/site
"use strict";
const fs = require("fs");
const http = require("http");
const path = require("path");
const puppeteer = require("puppeteer-core");

const site = path.resolve(process.argv[2] || "build/web/site");
const script = "key S\nat 2\nkey a\nkey SPACE\nkey SPACE\n";
const types = {".html": "text/html", ".js": "text/javascript", ".css": "text/css",
               ".wasm": "application/wasm"};
const server = http.createServer((req, res) => {
  const file = path.join(site, new URL(req.url, "http://x").pathname.replace(/^\/$/, "/index.html"));
  if (!fs.existsSync(file)) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, {"Content-Type": types[path.extname(file)] || "application/octet-stream"});
  fs.createReadStream(file).pipe(res);
});
server.listen(0, "127.0.0.1", async () => {
  const args = ["--headless=new"];
  if (process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({executablePath: "/usr/bin/chromium", headless: true, args});
  const page = await browser.newPage();
  // Tall enough that the inspector's table shows below the chart and the table of generations.
  await page.setViewport({width: 1400, height: 1180});
  await page.goto("http://127.0.0.1:" + server.address().port + "/#script=" + encodeURIComponent(script));
  await page.waitForFunction(() => document.getElementById("status").dataset.script === "done");
  await page.click("#fastest");
  await page.waitForFunction(() => +document.getElementById("status").dataset.generation >= 12,
                             {timeout: 60000});
  await page.click("#x1");
  await new Promise((r) => setTimeout(r, 1500));
  const target = await page.evaluate(() => {
    const away = (k) => Math.hypot(k.x - 240, k.y - 175);
    const c = creatures().filter((k) => k.kind === 0).sort((a, b) => away(a) - away(b))[0];
    const r = document.getElementById("picture").getBoundingClientRect();
    return {x: r.left + (c.x + 0.5) * r.width / 640, y: r.top + (c.y + 0.5) * r.height / 350};
  });
  await page.mouse.click(target.x, target.y);
  await page.click("#pause");
  await new Promise((r) => setTimeout(r, 300));
  const out = path.join(__dirname, "page.png");
  await page.screenshot({path: out});
  console.log("made " + out);
  await browser.close();
  server.close();
});
