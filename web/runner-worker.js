// evofield-headless in a Web Worker: one command line a message, on a fresh instance.
"use strict";
importScripts("runner.js");

onmessage = async (e) => {
  const {args, files, read} = e.data;
  let out = "";
  let err = "";
  let code = null;
  const runner = await createRunner({
    print: (text) => { out += text + "\n"; },
    printErr: (text) => { err += text + "\n"; },
    onExit: (status) => { code = status; },
  });
  for (const [name, text] of Object.entries(files)) runner.FS.writeFile(name, text);
  try {
    const returned = runner.callMain(args);
    if (code === null && typeof returned === "number") code = returned;
  } catch (x) {
    if (x && typeof x.status === "number") code = x.status;
    else err += String(x) + "\n";
  }
  const back = {};
  for (const name of read) {
    try {
      back[name] = runner.FS.readFile(name, {encoding: "utf8"});
    } catch (x) {
      // not written
    }
  }
  postMessage({code: code === null ? 1 : code, out, err, files: back});
};
