// The page in Debian's Chromium, headless, driven by playwright-core: the
// sample sheet and a transparent PNG cut as the command line cuts them,
// boxes merged and deleted, the zip's frames and atlases against the command
// line's run of the zip's own cut file, byte for byte, the packed sheet's
// pages too; the readers' refusals
// and a cut file of another version or sheet; no request to anywhere but
// the page's own server. Takes the screenshot for the README.
//
//   node --test tests/web/page_test.mjs
//   ZAZOVEVUR       the program (default build-test/ZazoveVur)
//   ZUVAVO_CHROMIUM the browser (default: chromium on PATH)
//   ZUVAVO_SCREENSHOT where the screenshot goes (default: none)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const require = createRequire(path.join(top, "web", "package.json"));
const { chromium } = require("playwright-core");
const program = process.env.ZAZOVEVUR || path.join(top, "build-test", "ZazoveVur");
const python = fs.existsSync("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
const work = fs.mkdtempSync(path.join(os.tmpdir(), "zuvavo-page-"));
const sheets = path.join(work, "sheets");
execFileSync(python, [path.join(top, "tests/web/make_sheets.py"), sheets]);

let server, origin, browser, page;
const requests = [];

function findChromium() {
  if (process.env.ZUVAVO_CHROMIUM) return process.env.ZUVAVO_CHROMIUM;
  for (const folder of (process.env.PATH || "").split(":")) {
    const candidate = path.join(folder, "chromium");
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error("no chromium on PATH: set ZUVAVO_CHROMIUM");
}

before(async () => {
  server = spawn(python, [path.join(top, "tools/web_server.py"), "--port", "0", "--folder", path.join(top, "dist/web")]);
  origin = await new Promise((resolve, reject) => {
    server.stdout.once("data", (data) => resolve(String(data).trim().replace(/\/$/, "")));
    server.once("exit", (code) => reject(new Error("the server ended with " + code)));
  });
  browser = await chromium.launch({ executablePath: findChromium(), args: ["--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"] });
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 760 } });
  context.on("request", (request) => requests.push(request.url()));
  page = await context.newPage();
  page.on("pageerror", (error) => assert.fail("the page threw: " + error.message));
  await page.goto(origin + "/");
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
  fs.rmSync(work, { recursive: true, force: true });
});

// --- The page -----------------------------------------------------------------
const pageState = () => page.evaluate(() => {
  const s = window.zuvavoPage;
  return { boxes: s.boxes, left: s.left, error: s.error, cuts: s.cuts, sheet: s.sheet, formats: s.formats };
});
async function idle() {
  await page.waitForFunction(() => window.zuvavoPage.idle !== undefined);
  await page.evaluate(() => window.zuvavoPage.idle());
}
async function chooseSheet(file) {
  const cuts = (await pageState()).cuts;
  await page.setInputFiles("#sheet", file);
  await page.waitForFunction(([n, name]) => window.zuvavoPage.cuts > n || (window.zuvavoPage.error && window.zuvavoPage.error.startsWith(name)),
    [cuts, path.basename(file)], { timeout: 30000 });
  await idle();
}
// Sets a control as a user does, and waits for the cut it starts.
async function setControl(id, value) {
  const cuts = (await pageState()).cuts;
  await page.evaluate(([id, value]) => {
    const control = document.getElementById(id);
    if (control.type === "checkbox") control.checked = value;
    else control.value = value;
    control.dispatchEvent(new Event("input", { bubbles: true }));
  }, [id, value]);
  await page.waitForFunction((n) => window.zuvavoPage.cuts > n, cuts);
  await idle();
}
async function clickBox(i, shift = false) {
  const point = await page.evaluate((i) => window.zuvavoPage.boxPoint(i), i);
  if (shift) await page.keyboard.down("Shift");
  await page.mouse.click(point.x, point.y);
  if (shift) await page.keyboard.up("Shift");
}
async function press(button) {
  const cuts = (await pageState()).cuts;
  await page.click("#" + button);
  await page.waitForFunction((n) => window.zuvavoPage.cuts > n, cuts);
  await idle();
}

