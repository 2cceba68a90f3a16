// The page: the sheet and its boxes drawn in tiles, the controls of every
// cut option, the edits with undo and redo, and the downloads. The cut
// itself runs in the worker (worker.js), in the core compiled to
// WebAssembly; this script only draws and asks.
"use strict";
(() => {
  const $ = (id) => document.getElementById(id);
  const TILE = 512; // a tile's side in its own pixels
  const CUT_FILE_VERSION = 1;
  const PACK_FILE = "{name}-packed.png"; // the packed sheet's pages, beside the atlases
  const PACK_SIDE = 4096; // --max-size's default
  const PACK_OPTIONS = ["pack", "padding", "extrude", "power-of-two", "max-size"];

  // --- The worker -----------------------------------------------------------
  const worker = new Worker("worker.js");
  let nextId = 1;
  const waiting = new Map();
  let ready;
  const readyPromise = new Promise((resolve) => (ready = resolve));
  worker.onmessage = (event) => {
    const message = event.data;
    if (message.type === "ready") ready();
    else if (message.type === "progress") showProgress(message);
    else if (message.type === "answer") {
      const resolve = waiting.get(message.id);
      waiting.delete(message.id);
      if (resolve) resolve(message.answer);
    }
  };
  async function ask(type, fields = {}, transfer = []) {
    await readyPromise;
    const id = nextId++;
    return new Promise((resolve) => {
      waiting.set(id, resolve);
      worker.postMessage({ type, id, ...fields }, transfer);
    });
  }
  function showProgress({ done, total }) {
    const bar = $("progress");
    bar.hidden = false;
    bar.value = total > 0 ? done / total : 0;
  }

  // --- State ------------------------------------------------------------------
  const state = {
    sheet: null, // {name, width, height, format, alpha, pixels}
    boxes: [], // [x0, y0, x1, y1], frame 0 first
    left: [], // indices of the edits that no longer match
    edits: [], // the edits as the cut file holds them
    applied: 0, // how many of them are in force (the rest are undone)
    selected: new Set(),
    error: "",
    loadMs: 0, // the sheet's reading in the worker
    cutMs: 0, // the last cut's time in the worker
    drawMs: 0, // from the cut's answer to its boxes drawn
    cuts: 0,
  };
  window.zuvavoPage = state; // read by the browser tests
  const view = { zoom: 1, x: 0, y: 0 }; // sheet pixel at the canvas's top-left
  const tiles = new Map(); // "step,tx,ty" -> ImageBitmap, or null while asked
  let mode = "select";

  function message(text) {
    state.error = text;
    $("message").textContent = text;
  }

  // --- The settings -----------------------------------------------------------
  // The controls as command-line options: only what differs from the default.
  function settings() {
    const s = {};
    const distance = Number($("distance").value);
    if (distance !== 1) s.distance = "0x" + distance.toString(16).toUpperCase();
    const pick = $("background").value;
    if (pick === "colour") {
      if ($("backgroundColour").value.trim()) s.background = $("backgroundColour").value.trim();
    } else if (pick) s.background = pick;
    if ($("tolerance").value !== "0") s.tolerance = $("tolerance").value;
    if ($("alphaThreshold").value !== "0") s["alpha-threshold"] = $("alphaThreshold").value;
    if ($("minSize").value !== "-1") s["min-size"] = $("minSize").value;
    for (const [id, name] of [["grid", "grid"], ["offset", "offset"], ["spacing", "spacing"]])
      if ($(id).value.trim()) s[name] = $(id).value.trim();
    for (const [id, name] of [["keepEmpty", "keep-empty"], ["trim", "trim"], ["sameSize", "same-size"],
      ["isolate", "isolate"], ["transparent", "transparent"]])
      if ($(id).checked) s[name] = true;
    if (Number($("margin").value) > 0) s.margin = String(Number($("margin").value));
    if ($("anchor").value) s.anchor = $("anchor").value;
    if ($("frameFormat").value) s["frame-format"] = $("frameFormat").value;
    // The packing options go with --pack alone, as the command line takes them.
    if ($("pack").checked) {
      s.pack = $("packFile").value.trim() || PACK_FILE;
      if (Number($("padding").value) > 0) s.padding = String(Number($("padding").value));
      if (Number($("extrude").value) > 0) s.extrude = String(Number($("extrude").value));
      if ($("powerOfTwo").checked) s["power-of-two"] = true;
      if ($("maxSize").value.trim() && Number($("maxSize").value) !== PACK_SIDE) s["max-size"] = $("maxSize").value.trim();
    }
    return s;
  }
  function applySettings(s) {
    const set = (id, value) => ($(id).value = value);
    set("distance", s.distance ? parseInt(s.distance, 16) : 1);
    const bg = s.background || "";
    if (["", "corner", "auto", "transparent"].includes(bg)) set("background", bg === "corner" ? "" : bg);
    else { set("background", "colour"); set("backgroundColour", bg); }
    set("tolerance", s.tolerance || 0);
    set("alphaThreshold", s["alpha-threshold"] || 0);
    set("minSize", s["min-size"] !== undefined ? s["min-size"] : -1);
    set("grid", s.grid || ""); set("offset", s.offset || ""); set("spacing", s.spacing || "");
    for (const [id, name] of [["keepEmpty", "keep-empty"], ["trim", "trim"], ["sameSize", "same-size"],
      ["isolate", "isolate"], ["transparent", "transparent"]])
      $(id).checked = s[name] === true;
    set("margin", s.margin || 0);
    set("anchor", s.anchor || "");
    set("frameFormat", s["frame-format"] || "");
    $("pack").checked = s.pack !== undefined;
    set("packFile", s.pack || PACK_FILE);
    set("padding", s.padding || 0);
    set("extrude", s.extrude || 0);
    $("powerOfTwo").checked = s["power-of-two"] === true;
    set("maxSize", s["max-size"] || PACK_SIDE);
    showValues();
  }
  function showValues() {
    $("distanceShown").textContent = Number($("distance").value).toString(16).toUpperCase();
    $("toleranceShown").textContent = $("tolerance").value;
    $("alphaThresholdShown").textContent = $("alphaThreshold").value;
    $("minSizeShown").textContent = $("minSize").value === "-1" ? "off" : $("minSize").value;
  }

  function cutFile(allEdits) {
    const sheet = state.sheet;
    return {
      version: CUT_FILE_VERSION,
      sheet: { width: sheet.width, height: sheet.height, pixels: sheet.pixels || "" },
      settings: settings(),
      edits: state.edits.slice(0, allEdits ? state.edits.length : state.applied),
    };
  }
  // The hash of the sheet's pixels, worked out in the worker when a cut file
  // first needs it.
  async function sheetPixels() {
    const sheet = state.sheet;
    if (!sheet.pixels) sheet.pixels = (await ask("pixels")).pixels;
    return sheet.pixels;
  }
  function cutFileText() {
    return JSON.stringify(cutFile(false), null, 2) + "\n";
  }
  function stem() {
    const typed = $("cutName").value.trim();
    if (typed) return typed;
    const name = state.sheet ? state.sheet.name : "sheet";
    return name.includes(".") ? name.slice(0, name.lastIndexOf(".")) : name;
  }
  // A word as a POSIX shell reads it.
  const quote = (word) => (/^[A-Za-z0-9._\/=:,+-]+$/.test(word) ? word : "'" + word.replace(/'/g, "'\\''") + "'");
  function commandText() {
    const name = stem();
    const sheet = quote(state.sheet.name);
    const word = ([k, v]) => (v === true ? "--" + k : `--${k}=${quote(v)}`);
    // The cut file packs too; its packing options are named all the same,
    // for the reader to see where the pages come from.
    const packing = Object.entries(settings()).filter(([k]) => PACK_OPTIONS.includes(k)).map(word);
    const lines = [
      packing.length ? "# The frames, the packed sheet and the atlas of this zip, from the cut file:"
        : "# The frames and the atlas of this zip, from the cut file:",
      ["ZazoveVur", "--cut", quote(name + ".zrcut"), "-o", "Frames", ...packing, "--atlas", quote(name + ".json"), sheet].join(" "),
    ];
    if (state.applied === 0) {
      const words = Object.entries(settings()).map(word);
      lines.push("# The same without the cut file:");
      lines.push(["ZazoveVur", ...words, "-o", "Frames", "--atlas", quote(name + ".json"), sheet].join(" "));
    }
    return lines.join("\n") + "\n";
  }

  // --- The cut ------------------------------------------------------------------
  let cutting = false;
  let cutAgain = false;
  async function cut() {
    if (!state.sheet) return;
    if (cutting) { cutAgain = true; return; }
    cutting = true;
    do {
      cutAgain = false;
      const answer = await ask("cut", { cut: JSON.stringify(cutFile(false)) });
      $("progress").hidden = true;
      const began = performance.now();
      if (answer.error) {
        message(answer.error);
        state.boxes = [];
        state.left = [];
      } else {
        message("");
        state.boxes = answer.boxes;
        state.left = answer.left;
        state.cutMs = answer.ms;
      }
      state.selected.clear();
      showEdits();
      draw();
      state.drawMs = performance.now() - began;
      state.cuts++;
      $("stats").textContent = `${state.boxes.length} boxes · cut ${state.cutMs.toFixed(0)} ms · drawn ${state.drawMs.toFixed(0)} ms`;
    } while (cutAgain);
    cutting = false;
  }
  state.idle = () => new Promise((resolve) => {
    const wait = () => (cutting ? setTimeout(wait, 10) : resolve());
    wait();
  });

  // --- The edits --------------------------------------------------------------
  function edit(e) {
    state.edits.splice(state.applied, state.edits.length, e);
    state.applied = state.edits.length;
    cut();
  }
  function showEdits() {
    const left = state.left.length ? ` · ${state.left.length} no longer match: ${state.left.map((i) => i + 1).join(", ")}` : "";
    $("editsInfo").textContent = `${state.applied} edits${state.edits.length > state.applied ? ` (${state.edits.length - state.applied} undone)` : ""}${left}`;
  }
  const selectedBoxes = () => [...state.selected].sort((a, b) => a - b).map((i) => state.boxes[i]);
  $("merge").onclick = () => { if (state.selected.size >= 2) edit({ merge: selectedBoxes() }); };
  $("delete").onclick = () => {
    const boxes = selectedBoxes();
    if (!boxes.length) return;
    state.edits.splice(state.applied, state.edits.length, ...boxes.map((b) => ({ delete: b })));
    state.applied = state.edits.length;
    cut();
  };
  $("split").onclick = () => {
    if (state.selected.size !== 1) return;
    // Hexadecimal, as the distance is everywhere.
    const text = $("splitDistance").value.trim().replace(/^0x/i, "");
    if (!/^[0-9a-f]{1,8}$/i.test(text) || parseInt(text, 16) > 0x7fffffff) {
      message(`the split distance is hexadecimal, from 0 to 7FFFFFFF, not "${$("splitDistance").value}"`);
      return;
    }
    edit({ split: selectedBoxes()[0], distance: parseInt(text, 16) });
  };
  $("draw").onclick = () => {
    mode = mode === "draw" ? "select" : "draw";
    $("draw").classList.toggle("active", mode === "draw");
  };
  $("undo").onclick = () => { if (state.applied > 0) { state.applied--; cut(); } };
  $("redo").onclick = () => { if (state.applied < state.edits.length) { state.applied++; cut(); } };

  // --- The sheet --------------------------------------------------------------
  async function loadSheet(file) {
    message("");
    const bytes = await file.arrayBuffer();
    const answer = await ask("load", { name: file.name, bytes }, [bytes]);
    $("progress").hidden = true;
    tiles.clear();
    state.boxes = [];
    state.selected.clear();
    if (answer.error) {
      state.sheet = null;
      $("sheetInfo").textContent = "";
      message(answer.error);
      draw();
      return;
    }
    state.sheet = { name: file.name, ...answer };
    state.loadMs = answer.ms;
    state.edits = [];
    state.applied = 0;
    $("sheetInfo").textContent = `${file.name}: ${answer.width} x ${answer.height} pixels`;
    fitView();
    await cut();
  }
  $("sheet").onchange = () => {
    const file = $("sheet").files[0];
    $("sheet").value = "";
    if (file) loadSheet(file);
  };
  document.body.addEventListener("dragover", (e) => { e.preventDefault(); document.body.classList.add("dropping"); });
  document.body.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
  document.body.addEventListener("drop", (e) => {
    e.preventDefault();
    document.body.classList.remove("dropping");
    const file = e.dataTransfer.files[0];
    if (!file) return;
    if (file.name.endsWith(".zrcut")) openCutFile(file);
    else loadSheet(file);
  });

  // A cut file opened: its settings and edits, for the loaded sheet.
  async function openCutFile(file) {
    if (!state.sheet) { message("choose the sheet before its cut file"); return; }
    const text = await file.text();
    // The core reads it and refuses it as the command line does.
    const check = await ask("check", { cut: text, name: file.name });
    if (check.error) { message(check.error); return; }
    state.sheet.pixels = check.pixels;
    const doc = JSON.parse(text);
    applySettings(doc.settings || {});
    state.edits = doc.edits || [];
    state.applied = state.edits.length;
    await cut();
    if (check.note) message(check.note);
  }
  // Emptied after each choice, so that choosing the same file again reads it again.
  $("cutFile").onchange = () => {
    const file = $("cutFile").files[0];
    $("cutFile").value = "";
    if (file) openCutFile(file);
  };

  // --- Drawing ------------------------------------------------------------------
  const canvas = $("view");
  const context = canvas.getContext("2d");
  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    // Never a canvas above 4096 x 4096, whatever the screen.
    const width = Math.min(4096, Math.round(canvas.clientWidth * ratio));
    const height = Math.min(4096, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== width || canvas.height !== height) { canvas.width = width; canvas.height = height; }
  }
  function fitView() {
    fitCanvas();
    const s = state.sheet;
    view.zoom = Math.min(canvas.width / s.width, canvas.height / s.height, 8);
    view.x = -(canvas.width / view.zoom - s.width) / 2;
    view.y = -(canvas.height / view.zoom - s.height) / 2;
  }
  // The tiles' level: each of its pixels stands for step sheet pixels.
  function tileStep() {
    let step = 1;
    while (step * view.zoom < 0.5 && step < 1024) step *= 2;
    return step;
  }
  async function fetchTile(key, step, tx, ty) {
    tiles.set(key, null);
    const s = state.sheet;
    const x = tx * TILE * step, y = ty * TILE * step;
    const width = Math.min(TILE, Math.ceil((s.width - x) / step));
    const height = Math.min(TILE, Math.ceil((s.height - y) / step));
    const answer = await ask("tile", { x, y, width, height, step });
    if (answer.error || state.sheet !== s) return;
    const image = new ImageData(new Uint8ClampedArray(answer.pixels.buffer), width, height);
    tiles.set(key, await createImageBitmap(image));
    draw();
  }
  function draw() {
    fitCanvas();
    context.clearRect(0, 0, canvas.width, canvas.height);
    const s = state.sheet;
    if (!s) return;
    context.imageSmoothingEnabled = false;
    const step = tileStep();
    const span = TILE * step;
    const x0 = Math.max(0, Math.floor(view.x / span)), y0 = Math.max(0, Math.floor(view.y / span));
    const x1 = Math.min(Math.ceil(s.width / span), Math.ceil((view.x + canvas.width / view.zoom) / span));
    const y1 = Math.min(Math.ceil(s.height / span), Math.ceil((view.y + canvas.height / view.zoom) / span));
    for (let ty = y0; ty < y1; ty++) {
      for (let tx = x0; tx < x1; tx++) {
        const key = `${step},${tx},${ty}`;
        const tile = tiles.get(key);
        if (tile === undefined) fetchTile(key, step, tx, ty);
        if (!tile) continue;
        const [sx, sy] = toScreen(tx * span, ty * span);
        context.drawImage(tile, sx, sy, tile.width * step * view.zoom, tile.height * step * view.zoom);
      }
    }
    // The boxes, each with its number where there is room for it.
    context.lineWidth = 1;
    context.font = "11px monospace";
    context.textBaseline = "top";
    const right = view.x + canvas.width / view.zoom, bottom = view.y + canvas.height / view.zoom;
    state.boxes.forEach((b, i) => {
      if (b[2] + 1 < view.x || b[0] > right || b[3] + 1 < view.y || b[1] > bottom) return;
      const [sx, sy] = toScreen(b[0], b[1]);
      const w = (b[2] - b[0] + 1) * view.zoom, h = (b[3] - b[1] + 1) * view.zoom;
      context.strokeStyle = state.selected.has(i) ? "#ffeb3b" : "#00e5ff";
      context.strokeRect(sx + 0.5, sy + 0.5, Math.max(1, w - 1), Math.max(1, h - 1));
      if (w >= 18 && h >= 12) {
        // The number on a dark patch, readable on any sheet.
        const label = String(i);
        context.fillStyle = "rgba(0, 0, 0, 0.7)";
        context.fillRect(sx + 1, sy + 1, context.measureText(label).width + 4, 13);
        context.fillStyle = context.strokeStyle;
        context.fillText(label, sx + 3, sy + 2);
      }
    });
    if (dragBox) {
      context.strokeStyle = "#ff4081";
      const [sx, sy] = toScreen(Math.min(dragBox[0], dragBox[2]), Math.min(dragBox[1], dragBox[3]));
      context.strokeRect(sx, sy, (Math.abs(dragBox[2] - dragBox[0]) + 1) * view.zoom, (Math.abs(dragBox[3] - dragBox[1]) + 1) * view.zoom);
    }
  }
  const toScreen = (x, y) => [(x - view.x) * view.zoom, (y - view.y) * view.zoom];
  function toSheet(event) {
    const rect = canvas.getBoundingClientRect();
    const ratio = canvas.width / rect.width;
    return [Math.floor(((event.clientX - rect.left) * ratio) / view.zoom + view.x),
      Math.floor(((event.clientY - rect.top) * ratio) / view.zoom + view.y)];
  }
  // Where a point of the sheet, or box i's centre, is on the screen, for
  // the tests' clicks.
  state.sheetPoint = (x, y) => {
    const rect = canvas.getBoundingClientRect();
    const [sx, sy] = toScreen(x, y);
    const ratio = rect.width / canvas.width;
    return { x: rect.left + sx * ratio, y: rect.top + sy * ratio };
  };
  state.boxPoint = (i) => {
    const b = state.boxes[i];
    return state.sheetPoint((b[0] + b[2] + 1) / 2, (b[1] + b[3] + 1) / 2);
  };
  state.memory = async () => (await ask("memory")).bytes;
  state.zoomTo = (zoom, x, y) => { view.zoom = zoom; view.x = x; view.y = y; draw(); };
  window.addEventListener("resize", draw);

  // --- Zoom, pan, select, draw -------------------------------------------------
  canvas.addEventListener("wheel", (e) => {
    if (!state.sheet) return;
    e.preventDefault();
    const [sx, sy] = toSheet(e);
    const factor = e.deltaY < 0 ? 1.25 : 0.8;
    view.zoom = Math.min(64, Math.max(1 / 64, view.zoom * factor));
    const rect = canvas.getBoundingClientRect();
    const ratio = canvas.width / rect.width;
    view.x = sx - ((e.clientX - rect.left) * ratio) / view.zoom;
    view.y = sy - ((e.clientY - rect.top) * ratio) / view.zoom;
    draw();
  }, { passive: false });
  let press = null;
  let dragBox = null;
  canvas.addEventListener("pointerdown", (e) => {
    if (!state.sheet) return;
    canvas.setPointerCapture(e.pointerId);
    press = { x: e.clientX, y: e.clientY, view: { ...view }, at: toSheet(e), moved: false };
  });
  canvas.addEventListener("pointermove", (e) => {
    if (!press) return;
    if (Math.abs(e.clientX - press.x) + Math.abs(e.clientY - press.y) > 3) press.moved = true;
    if (!press.moved) return;
    if (mode === "draw") {
      dragBox = [...press.at, ...toSheet(e)];
    } else {
      const rect = canvas.getBoundingClientRect();
      const ratio = canvas.width / rect.width;
      view.x = press.view.x - ((e.clientX - press.x) * ratio) / view.zoom;
      view.y = press.view.y - ((e.clientY - press.y) * ratio) / view.zoom;
    }
    draw();
  });
  canvas.addEventListener("pointerup", (e) => {
    if (!press) return;
    const wasMoved = press.moved;
    press = null;
    if (mode === "draw" && dragBox) {
      const s = state.sheet;
      const clamp = (v, most) => Math.min(most, Math.max(0, v));
      const box = [clamp(Math.min(dragBox[0], dragBox[2]), s.width - 1), clamp(Math.min(dragBox[1], dragBox[3]), s.height - 1),
        clamp(Math.max(dragBox[0], dragBox[2]), s.width - 1), clamp(Math.max(dragBox[1], dragBox[3]), s.height - 1)];
      dragBox = null;
      edit({ add: box });
      return;
    }
    if (wasMoved) return;
    const [x, y] = toSheet(e);
    const hit = state.boxes.findIndex((b) => b[0] <= x && x <= b[2] && b[1] <= y && y <= b[3]);
    if (!e.shiftKey) state.selected.clear();
    if (hit >= 0) {
      if (state.selected.has(hit) && e.shiftKey) state.selected.delete(hit);
      else state.selected.add(hit);
      showFrame(hit);
    }
    draw();
  });

  // --- The frame and the animation --------------------------------------------
  async function framePicture(b) {
    const width = b[2] - b[0] + 1, height = b[3] - b[1] + 1;
    let step = 1;
    while (Math.max(width, height) / step > 1024) step *= 2;
    const w = Math.ceil(width / step), h = Math.ceil(height / step);
    const answer = await ask("tile", { x: b[0], y: b[1], width: w, height: h, step });
    if (answer.error) return null;
    return createImageBitmap(new ImageData(new Uint8ClampedArray(answer.pixels.buffer), w, h));
  }
  function showPicture(picture) {
    const frame = $("frame");
    const c = frame.getContext("2d");
    c.clearRect(0, 0, frame.width, frame.height);
    if (!picture) return;
    const scale = Math.min(frame.width / picture.width, frame.height / picture.height);
    c.imageSmoothingEnabled = false;
    c.drawImage(picture, (frame.width - picture.width * scale) / 2, (frame.height - picture.height * scale) / 2,
      picture.width * scale, picture.height * scale);
  }
  async function showFrame(i) {
    stopPlaying();
    showPicture(await framePicture(state.boxes[i]));
  }
  let playing = null;
  function stopPlaying() {
    if (playing) clearInterval(playing);
    playing = null;
    $("play").textContent = "Play row";
  }
  // The row of the selected box: the boxes that span its middle line, left
  // to right.
  $("play").onclick = async () => {
    if (playing) { stopPlaying(); return; }
    const first = [...state.selected][0];
    if (first === undefined) { message("select a box of the row to play"); return; }
    const b = state.boxes[first];
    const middle = (b[1] + b[3]) / 2;
    const row = state.boxes.filter((o) => o[1] <= middle && middle <= o[3]).sort((p, q) => p[0] - q[0]);
    const pictures = [];
    for (const o of row) pictures.push(await framePicture(o));
    let at = 0;
    $("play").textContent = "Stop";
    playing = setInterval(() => { showPicture(pictures[at]); at = (at + 1) % pictures.length; },
      1000 / Math.max(1, Number($("fps").value) || 8));
  };

  // --- Downloads ------------------------------------------------------------------
  function save(bytes, name, type) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], { type }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }
  $("saveCut").onclick = async () => {
    if (!state.sheet) return;
    await sheetPixels();
    save(cutFileText(), stem() + ".zrcut", "application/json");
  };
  $("download").onclick = async () => {
    if (!state.sheet) return;
    const name = stem();
    await sheetPixels();
    const extra = { [name + ".zrcut"]: cutFileText(), "command line.txt": commandText() };
    const answer = await ask("export", { cut: JSON.stringify(cutFile(false)), extra });
    $("progress").hidden = true;
    if (answer.error) { message(answer.error); return; }
    save(answer.zip, name + ".zip", "application/zip");
  };

  // --- The controls -------------------------------------------------------------
  for (const control of document.querySelectorAll("#controls input, #controls select")) {
    if (["cutName", "splitDistance", "fps", "cutFile"].includes(control.id)) continue;
    control.addEventListener("input", () => { showValues(); cut(); });
  }
  ask("formats").then((formats) => {
    for (const name of formats.frame) {
      const option = document.createElement("option");
      option.textContent = name;
      $("frameFormat").appendChild(option);
    }
    state.formats = formats;
  });
  showValues();
})();
