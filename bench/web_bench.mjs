// The page's cut beside the command line's, in one run: headless Chromium
// loads the page, reads L.png in the worker and cuts it without frames; the
// native program cuts the same sheet with --no-frames; the two in turns.
// Then the distance slider moved on M: the time from the cut's answer to its
// boxes drawn. Prints Markdown.
//
//   node bench/web_bench.mjs ORIGIN PROGRAM L.png M.png RUNS
import { spawnSync } from "node:child_process";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const [origin, program, large, middle, runsText] = process.argv.slice(2);
const runs = Number(runsText || 5);
const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const { chromium } = createRequire(path.join(top, "web", "package.json"))("playwright-core");
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];

const browser = await chromium.launch({ executablePath: process.env.ZUVAVO_CHROMIUM || "/usr/bin/chromium", args: ["--disable-gpu"] });
const page = await browser.newPage({ viewport: { width: 1280, height: 760 } });
await page.goto(origin + "/");
async function cutSheet(file) {
  const cuts = await page.evaluate(() => window.zuvavoPage.cuts);
  await page.setInputFiles("#sheet", file);
  await page.waitForFunction((n) => window.zuvavoPage.cuts > n, cuts, { timeout: 300000 });
  return page.evaluate(() => ({ load: window.zuvavoPage.loadMs, cut: window.zuvavoPage.cutMs, boxes: window.zuvavoPage.boxes.length, error: window.zuvavoPage.error }));
}

const native = [], pageTimes = [], pageLoad = [], pageCut = [];
let boxes = 0;
for (let i = 0; i < runs; i++) {
  const began = performance.now();
  const r = spawnSync(program, ["-q", "--no-frames", large]);
  if (r.status !== 0) throw new Error("the native cut failed: " + r.stderr);
  native.push(performance.now() - began);
  const t = await cutSheet(large);
  if (t.error) throw new Error(t.error);
  boxes = t.boxes;
  pageLoad.push(t.load);
  pageCut.push(t.cut);
  pageTimes.push(t.load + t.cut);
}
const ratio = median(pageTimes) / median(native);
console.log(`## The page's cut (headless Chromium) beside the command line's`);
console.log();
console.log(`${path.basename(large)}, ${boxes} boxes at distance 1, no frames; ${runs} runs each, in turns, median ms.`);
console.log();
console.log("| run | read | cut | all |");
console.log("| --- | ---: | ---: | ---: |");
console.log(`| page (worker: read + cut) | ${median(pageLoad).toFixed(0)} | ${median(pageCut).toFixed(0)} | ${median(pageTimes).toFixed(0)} |`);
console.log(`| ZazoveVur -q --no-frames (whole process) | | | ${median(native).toFixed(0)} |`);
console.log();
console.log(`- page / native <= 2: ${ratio.toFixed(2)}, ${ratio <= 2 ? "met" : "NOT met"}`);

// The slider on M: each move cuts again; the boxes are drawn as the answer
// comes.
await cutSheet(middle);
const draws = [], cuts = [];
for (let i = 0; i < 3 * runs; i++) {
  const n = await page.evaluate(() => window.zuvavoPage.cuts);
  await page.evaluate((d) => {
    const slider = document.getElementById("distance");
    slider.value = d;
    slider.dispatchEvent(new Event("input", { bubbles: true }));
  }, 1 + (i % 6));
  await page.waitForFunction((k) => window.zuvavoPage.cuts > k, n);
  await page.evaluate(() => window.zuvavoPage.idle());
  const t = await page.evaluate(() => ({ draw: window.zuvavoPage.drawMs, cut: window.zuvavoPage.cutMs }));
  draws.push(t.draw);
  cuts.push(t.cut);
}
console.log();
console.log(`${path.basename(middle)}, the distance slider moved ${draws.length} times (distances 1 to 6):`);
console.log(`median cut ${median(cuts).toFixed(0)} ms, boxes drawn ${median(draws).toFixed(1)} ms after the cut's answer (most ${Math.max(...draws).toFixed(1)} ms)`);
console.log(`- drawn within 100 ms of the cut's end: ${Math.max(...draws) <= 100 ? "met" : "NOT met"}`);
await browser.close();
