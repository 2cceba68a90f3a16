#!/usr/bin/python3
"""Packs a sheet of known sprites onto several pages with ZazoveVur --pack
--atlas and loads the first atlas through pixi.js's loader (pixi_pack.mjs),
which follows the others: every sprite must come out once, as a texture
whose rectangle on the page that pixi loaded holds the sprite's pixels as
they were drawn.

    check_pixi_pack.py ZAZOVEVUR NODE_MODULES_PARENT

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


def main():
    program, modules = sys.argv[1], sys.argv[2]
    script = os.path.join(modules, "pixi_pack.mjs")
    with open(os.path.join(HERE, "pixi_pack.mjs"), encoding="utf-8") as src, open(script, "w", encoding="utf-8") as dst:
        dst.write(src.read())
    failures = []
    with tempfile.TemporaryDirectory() as work:
        sprites = draw_sheet(os.path.join(work, "hero.png"))
        command = [program, "-q", "--no-frames", "--pack", "out/pages/hero.png", "--atlas", "out/hero.json",
                   "--max-size", "32", "--padding", "1", "--extrude", "1", "hero.png"]
        run = subprocess.run(command, cwd=work, capture_output=True, text=True)
        if run.returncode != 0:
            print("FAILED: %s: exit %d: %s" % (" ".join(command), run.returncode, run.stderr.strip()))
            return 1
        loaded = subprocess.run(["node", script, os.path.join(work, "out", "hero.json")], capture_output=True,
                                text=True)
        if loaded.returncode != 0:
            print("FAILED: pixi.js could not load the atlas:\n" + loaded.stderr)
            return 1
        seen, pages = set(), set()
        for line in loaded.stdout.splitlines():
            image, name, x, y, w, h = line.split(" ")
            x, y, w, h = int(x), int(y), int(w), int(h)
            pages.add(image)
            frame = int(name.split(".")[0])
            if name in seen or frame >= len(sprites):
                failures.append("%s: twice, or no such sprite" % name)
                continue
            seen.add(name)
            piece = Image.open(image).convert("RGBA").crop((x, y, x + w, y + h))
            if list(piece.getdata()) != list(sprites[frame].getdata()):
                failures.append("%s: its rectangle on %s is not the sprite" % (name, image))
        if len(seen) != len(sprites):
            failures.append("pixi.js made %d textures of %d sprites" % (len(seen), len(sprites)))
        if len(pages) < 2:
            failures.append("the sprites came on %d page(s), not several" % len(pages))
    for failure in failures:
        print("FAILED: " + failure)
    print("pixi.js packed atlas: %d sprites on %d pages, %d failures" % (len(seen), len(pages), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
