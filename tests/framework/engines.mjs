// Loads ZazoveVur's atlas files through engines' own parsers from the npm
// registry and prints what each engine made of them, one line per frame or
// animation, for check_engines.py to compare with the drawn sprites.
//
//   node engines.mjs pixi ATLAS.json...      PixiJS Spritesheet, each atlas
//                                            put in PixiJS's Cache together
//   node engines.mjs phaser ATLAS.json       Phaser's atlas and Aseprite parsing
//   node engines.mjs phaser-multi ATLAS.json Phaser's multi-atlas: the pages
//                                            of "textures" as one texture
//   node engines.mjs spine ATLAS.atlas       Spine's TextureAtlas (libGDX form)
//   node engines.mjs css STYLE.css KEY...    the style sheet's rule of each
//                                            class KEY (jsdom's CSS parser)
//
// pixi lines:   frame NAME x y w h origW origH anchorX anchorY
//               anim NAME KEY,KEY,...
//               warnings N   (PixiJS's warnings, the Cache's among them)
// phaser lines: frame NAME x y w h realW realH spriteX spriteY pivotX pivotY
//               anim NAME FRAME,FRAME,... frameRate(3 decimals) duration
// phaser-multi lines: IMAGE NAME x y w h   (IMAGE the page's path)
// spine lines:  page NAME w h
//               region NAME index x y w h offsetX offsetY origW origH pivot
// css lines:    KEY backgroundImage backgroundPosition width height
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

const [mode, ...files] = process.argv.slice(2);

// Counts the warnings an engine prints, and shows them.
let warnings = 0;
const warn = console.warn.bind(console);
console.warn = (...args) => {
  warnings += 1;
  warn(...args);
};

async function pixi() {
  // pixi.js asks the browser's name when it is imported; Node has no navigator.
  globalThis.navigator ??= { userAgent: 'node' };
  const { Spritesheet, Texture, TextureSource, Cache } = await import('pixi.js');
  for (const file of files) {
    const data = JSON.parse(readFileSync(file, 'utf8'));
    const source = new TextureSource({ width: data.meta.size.w, height: data.meta.size.h });
    const sheet = new Spritesheet(new Texture({ source }), data);
    await sheet.parse();
    // As Assets.load leaves a loaded sheet: it and each of its textures in
    // the Cache, by its key.
    Cache.set(file, sheet);
    for (const [name, texture] of Object.entries(sheet.textures)) {
      const f = texture.frame, o = texture.orig, a = texture.defaultAnchor;
      console.log(['frame', name, f.x, f.y, f.width, f.height, o.width, o.height, a.x, a.y].join(' '));
      if (Cache.get(name) !== texture) console.log('cache-miss', name);
    }
    for (const [name, textures] of Object.entries(sheet.animations)) {
      const keys = textures.map((t) => Object.keys(sheet.textures).find((k) => sheet.textures[k] === t));
      console.log(['anim', name, keys.join(',')].join(' '));
    }
  }
  console.log('warnings', warnings);
}

// A document for Phaser, which reads the browser's objects as it starts:
// jsdom's, a 2D context that draws nothing, and images that load at once.
async function phaserGame() {
  const { JSDOM } = await import('jsdom');
  const dom = new JSDOM('<!DOCTYPE html><body></body>', { pretendToBeVisual: true });
  dom.window.HTMLCanvasElement.prototype.getContext = function getContext() {
    const canvas = this;
    return new Proxy({}, {
      get(target, key) {
        if (key === 'canvas') return canvas;
        if (key in target) return target[key];
        if (key === 'getImageData' || key === 'createImageData') {
          return (x, y, w = 1, h = 1) => ({ width: w, height: h, data: new Uint8ClampedArray(4 * w * h) });
        }
        if (key === 'measureText') return () => ({ width: 0 });
        return () => {};
      },
      set(target, key, value) {
        target[key] = value;
        return true;
      },
    });
  };
  class LoadedImage {
    constructor() {
      Object.assign(this, { width: 1, height: 1, naturalWidth: 1, naturalHeight: 1, onload: null, onerror: null });
    }
    set src(value) {
      this.source = value;
      setTimeout(() => this.onload && this.onload());
    }
    get src() {
      return this.source;
    }
    addEventListener(name, f) {
      if (name === 'load') this.onload = f;
    }
    removeEventListener() {}
  }
  dom.window.Image = LoadedImage;
  dom.window.focus = () => {};
  for (const name of ['window', 'document', 'navigator', 'Image', 'HTMLCanvasElement', 'HTMLVideoElement', 'Element',
    'screen', 'location']) {
    if (globalThis[name] === undefined) globalThis[name] = name === 'window' ? dom.window : dom.window[name];
  }
  const Phaser = (await import('phaser')).default;
  const game = new Phaser.Game({
    type: Phaser.HEADLESS, width: 8, height: 8, audio: { noAudio: true }, banner: false, scene: {},
  });
  await new Promise((resolve) => game.events.once('ready', resolve));
  return game;
}

