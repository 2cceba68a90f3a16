"""Decodes a PNG with PIL and prints "width height" and a newline, then the
pixels as 8-bit red, green, blue, alpha, top row first: 16-bit samples by
their high byte, tRNS applied, gamma and colour profiles ignored. The tests
check the program's reader against this."""
import struct
import sys

import numpy as np
from PIL import Image


def main(path):
    with open(path, "rb") as f:
        head = f.read(33)
    depth, colour_type = head[24], head[25]
    im = Image.open(path)
    im.load()
    key = im.info.get("transparency")
    if colour_type in (0, 2) and depth != 8 and key is not None:
        # PIL keeps the key as stored; compare it at the depth PIL gives.
        grey = colour_type == 0
        if depth == 16:
            pixels = np.array(im, dtype=np.uint32)
            rgb = (pixels >> 8).astype(np.uint8) if grey else pixels.astype(np.uint8)
            stored = np.array(im, dtype=np.uint32) if grey else None
            if grey:
                alpha = np.where(stored == key, 0, 255).astype(np.uint8)
            else:
                k = np.array(key, dtype=np.uint32) >> 8
                alpha = np.where((pixels == k).all(axis=2), 0, 255).astype(np.uint8)
        else:
            # Grey below 8 bits: PIL scales the samples to 8 bits.
            pixels = np.array(im.convert("L"), dtype=np.uint32)
            scaled = key * 255 // ((1 << depth) - 1)
            rgb = pixels.astype(np.uint8)
            alpha = np.where(pixels == scaled, 0, 255).astype(np.uint8)
        if rgb.ndim == 2:
            rgb = np.stack([rgb] * 3, axis=2)
        out = np.dstack([rgb, alpha])
    elif im.mode in ("I", "I;16", "I;16B"):
        grey = (np.array(im, dtype=np.uint32) >> 8).astype(np.uint8)
        out = np.dstack([grey, grey, grey, np.full(grey.shape, 255, np.uint8)])
    else:
        out = np.array(im.convert("RGBA"), dtype=np.uint8)
    sys.stdout.buffer.write(b"%d %d\n" % (im.width, im.height))
    sys.stdout.buffer.write(out.tobytes())


if __name__ == "__main__":
    main(sys.argv[1])