// --- The command line ---------------------------------------------------------
function run(args, cwd) {
  const result = spawnSync(program, args, { cwd, encoding: "utf8" });
  return { status: result.status, out: result.stdout, err: result.stderr };
}
// The boxes of the command line's atlas for these options.
function cliBoxes(args, sheet) {
  const dir = fs.mkdtempSync(path.join(work, "cli-"));
  const r = run([...args, "--no-frames", "--atlas", path.join(dir, "a.json"), sheet], dir);
  assert.equal(r.status, 0, r.err);
  const atlas = JSON.parse(fs.readFileSync(path.join(dir, "a.json"), "utf8"));
  return Object.values(atlas.frames).map(({ frame: f }) => [f.x, f.y, f.x + f.w - 1, f.y + f.h - 1]);
}
// Every file of a folder, by its path below it.
function filesUnder(folder, prefix = "") {
  const out = {};
  for (const name of fs.readdirSync(folder).sort()) {
    const full = path.join(folder, name);
    if (fs.statSync(full).isDirectory()) Object.assign(out, filesUnder(full, prefix + name + "/"));
    else out[prefix + name] = fs.readFileSync(full);
  }
  return out;
}

// Downloads the zip, unpacks it with Python's zipfile, runs the command line
// on the zip's cut file with every atlas format, and compares every file.
async function zipMatchesTheCommandLine(sheetFile, name) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#download")]);
  const dir = fs.mkdtempSync(path.join(work, "zip-"));
  const zip = path.join(dir, download.suggestedFilename());
  await download.saveAs(zip);
  const unpacked = path.join(dir, "page");
  execFileSync(python, ["-c", "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])", zip, unpacked]);
  const pageFiles = filesUnder(unpacked);
  const cutFile = name + ".zrcut";
  assert.ok(pageFiles[cutFile], "the zip holds the cut file: " + Object.keys(pageFiles));
  assert.match(String(pageFiles["command line.txt"]), new RegExp("ZazoveVur --cut " + cutFile.replace(".", "\\.")));
  const cli = path.join(dir, "cli");
  fs.mkdirSync(cli);
  fs.copyFileSync(sheetFile, path.join(cli, path.basename(sheetFile)));
  fs.writeFileSync(path.join(dir, cutFile), pageFiles[cutFile]);
  const { formats } = await pageState();
  const frames = Object.keys(pageFiles).filter((f) => f.startsWith("Frames/"));
  assert.ok(frames.length > 0);
  const seenExtensions = new Set();
  for (const format of formats.atlas) {
    // The page names a second format of one extension by its name too.
    const atlasName = seenExtensions.has(format.extension) ? `${name}.${format.name}${format.extension}` : name + format.extension;
    seenExtensions.add(format.extension);
    const r = run(["--cut", path.join(dir, cutFile), "-o", "Frames", "--clean", "--atlas", atlasName, "--atlas-format", format.name, path.basename(sheetFile)], cli);
    assert.equal(r.status, 0, r.err);
    assert.ok(pageFiles[atlasName], "the zip holds the " + format.name + " atlas");
  }
  const cliFrames = Object.keys(filesUnder(path.join(cli, "Frames"))).map((f) => "Frames/" + f);
  assert.deepEqual(frames, cliFrames);
  for (const frame of frames)
    assert.ok(pageFiles[frame].equals(fs.readFileSync(path.join(cli, frame))), frame + " is the command line's byte for byte");
  // Beside the frames: every atlas (a JSON form writes one a packed page)
  // and the packed sheet's pages when the cut packs, none but the
  // command line's, each byte for byte.
  const sheetName = path.basename(sheetFile);
  const outside = Object.keys(pageFiles).filter((f) => !f.startsWith("Frames/") && f !== cutFile && f !== "command line.txt");
  const cliOutside = fs.readdirSync(cli).filter((f) => f !== sheetName && f !== "Frames").sort();
  assert.deepEqual(outside.sort(), cliOutside);
  for (const file of outside)
    assert.ok(pageFiles[file].equals(fs.readFileSync(path.join(cli, file))), file + " is the command line's byte for byte");
  const pages = outside.filter((f) => f.endsWith(".png"));
  return { pageFiles, frames, pages, cutPath: path.join(dir, cutFile) };
}

// --- The tests ------------------------------------------------------------------
const sample = path.join(top, "samples", "sheet.bmp");