async function phaser() {
  const game = await phaserGame();
  const file = files[0];
  const data = JSON.parse(readFileSync(file, 'utf8'));
  const { w, h } = data.meta.size;
  // What Phaser's atlas and Aseprite loaders do with the files they fetch:
  // the texture from the image and the JSON (its array or hash parser
  // picked by addAtlas), and the JSON kept in the cache by the same key.
  const texture = game.textures.addAtlas('sheet', { width: w, height: h, naturalWidth: w, naturalHeight: h }, data);
  for (const name of texture.getFrameNames()) {
    const f = texture.get(name);
    console.log(['frame', name, f.cutX, f.cutY, f.cutWidth, f.cutHeight, f.realWidth, f.realHeight, f.x, f.y,
      f.customPivot ? f.pivotX : '-', f.customPivot ? f.pivotY : '-'].join(' '));
  }
  game.cache.json.add('sheet', data);
  for (const anim of game.anims.createFromAseprite('sheet')) {
    console.log(['anim', anim.key, anim.frames.map((f) => f.textureFrame).join(','), anim.frameRate.toFixed(3),
      anim.duration].join(' '));
  }
  console.log('warnings', warnings);
  game.destroy(true, true);
}

// What Phaser's multi-atlas loader (load.multiatlas, with the atlas's folder
// as its path) does once the files have come: each entry of "textures" is
// fetched by its "image", and the images and the entries go to
// addAtlasJSONArray as one texture of several sources.
async function phaserMulti() {
  const game = await phaserGame();
  const file = files[0];
  const data = JSON.parse(readFileSync(file, 'utf8'));
  if (!Array.isArray(data.textures)) throw new Error(`${file} has no "textures"`);
  const paths = data.textures.map((t) => join(dirname(file), t.image));
  const images = paths.map((path) => {
    const png = readFileSync(path);  // fails for a page that is not there
    const w = png.readUInt32BE(16), h = png.readUInt32BE(20);
    return { width: w, height: h, naturalWidth: w, naturalHeight: h };
  });
  const texture = game.textures.addAtlasJSONArray('packed', images, data.textures);
  for (const name of texture.getFrameNames()) {
    const f = texture.get(name);
    console.log([paths[f.sourceIndex], name, f.cutX, f.cutY, f.cutWidth, f.cutHeight].join(' '));
  }
  if (warnings !== 0) console.error(`warnings ${warnings}`);
  game.destroy(true, true);
}

async function spine() {
  const { TextureAtlas } = await import('@esotericsoftware/spine-core');
  const atlas = new TextureAtlas(readFileSync(files[0], 'utf8'));
  for (const page of atlas.pages) console.log(['page', page.name, page.width, page.height].join(' '));
  for (const r of atlas.regions) {
    const pivot = r.names ? r.names.map((n, i) => `${n}=${r.values[i].join(',')}`).join(';') : '-';
    console.log(['region', r.name, r.index, r.x, r.y, r.width, r.height, r.offsetX, r.offsetY, r.originalWidth,
      r.originalHeight, pivot].join(' '));
  }
}

async function css() {
  // jsdom parses the style sheet into its rules; postcss-selector-parser
  // reads each rule's class as CSS defines its escapes (jsdom's own selector
  // matching misreads an escaped leading digit).
  const { JSDOM } = await import('jsdom');
  const selectorParser = (await import('postcss-selector-parser')).default;
  const dom = new JSDOM('<!DOCTYPE html><head><style></style></head><body></body>');
  const { document } = dom.window;
  document.querySelector('style').textContent = readFileSync(files[0], 'utf8');
  const rules = {};
  for (const rule of document.styleSheets[0].cssRules) {
    const selector = selectorParser().astSync(rule.selectorText);
    const only = selector.nodes.length === 1 && selector.nodes[0].nodes.length === 1 ? selector.nodes[0].nodes[0] : null;
    if (!only || only.type !== 'class') {
      console.log('not one class:', rule.selectorText);
      continue;
    }
    rules[only.value] = rule.style;
  }
  for (const key of files.slice(1)) {
    const style = rules[key];
    if (!style) {
      console.log(key, 'no rule');
      continue;
    }
    const value = (name) => style.getPropertyValue(name);
    console.log([key, value('background-image'), value('background-position').replace(/ /g, ','), value('width'),
      value('height')].join(' '));
  }
}

await { pixi, phaser, 'phaser-multi': phaserMulti, spine, css }[mode]();
process.exit(0);
