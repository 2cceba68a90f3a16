"""Decodes images with the readers the tests check ours against: PIL, and
ImageMagick for the files PIL cannot read or reads wrongly.

    reference_decode.py FILE...

For each file, one line "WIDTH HEIGHT READER" followed by WIDTH * HEIGHT * 4
bytes of RGBA, top row first; or the line "unsupported REASON" when neither
reader takes it. Debian 12's PIL reads an RLE4 absolute run of an odd
number of pixels one byte short, so RLE4 files go to ImageMagick.
"""
import struct
import subprocess
import sys

from PIL import Image


def is_rle4(path):
    with open(path, "rb") as f:
        head = f.read(34)
    if len(head) < 34 or head[:2] != b"BM" or struct.unpack_from("<I", head, 14)[0] < 40:
        return False
    bits, compression = struct.unpack_from("<HI", head, 28)
    return bits == 4 and compression == 2


def with_pil(path):
    with Image.open(path) as image:
        image.load()
        rgba = image.convert("RGBA")
        return rgba.size, rgba.tobytes()


def with_imagemagick(path):
    size = subprocess.run(["identify", "-format", "%w %h", path + "[0]"], capture_output=True, check=True)
    width, height = map(int, size.stdout.split())
    pixels = subprocess.run(["convert", path + "[0]", "-depth", "8", "rgba:-"], capture_output=True, check=True)
    return (width, height), pixels.stdout


out = sys.stdout.buffer
for path in sys.argv[1:]:
    readers = [("imagemagick", with_imagemagick)] if is_rle4(path) else [("pil", with_pil), ("imagemagick", with_imagemagick)]
    reasons = []
    for name, reader in readers:
        try:
            (width, height), pixels = reader(path)
        except Exception as error:  # this reader refuses the file: try the next
            reasons.append("%s: %s" % (name, str(error).replace("\n", " ")))
            continue
        if len(pixels) != width * height * 4:
            reasons.append("%s: %d bytes for %d x %d" % (name, len(pixels), width, height))
            continue
        out.write(("%d %d %s\n" % (width, height, name)).encode())
        out.write(pixels)
        break
    else:
        out.write(("unsupported %s\n" % "; ".join(reasons)).encode())
