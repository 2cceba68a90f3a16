#!/usr/bin/env python3
"""Makes the README's picture of the preview's mask, docs/preview-mask.png:
draws a sheet of sprites with soft shadows (alpha 1 to 20 around each, so
that they join every sprite into one box when cut plainly) and cuts it with
the program, --alpha-threshold 32 --preview ... --preview-mask.

    python3 tools/make_mask_picture.py build/ZazoveVur docs/preview-mask.png
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

WIDTH, HEIGHT = 150, 84
# Sprites: left, top, width, height, colour; two rows, top-aligned, with room
# above each for its number.
SPRITES = [
    (6, 12, 16, 20, (200, 60, 40)), (38, 12, 20, 14, (40, 120, 200)), (72, 12, 14, 22, (230, 190, 40)),
    (104, 12, 24, 18, (90, 170, 60)), (10, 52, 22, 22, (150, 70, 170)), (46, 52, 16, 16, (220, 110, 30)),
    (80, 52, 26, 20, (50, 160, 160)), (118, 52, 16, 24, (180, 40, 90)),
]


def sheet():
    im = Image.new("RGBA", (WIDTH, HEIGHT), (0, 0, 0, 0))
    px = im.load()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            near = min(max(l - x, 0, x - (l + w - 1), t - y, 0, y - (t + h - 1)) for l, t, w, h, _ in SPRITES)
            if 1 <= near <= 9:
                px[x, y] = (0, 0, 0, 22 - 2 * near)  # alpha 20 down to 4
    for left, top, w, h, (r, g, b) in SPRITES:
        for y in range(top, top + h):
            for x in range(left, left + w):
                # A darker rim, a lighter core.
                rim = x in (left, left + w - 1) or y in (top, top + h - 1)
                k = 0.6 if rim else 1.0
                px[x, y] = (int(r * k), int(g * k), int(b * k), 255)
    return im


def main(program, out):
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "shadows.png")
        sheet().save(path)
        subprocess.run([program, "-q", "--no-frames", "--alpha-threshold", "32", "--preview", os.path.abspath(out),
                        "--preview-mask", path], check=True)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
