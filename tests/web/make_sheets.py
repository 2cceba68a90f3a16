#!/usr/bin/env python3
"""Writes the sheets of the page's browser tests into a folder, through PIL:
a transparent PNG (sprites with soft, half-transparent edges and a faint
shadow), a BMP the readers refuse, and a BMP whose header declares 2 GiB of
pixels over a file of a few bytes.

  make_sheets.py FOLDER
"""
import pathlib
import struct
import sys

from PIL import Image, ImageDraw


def transparent_png(path):
    image = Image.new("RGBA", (96, 48), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for i, (x, y) in enumerate([(4, 4), (30, 6), (60, 3), (10, 28), (44, 26), (76, 30)]):
        colour = (40 * i % 256, 200 - 20 * i, 90 + 25 * i)
        # A shadow of alpha 12 below each sprite: background at a threshold.
        draw.rectangle([x + 2, y + 12, x + 13, y + 14], fill=(0, 0, 0, 12))
        draw.ellipse([x, y, x + 11 + i, y + 10], fill=colour + (255,))
        draw.point([(x + 5, y - 1)], fill=colour + (128,))
    # Hidden colour under a transparent pixel, which the frames keep.
    image.putpixel((90, 2), (255, 0, 0, 0))
    image.save(path)


def refused_bmp(path):
    # "BM", then a header whose pixels start beyond the end of the file.
    header = b"BM" + struct.pack("<IHHI", 70, 0, 0, 4000)
    info = struct.pack("<IiiHHIIiiII", 40, 4, 4, 1, 24, 0, 0, 2835, 2835, 0, 0)
    pathlib.Path(path).write_bytes(header + info + b"\0" * 16)


def huge_bmp(path):
    # 32768 x 16384 pixels at 32 bits: 2 GiB, in a file of 70 bytes.
    width, height = 32768, 16384
    header = b"BM" + struct.pack("<IHHI", 70, 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 32, 0, width * height * 4, 2835, 2835, 0, 0)
    pathlib.Path(path).write_bytes(header + info + b"\0" * 16)


def main():
    folder = pathlib.Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    transparent_png(folder / "glow.png")
    refused_bmp(folder / "broken.bmp")
    huge_bmp(folder / "huge.bmp")


if __name__ == "__main__":
    main()
