#!/usr/bin/python3
"""Cuts sheets of known sprites with ZazoveVur --atlas and loads each atlas
through pixi.js (pixi_atlas.mjs): every frame pixi makes must have the
sprite's rectangle in the sheet, the padded frame's size as its original
size, and the sprite's place in that frame as its trim.

    check_pixi_atlas.py ZAZOVEVUR NODE_MODULES_PARENT

The sheets are drawn here with PIL, so the expected rectangles come from
the drawing, not from the program. Ends with "N passed, N failed".
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))

# Sprites as (x, y, w, h) on a white 40 x 24 sheet, in reading order, far
# enough apart that the distance 1 keeps them apart; one on the top edge and
# one on the right edge.
SPRITES = [(2, 0, 3, 4), (9, 2, 5, 2), (20, 1, 1, 1), (30, 9, 10, 6), (4, 14, 7, 9)]


def draw_sheet(path, sprites):
    sheet = Image.new("RGB", (40, 24), (255, 255, 255))
    for k, (x, y, w, h) in enumerate(sprites):
        for dy in range(h):
            for dx in range(w):
                sheet.putpixel((x + dx, y + dy), (40 * k % 256, 7 * dx, 9 * dy))
    sheet.save(path, "BMP")


def expected(sprites, margin, same, anchor, prefix=""):
    """The lines pixi_atlas.mjs must print, from the drawn rectangles; in a
    batch each key starts with its sheet's folder below -o (prefix)."""
    big_w = max(w for _, _, w, _ in sprites)
    big_h = max(h for _, _, _, h in sprites)
    lines = []
    for k, (x, y, w, h) in enumerate(sprites):
        fw, fh, ox, oy = w, h, 0, 0
        if same:
            fw, fh = big_w, big_h
            if anchor == "bottom":
                ox, oy = (fw - w) // 2, fh - h
            elif anchor == "center":
                ox, oy = (fw - w) // 2, (fh - h) // 2
        fw, fh, ox, oy = fw + 2 * margin, fh + 2 * margin, ox + margin, oy + margin
        trim = "- - - -" if (fw, fh) == (w, h) else "%d %d %d %d" % (ox, oy, w, h)
        lines.append("%s%05d.bmp %d %d %d %d %d %d %s" % (prefix, k, x, y, w, h, fw, fh, trim))
    return "\n".join(lines) + "\n"


def main():
    program, modules = sys.argv[1], sys.argv[2]
    # An ES module finds its packages from where it stands: beside node_modules.
    script = os.path.join(modules, "pixi_atlas.mjs")
    with open(os.path.join(HERE, "pixi_atlas.mjs"), encoding="utf-8") as src, open(script, "w", encoding="utf-8") as dst:
        dst.write(src.read())
    cases = [
        ([], 0, False, ""),
        (["--margin", "2"], 2, False, ""),
        (["--same-size"], 0, True, "bottom"),
        (["--same-size", "--anchor", "center", "--margin", "1"], 1, True, "center"),
        (["--same-size", "--anchor", "top-left"], 0, True, "top-left"),
    ]
    passed = failed = 0
    with tempfile.TemporaryDirectory() as work:
        draw_sheet(os.path.join(work, "walk.bmp"), SPRITES)
        draw_sheet(os.path.join(work, "jump.bmp"), SPRITES[:2])
        runs = [(args, m, s, a, ["walk.bmp"], {"walk.json": SPRITES}) for args, m, s, a in cases]
        # Several sheets: one atlas each through {name}.
        runs.append(([], 0, False, "", ["walk.bmp", "jump.bmp"], {"walk.json": SPRITES, "jump.json": SPRITES[:2]}))
        for args, margin, same, anchor, sheets, atlases in runs:
            pattern = "{name}.json" if len(sheets) > 1 else "walk.json"
            command = [program, "-q", "--no-frames", "--atlas", pattern] + args + sheets
            run = subprocess.run(command, cwd=work, capture_output=True, text=True)
            label = " ".join(command[1:])
            if run.returncode != 0:
                print("FAILED: %s: exit %d: %s" % (label, run.returncode, run.stderr.strip()))
                failed += 1
                continue
            for atlas, sprites in atlases.items():
                loaded = subprocess.run(["node", script, os.path.join(work, atlas)], capture_output=True, text=True)
                prefix = atlas[: -len(".json")] + "/" if len(sheets) > 1 else ""
                want = expected(sprites, margin, same, anchor, prefix)
                if loaded.returncode == 0 and loaded.stdout == want:
                    passed += 1
                else:
                    failed += 1
                    print("FAILED: %s (%s): pixi.js gave\n%s%s\nexpected\n%s" % (label, atlas, loaded.stdout,
                                                                                 loaded.stderr, want))
    print("pixi.js atlas: %d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
