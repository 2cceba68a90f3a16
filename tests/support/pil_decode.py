"""Decodes images with PIL, the reader the tests check ours against.

    pil_decode.py FILE...

For each file, one line "WIDTH HEIGHT" followed by WIDTH * HEIGHT * 4 bytes
of RGBA, top row first; or the line "unsupported REASON" when PIL cannot
read it.
"""
import sys

from PIL import Image

out = sys.stdout.buffer
for path in sys.argv[1:]:
    try:
        with Image.open(path) as image:
            image.load()
            rgba = image.convert("RGBA")
    except Exception as error:  # PIL refuses the file: say so and go on
        out.write(("unsupported %s\n" % str(error).replace("\n", " ")).encode())
        continue
    out.write(("%d %d\n" % rgba.size).encode())
    out.write(rgba.tobytes())
