#!/usr/bin/env python3
"""Draws the program's icon, res/ZazoveVur.ico: one icon in four sizes
(64, 32, 24 and 16 pixels square, 32 bits per pixel). The picture is a sprite
sheet cell: a rounded green sprite inside dashed cut marks."""
import struct
import sys


def pixel(x, y, n):
    # Coordinates scaled to a 16-unit square.
    u, v = x * 16.0 / n, y * 16.0 / n
    edge = u < 1.5 or v < 1.5 or u > 14.5 or v > 14.5
    if edge:
        dash = int((u + v) * n / 16 / max(1, n // 8)) % 2 == 0
        return (40, 40, 40, 255) if dash else (0, 0, 0, 0)
    cx, cy = u - 8, v - 8.5
    if cx * cx + cy * cy <= 25:
        if (u - 6) ** 2 + (v - 7) ** 2 < 1.2 or (u - 10) ** 2 + (v - 7) ** 2 < 1.2:
            return (20, 20, 20, 255)
        return (60, 180, 70, 255)  # R, G, B, A
    return (0, 0, 0, 0)


def image(n):
    rows = []
    for y in range(n - 1, -1, -1):  # bottom-up
        row = b""
        for x in range(n):
            r, g, b, a = pixel(x, y, n)
            row += bytes((b, g, r, a))
        rows.append(row)
    mask_row = ((n + 31) // 32) * 4
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, n * n * 4 + mask_row * n, 0, 0, 0, 0)
    return header + b"".join(rows) + b"\0" * (mask_row * n)


def main(path):
    sizes = [64, 32, 24, 16]
    images = [image(n) for n in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for n, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "res/ZazoveVur.ico")