test("the sample sheet: boxes as the command line's, merged and deleted, and the zip", async () => {
  await chooseSheet(sample);
  let state = await pageState();
  assert.equal(state.error, "");
  assert.deepEqual(state.boxes, cliBoxes([], sample));
  await setControl("distance", 3);
  await setControl("sameSize", true);
  await setControl("margin", 2);
  state = await pageState();
  assert.deepEqual(state.boxes, cliBoxes(["-d", "3"], sample));
  const [a, b, c] = state.boxes;
  await clickBox(0);
  await clickBox(1, true);
  await press("merge");
  const merged = [Math.min(a[0], b[0]), Math.min(a[1], b[1]), Math.max(a[2], b[2]), Math.max(a[3], b[3])];
  state = await pageState();
  assert.deepEqual(state.boxes[0], merged);
  assert.equal(state.boxes.length, cliBoxes(["-d", "3"], sample).length - 1);
  const deleted = state.boxes.findIndex((box) => box.join() === c.join());
  await clickBox(deleted);
  await press("delete");
  state = await pageState();
  assert.ok(!state.boxes.some((box) => box.join() === c.join()));
  // A box drawn by a drag over the background, from the middle of pixel
  // (24, 14) to that of (33, 19), goes last.
  await page.click("#draw");
  const from = await page.evaluate(() => window.zuvavoPage.sheetPoint(24.5, 14.5));
  const to = await page.evaluate(() => window.zuvavoPage.sheetPoint(33.5, 19.5));
  const cuts = state.cuts;
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 5 });
  await page.mouse.up();
  await page.waitForFunction((n) => window.zuvavoPage.cuts > n, cuts);
  await idle();
  await page.click("#draw");
  state = await pageState();
  assert.deepEqual(state.boxes.at(-1), [24, 14, 33, 19]);
  const { frames } = await zipMatchesTheCommandLine(sample, "sheet");
  assert.equal(frames.length, state.boxes.length);
  // Undo takes the drawn box out, then brings the deleted box back; redo
  // does both again. The edits outlive a change of the options where their
  // boxes are still found.
  await press("undo");
  assert.notDeepEqual((await pageState()).boxes.at(-1), [24, 14, 33, 19]);
  await press("undo");
  assert.ok((await pageState()).boxes.some((box) => box.join() === c.join()));
  await press("redo");
  await press("redo");
  assert.deepEqual((await pageState()).boxes, state.boxes);
  await setControl("tolerance", 1);
  state = await pageState();
  assert.deepEqual(state.left, []);
  assert.deepEqual(state.boxes[0], merged);
  await setControl("tolerance", 0);
  if (process.env.ZUVAVO_SCREENSHOT) {
    await clickBox(0);
    await page.evaluate(() => document.getElementById("controls").scrollTo(0, 0));
    await page.screenshot({ path: process.env.ZUVAVO_SCREENSHOT });
  }
});

test("a transparent PNG cut at an alpha threshold, its frames transparent, as the command line's", async () => {
  const glow = path.join(sheets, "glow.png");
  await page.reload();
  await chooseSheet(glow);
  let state = await pageState();
  assert.equal(state.sheet.alpha, true);
  // The faint shadows join the sprites below them until the threshold.
  assert.deepEqual(state.boxes, cliBoxes([], glow));
  await setControl("alphaThreshold", 32);
  await setControl("transparent", true);
  await setControl("frameFormat", "png");
  state = await pageState();
  assert.deepEqual(state.boxes, cliBoxes(["--alpha-threshold", "32"], glow));
  assert.notDeepEqual(state.boxes, cliBoxes([], glow));
  // The tolerance's test of sixteen pixels at a time, as the native one.
  await setControl("tolerance", 40);
  assert.deepEqual((await pageState()).boxes, cliBoxes(["--alpha-threshold", "32", "--tolerance", "40"], glow));
  await setControl("tolerance", 0);
  state = await pageState();
  await clickBox(state.boxes.length - 1);
  await press("delete");
  // A split of the first box at distance 0, which joins only pixels side by
  // side in a row, parts it into pieces.
  const whole = (await pageState()).boxes[0];
  await clickBox(0);
  await page.fill("#splitDistance", "0");
  await press("split");
  state = await pageState();
  assert.ok(!state.boxes.some((box) => box.join() === whole.join()));
  assert.ok(state.boxes.length > cliBoxes(["--alpha-threshold", "32"], glow).length - 1);
  await zipMatchesTheCommandLine(glow, "glow");
});

