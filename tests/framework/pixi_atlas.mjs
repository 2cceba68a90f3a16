// Loads an atlas file through pixi.js's own spritesheet parser, over a
// texture of the sheet's size with no pixels, and prints what pixi made of
// every frame, one line each:
//   name frame.x frame.y frame.w frame.h orig.w orig.h trim.x trim.y trim.w trim.h
// with "-" for the four trim numbers of an untrimmed frame.
//
//   node pixi_atlas.mjs ATLAS.json
import { readFileSync } from 'node:fs';

// pixi.js asks the browser's name when it is imported; Node 18 and 20 have
// no navigator.
globalThis.navigator ??= { userAgent: 'node' };
const { Spritesheet, Texture, TextureSource } = await import('pixi.js');

const data = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const source = new TextureSource({ width: data.meta.size.w, height: data.meta.size.h });
const sheet = new Spritesheet(new Texture({ source }), data);
await sheet.parse();
for (const [name, texture] of Object.entries(sheet.textures)) {
  const f = texture.frame, o = texture.orig, t = texture.trim;
  const trim = t ? [t.x, t.y, t.width, t.height] : ['-', '-', '-', '-'];
  console.log([name, f.x, f.y, f.width, f.height, o.width, o.height, ...trim].join(' '));
}
