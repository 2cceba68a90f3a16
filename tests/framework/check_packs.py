#!/usr/bin/python3
"""Packs a sheet of known sprites onto several pages with ZazoveVur --pack
--atlas and loads the result as two engines load a packed sheet of several
pages: the first JSON hash through pixi.js's loader (pixi_pack.mjs), which
follows the others, and the first JSON array through Phaser's multi-atlas
(engines.mjs phaser-multi), which reads every page from its "textures".
Every sprite must come out once, as a frame whose rectangle on the page the
engine loaded holds the sprite's pixels as they were drawn.

    check_packs.py ZAZOVEVUR NODE_MODULES_PARENT

The sheet is drawn here with PIL, and the pages are read back with it.
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def draw_sheet(path):
    """Rows of sprites of several sizes on transparency, each its own
    pattern; returns them in reading order as PIL images."""
    sheet = Image.new("RGBA", (120, 64), (0, 0, 0, 0))
    sprites = []
    x, y = 1, 1
    for k in range(24):
        w, h = 5 + k % 7, 4 + (3 * k) % 9
        if x + w > 119:
            x, y = 1, y + 15
        sprite = Image.new("RGBA", (w, h))
        sprite.putdata([((40 * k + 3 * i) % 256, (7 * i) % 256, 200, 255) for i in range(w * h)])
        sheet.paste(sprite, (x, y))
        sprites.append(sprite)
        x += w + 3
    sheet.save(path)
    return sprites


def check_loaded(engine, lines, sprites, failures):
    """Compares an engine's frames (lines "IMAGE NAME x y w h") with the
    drawn sprites; returns how many it made and on how many pages."""
    seen, pages = set(), set()
    for line in lines:
        image, name, x, y, w, h = line.split(" ")
        x, y, w, h = int(x), int(y), int(w), int(h)
        pages.add(image)
        frame = int(name.split(".")[0])
        if name in seen or frame >= len(sprites):
            failures.append("%s: %s: twice, or no such sprite" % (engine, name))
            continue
        seen.add(name)
        piece = Image.open(image).convert("RGBA").crop((x, y, x + w, y + h))
        if list(piece.getdata()) != list(sprites[frame].getdata()):
            failures.append("%s: %s: its rectangle on %s is not the sprite" % (engine, name, image))
    if len(seen) != len(sprites):
        failures.append("%s made %d frames of %d sprites" % (engine, len(seen), len(sprites)))
    if len(pages) < 2:
        failures.append("%s: the sprites came on %d page(s), not several" % (engine, len(pages)))
    return len(seen), len(pages)


def main():
    program, modules = sys.argv[1], sys.argv[2]
    scripts = {}
    for name in ("pixi_pack.mjs", "engines.mjs"):
        scripts[name] = os.path.join(modules, name)
        with open(os.path.join(HERE, name), encoding="utf-8") as src, \
                open(scripts[name], "w", encoding="utf-8") as dst:
            dst.write(src.read())
    engines = [
        ("pixi.js", "json-hash", "hero.json", [scripts["pixi_pack.mjs"]]),
        ("Phaser's multi-atlas", "json-array", "hero-array.json", [scripts["engines.mjs"], "phaser-multi"]),
    ]
    failures = []
    status = 0
    with tempfile.TemporaryDirectory() as work:
        sprites = draw_sheet(os.path.join(work, "hero.png"))
        for engine, form, atlas, script in engines:
            command = [program, "-q", "--no-frames", "--pack", "out/pages/hero.png", "--atlas-format", form,
                       "--atlas", "out/" + atlas, "--max-size", "32", "--padding", "1", "--extrude", "1", "hero.png"]
            run = subprocess.run(command, cwd=work, capture_output=True, text=True)
            if run.returncode != 0:
                failures.append("%s: exit %d: %s" % (" ".join(command), run.returncode, run.stderr.strip()))
                continue
            loaded = subprocess.run(["node", *script, os.path.join(work, "out", atlas)], capture_output=True,
                                    text=True)
            if loaded.returncode != 0 or loaded.stderr.strip():
                failures.append("%s could not load the atlas cleanly:\n%s" % (engine, loaded.stderr))
                continue
            count, pages = check_loaded(engine, loaded.stdout.splitlines(), sprites, failures)
            print("%s, packed atlas: %d sprites on %d pages" % (engine, count, pages))
    for failure in failures:
        print("FAILED: " + failure)
        status = 1
    print("packed atlases: %d failures" % len(failures))
    return status


if __name__ == "__main__":
    sys.exit(main())
