#!/usr/bin/env python3
"""What a user might write instead of the cut, for the benchmark: OpenCV
reads the PNG sheet with imread and writes each box with imwrite, at
OpenCV's fastest PNG compression (level 1), as the cut does. The boxes come
from the cut's transcript; finding them is left out, so this does less work
than the cut.

usage: opencv_cut.py SHEET.png BOXES.txt   (writes ./Frames/00000.png ...)
"""
import os
import sys

import cv2


def main(sheet, boxes):
    image = cv2.imread(sheet, cv2.IMREAD_UNCHANGED)
    if image is None:
        sys.exit(f"opencv_cut.py: cannot read {sheet}")
    os.makedirs("Frames", exist_ok=True)
    settings = [cv2.IMWRITE_PNG_COMPRESSION, 1]
    with open(boxes) as f:
        for i, line in enumerate(f):
            x0, x1, y0, y1 = (int(v) for v in line.split())
            if not cv2.imwrite(f"Frames/{i:05d}.png", image[y0:y1 + 1, x0:x1 + 1], settings):
                sys.exit(f"opencv_cut.py: cannot write frame {i}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
