// Hand-in files (docs/handin-format.md): the digest that ties a file's pieces together, the
// file's name, and the runner in a Web Worker that replays sessions.
"use strict";

const kHandinFormat = "evofield-handin";
const kHandinVersion = 1;

// FNV-1a, 64 bits, over UTF-8 bytes, as the runner computes it.
function handinDigest(h) {
  const encoder = new TextEncoder();
  let hash = 0xcbf29ce484222325n;
  const add = (bytes) => {
    for (const byte of bytes) hash = ((hash ^ BigInt(byte)) * 0x100000001b3n) & 0xffffffffffffffffn;
  };
  const piece = (text) => {
    const bytes = encoder.encode(text);
    add(encoder.encode(bytes.length + ":"));
    add(bytes);
    add([10]);
  };
  add(encoder.encode(kHandinFormat + " " + kHandinVersion + "\n"));
  for (const text of [h.name, String(h.lesson), String(h.step), h.session, h.generations]) piece(text);
  for (const answer of h.answers) {
    piece(answer.id);
    piece(answer.text);
  }
  return hash.toString(16).padStart(16, "0");
}

// Every character but letters, digits, - and _ turned into -.
function handinFileName(name) {
  return (name.replace(/[^A-Za-z0-9_-]/g, "-") || "-") + ".evofield-handin.json";
}

function makeHandin(name, lesson, step, answers, session, generations) {
  const h = {format: kHandinFormat, version: kHandinVersion, name, lesson, step, answers,
             generations, session};
  h.digest = handinDigest(h);
  return h;
}

// One command line of evofield-headless in a Web Worker, on a fresh instance: `files` are
// written into its memory first, `read` are read back after. Resolves to
// {code, out, err, files}.
function runInWorker(args, files, read) {
  return new Promise((resolve) => {
    const worker = new Worker("runner-worker.js");
    worker.onmessage = (e) => {
      worker.terminate();
      resolve(e.data);
    };
    worker.onerror = (e) => {
      worker.terminate();
      resolve({code: -1, out: "", err: String(e.message || e), files: {}});
    };
    worker.postMessage({args, files, read: read || []});
  });
}
