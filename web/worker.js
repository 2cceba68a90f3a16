// The page's worker: the core's WebAssembly module (zuvavo.js) runs here, so
// the page never waits on a cut. Messages in: load, cut, tile, export,
// formats; each answer names the request's id. The zip is built here with
// fflate.
"use strict";
self.Module = {
  locateFile: (name) => name,
  onProgress: (stage, done, total) => postMessage({ type: "progress", stage, done, total }),
  onRuntimeInitialized: () => postMessage({ type: "ready" }),
};
importScripts("zuvavo.js", "fflate.js");

// Calls a function of the C API that answers JSON, with strings and byte
// arrays copied into the module's memory for the call.
function call(name, ...args) {
  const blocks = [];
  const words = args.map((arg) => {
    if (typeof arg === "number") return arg;
    const bytes = typeof arg === "string" ? new TextEncoder().encode(arg + "\0") : arg;
    const at = Module._malloc(Math.max(1, bytes.length));
    Module.HEAPU8.set(bytes, at);
    blocks.push(at);
    return at;
  });
  try {
    return JSON.parse(Module.UTF8ToString(Module["_" + name](...words)));
  } finally {
    blocks.forEach((at) => Module._free(at));
  }
}

// Every file under folder, by its path below it; the files are removed.
function takeFiles(folder, into, prefix) {
  for (const name of Module.FS.readdir(folder)) {
    if (name === "." || name === "..") continue;
    const path = folder + "/" + name;
    if (Module.FS.isDir(Module.FS.stat(path).mode)) {
      takeFiles(path, into, prefix + name + "/");
      Module.FS.rmdir(path);
    } else {
      into[prefix + name] = Module.FS.readFile(path);
      Module.FS.unlink(path);
    }
  }
  return into;
}

const handlers = {
  load(message) {
    const began = performance.now();
    const bytes = new Uint8Array(message.bytes);
    const answer = call("zr_load", message.name, bytes, bytes.length);
    answer.ms = performance.now() - began;
    return answer;
  },
  cut(message) {
    const began = performance.now();
    const answer = call("zr_cut", message.cut);
    answer.ms = performance.now() - began;
    return answer;
  },
  tile(message) {
    const { x, y, width, height } = message;
    const at = Module._zr_rgba(x, y, width, height, message.step || 1);
    if (at === 0) return { error: "the page ran out of memory for the picture" };
    const pixels = Module.HEAPU8.slice(at, at + width * height * 4);
    Module._zr_free(at);
    return { x, y, width, height, pixels, transfer: [pixels.buffer] };
  },
  check(message) {
    return call("zr_check", message.cut, message.name);
  },
  pixels() {
    return call("zr_pixels");
  },
  formats() {
    return call("zr_formats");
  },
  // The module's memory in bytes: a refused sheet must not have grown it.
  memory() {
    return { bytes: Module.HEAPU8.length };
  },
  // The zip: the frames and every atlas as the command line writes them,
  // the cut file and the command line that repeats it.
  export(message) {
    const folder = "/out";
    if (Module.FS.analyzePath(folder).exists) takeFiles(folder, {}, "");
    else Module.FS.mkdir(folder);
    const answer = call("zr_export", message.cut, folder);
    const files = takeFiles(folder, {}, "");
    if (answer.error) return answer;
    const enc = new TextEncoder();
    for (const [name, text] of Object.entries(message.extra)) files[name] = enc.encode(text);
    // A fixed time in every entry, so the same cut gives the same zip.
    const zip = fflate.zipSync(files, { level: 6, mtime: new Date(2000, 0, 1) });
    return { zip, names: Object.keys(files).sort(), transfer: [zip.buffer] };
  },
};

onmessage = (event) => {
  const message = event.data;
  let answer;
  try {
    answer = handlers[message.type](message);
  } catch (error) {
    answer = { error: "the page's cut failed: " + (error && error.message ? error.message : String(error)) };
  }
  const transfer = answer.transfer || [];
  delete answer.transfer;
  postMessage({ type: "answer", id: message.id, answer }, transfer);
};