test("packed: the zip's pages and atlases are the command line's run of its cut file, and the cut file keeps the packing", async () => {
  await page.reload();
  await chooseSheet(sample);
  await setControl("distance", 3);
  // Pages of 32 pixels at most take the sample's frames on two pages or
  // more, each named in its own atlas of the JSON forms.
  for (const [id, value] of [["pack", true], ["padding", 1], ["extrude", 1], ["powerOfTwo", true], ["maxSize", 32], ["trim", true]])
    await setControl(id, value);
  assert.equal((await pageState()).error, "");
  const { pageFiles, pages, cutPath } = await zipMatchesTheCommandLine(sample, "sheet");
  assert.deepEqual(pages, ["sheet-packed-1.png", "sheet-packed.png"]);
  const atlas = JSON.parse(String(pageFiles["sheet.json"]));
  assert.equal(atlas.meta.image, "sheet-packed.png");
  assert.match(String(pageFiles["command line.txt"]), /--cut sheet\.zrcut -o Frames --pack='\{name\}-packed\.png' --padding=1 --extrude=1 --power-of-two --max-size=32 --atlas/);
  // Opened again, the cut file sets the packing controls as they were.
  await setControl("pack", false);
  await setControl("maxSize", 4096);
  const cuts = (await pageState()).cuts;
  await page.setInputFiles("#cutFile", cutPath);
  await page.waitForFunction((n) => window.zuvavoPage.cuts > n, cuts);
  await idle();
  const controls = await page.evaluate(() => ["pack", "powerOfTwo", "trim", "maxSize", "padding"].map((id) => {
    const control = document.getElementById(id);
    return control.type === "checkbox" ? control.checked : control.value;
  }));
  assert.deepEqual(controls, [true, true, true, "32", "1"]);
  // Frames too large for the pages are refused as the command line refuses them.
  await setControl("trim", false);
  await setControl("maxSize", 8);
  const r = run(["-d", "3", "--pack", "p.png", "--padding", "1", "--extrude", "1", "--power-of-two", "--max-size", "8", "--no-frames", sample], work);
  assert.equal(r.status, 2);
  await page.click("#download");
  await page.waitForFunction(() => window.zuvavoPage.error !== "");
  assert.equal((await pageState()).error, r.err.split("\n")[0].replace(/^ZazoveVur: /, "").replace(sample, "sheet.bmp"));
});

test("refused sheets show the command line's reason, a 2 GiB sheet before any memory is taken", async () => {
  for (const name of ["broken.bmp", "huge.bmp"]) {
    const file = path.join(sheets, name);
    const before = await page.evaluate(() => window.zuvavoPage.memory());
    await page.setInputFiles("#sheet", file);
    await page.waitForFunction((name) => window.zuvavoPage.error.startsWith(name), name);
    const r = run(["--no-frames", file], sheets);
    assert.equal(r.status, 1);
    const line = r.err.trim().replace(/^ZazoveVur: /, "").replace(file, name);
    assert.equal((await pageState()).error, line);
    assert.equal(await page.evaluate(() => window.zuvavoPage.memory()), before, "the module's memory did not grow");
  }
});

test("a cut file of another version or of another sheet is refused as the command line refuses it", async () => {
  await chooseSheet(sample);
  const cases = [
    { version: 2, sheet: { width: 64, height: 40, pixels: "fnv1a64:0" } },
    { version: 1, sheet: { width: 32, height: 40, pixels: "fnv1a64:0" } },
  ];
  for (const doc of cases) {
    const file = path.join(work, "other.zrcut");
    fs.writeFileSync(file, JSON.stringify(doc));
    await page.setInputFiles("#cutFile", file);
    await page.waitForFunction(() => window.zuvavoPage.error !== "");
    const r = run(["--cut", "other.zrcut", "--no-frames", sample], work);
    assert.equal(r.status, 1);
    assert.equal((await pageState()).error, r.err.trim().replace(/^ZazoveVur: /, "").replace(sample, "sheet.bmp"));
    await page.evaluate(() => (window.zuvavoPage.error = ""));
  }
  // One of another picture of the same size: its settings and edits apply,
  // and the page says the pixels differ, as the command line does.
  const changed = path.join(work, "changed.zrcut");
  fs.writeFileSync(changed, JSON.stringify({ version: 1, sheet: { width: 64, height: 40, pixels: "fnv1a64:0" }, settings: { distance: "3" }, edits: [] }));
  await page.setInputFiles("#cutFile", changed);
  await page.waitForFunction(() => window.zuvavoPage.error !== "");
  assert.equal(await page.evaluate(() => document.getElementById("distance").value), "3");
  const r = run(["--cut", "changed.zrcut", "--no-frames", sample], work);
  assert.equal(r.status, 0);
  assert.equal((await pageState()).error, r.err.trim().replace(/^ZazoveVur: /, "").replace(sample, "sheet.bmp"));
});

test("no request left the page's own server", () => {
  assert.ok(requests.length > 0);
  const foreign = requests.filter((url) => !url.startsWith(origin + "/") && !url.startsWith("blob:" + origin + "/") && !url.startsWith("data:"));
  assert.deepEqual(foreign, []);
});
