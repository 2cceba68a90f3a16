// Loads a packed sheet's atlas through pixi.js's own spritesheet loader
// (spritesheetAsset), which follows meta.related_multi_packs to the atlases
// of the other pages. The loader it is handed reads each atlas from the disk
// and gives each image that pixi asks for a texture of its PNG's size
// without pixels. Prints one line per texture of every sheet, the first
// sheet's and then those pixi linked to it:
//   image name frame.x frame.y frame.w frame.h
// where image is the path pixi asked for.
//
//   node pixi_pack.mjs ATLAS.json
import { readFileSync } from 'node:fs';

globalThis.navigator ??= { userAgent: 'node' };
const { spritesheetAsset, Texture, TextureSource } = await import('pixi.js');

const images = new Map();  // texture source -> the path pixi asked for
const loader = {
  async load(request) {
    const items = Array.isArray(request) ? request : [request];
    const loaded = {};
    for (const item of items) {
      if (item.src.endsWith('.json')) {
        const data = JSON.parse(readFileSync(item.src, 'utf8'));
        loaded[item.src] = await spritesheetAsset.loader.parse(data, { src: item.src, data: item.data }, loader);
      } else {
        const png = readFileSync(item.src);  // fails for a page that is not there
        const source = new TextureSource({ width: png.readUInt32BE(16), height: png.readUInt32BE(20) });
        images.set(source, item.src);
        loaded[item.src] = new Texture({ source });
      }
    }
    return Array.isArray(request) ? loaded : loaded[items[0].src];
  },
};

const first = process.argv[2];
const sheet = await spritesheetAsset.loader.parse(JSON.parse(readFileSync(first, 'utf8')), { src: first }, loader);
for (const each of [sheet, ...(sheet.linkedSheets ?? [])]) {
  for (const [name, texture] of Object.entries(each.textures)) {
    const f = texture.frame;
    console.log([images.get(texture.source), name, f.x, f.y, f.width, f.height].join(' '));
  }
}
