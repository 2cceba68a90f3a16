#!/usr/bin/env python3
"""Checks the packed sheet of --pack through PIL: every frame of every page
against its frame file, the extruded pixels against the frame's edges, and
transparency everywhere else; the atlas's rectangles, pages and related
atlases; the same pages on every run; the refusal of a frame larger than a
page and of a further page or atlas over another file; and no atlas when a
page is not written. The sheets are drawn here.

    check_packed_sheet.py ZAZOVEVUR
"""
import json
import os
import pathlib
import random
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

PROGRAM = os.path.abspath(sys.argv[1])
failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text, file=sys.stderr)


def detection_sheet(path):
    """An RGBA sheet of sprites on transparency: noisy colours, partial alpha,
    holes of full transparency, sizes from 1 x 1 to 23 x 17, runs of equal
    sizes."""
    rng = random.Random(7)
    pixels = np.zeros((150, 260, 4), np.uint8)
    y = 2
    while y < 130:
        x, tallest = 2, 0
        while x < 240:
            w = rng.choice([1, 3, 8, 8, 8, 12, 23])
            h = rng.choice([1, 5, 8, 8, 17])
            if x + w > 258:
                break
            block = np.array([[[rng.randrange(256) for _ in range(3)] + [rng.choice([255, 255, 128, 40])]
                               for _ in range(w)] for _ in range(h)], np.uint8)
            # Every edge row and column keeps an opaque pixel: the box stays
            # w x h. Inside, a hole of full transparency.
            block[0, :, 3] = block[-1, :, 3] = 255
            block[:, 0, 3] = block[:, -1, 3] = 255
            if w > 4 and h > 4:
                block[2, 2] = (0, 0, 0, 0)
            pixels[y:y + h, x:x + w] = block
            x += w + 3
            tallest = max(tallest, h)
        y += tallest + 3
    Image.fromarray(pixels, "RGBA").save(path)


def grid_sheet(path):
    """A 24-bit BMP of 5 x 3 cells of 16 x 16 on white, a sprite somewhere in
    each but one."""
    rng = random.Random(11)
    pixels = np.full((48, 80, 3), 255, np.uint8)
    for cell in range(14):
        cx, cy = 16 * (cell % 5), 16 * (cell // 5)
        w, h = rng.randint(1, 14), rng.randint(1, 14)
        x, y = cx + rng.randint(0, 16 - w), cy + rng.randint(0, 16 - h)
        pixels[y:y + h, x:x + w] = rng.choice([(200, 30, 30), (20, 160, 90), (10, 10, 10)])
        pixels[y + h // 2, x + w // 2] = (90, 90, 250)
    Image.fromarray(pixels, "RGB").save(path)


def rgba(path):
    return np.array(Image.open(path).convert("RGBA"), np.int32)


def same_pixels(a, b):
    """Equal, a fully transparent pixel equal to any other."""
    if a.shape != b.shape:
        return False
    clear = (a[..., 3] == 0) & (b[..., 3] == 0)
    return bool(np.all((a == b).all(axis=-1) | clear))


def run(args, cwd, status=0):
    done = subprocess.run([PROGRAM, "-q"] + args, cwd=cwd, capture_output=True, text=True)
    if done.returncode != status:
        fail(f"{' '.join(args)}: exit status {done.returncode}, not {status}: {done.stderr.strip()}")
    return done


def atlases(first):
    """The atlas and those its meta.related_multi_packs names, in order."""
    data = json.loads(first.read_text())
    found = [(first, data)]
    for name in data["meta"].get("related_multi_packs", []):
        path = first.parent / name
        found.append((path, json.loads(path.read_text())))
    return found


def check(name, cwd, args, frames_dir, extrude, trimmed, least_pages=1, pot=False, max_size=4096, margin=None):
    """Runs the cut and checks the pages that its atlas out/a.json describes.
    A trimmed frame is found in its frame file at spriteSourceSize, or, for a
    trimmed cell (whose file is the sprite and its margin), at the margin."""
    run(args, cwd)
    seen = set()
    pages = atlases(cwd / "out" / "a.json")
    if len(pages) < least_pages:
        fail(f"{name}: {len(pages)} pages, expected at least {least_pages}")
    for number, (atlas_path, atlas) in enumerate(pages):
        expected_atlas = "a.json" if number == 0 else f"a-{number}.json"
        if atlas_path.name != expected_atlas:
            fail(f"{name}: atlas {atlas_path.name}, expected {expected_atlas}")
        if number > 0 and "related_multi_packs" in atlas["meta"]:
            fail(f"{name}: {atlas_path.name} names related atlases too")
        page_path = (atlas_path.parent / atlas["meta"]["image"]).resolve()
        expected_page = "p.png" if number == 0 else f"p-{number}.png"
        if page_path.name != expected_page:
            fail(f"{name}: page {page_path.name}, expected {expected_page}")
        page = rgba(page_path)
        height, width = page.shape[:2]
        if [width, height] != [atlas["meta"]["size"]["w"], atlas["meta"]["size"]["h"]]:
            fail(f"{name}: {page_path.name} is {width} x {height}, the atlas says otherwise")
        if max(width, height) > max_size or (pot and (width & (width - 1) or height & (height - 1))):
            fail(f"{name}: {page_path.name} is {width} x {height}")
        covered = np.zeros((height, width), bool)
        for key, entry in atlas["frames"].items():
            if key in seen:
                fail(f"{name}: {key} is on two pages")
            seen.add(key)
            r, sprite, source = entry["frame"], entry["spriteSourceSize"], entry["sourceSize"]
            x, y, w, h = r["x"], r["y"], r["w"], r["h"]
            packed = page[y:y + h, x:x + w]
            frame = rgba(cwd / frames_dir / key)
            fh, fw = frame.shape[:2]
            if trimmed:
                # The frame file holds the sprite at spriteSourceSize, with
                # the margin or padding around it that packing left out.
                fx, fy = (sprite["x"], sprite["y"]) if margin is None else (margin, margin)
                piece = frame[fy:fy + h, fx:fx + w]
                if not same_pixels(packed, piece):
                    fail(f"{name}: {key} on {page_path.name} is not the sprite of its frame file")
            else:
                if [sprite["x"], sprite["y"], source["w"], source["h"]] != [0, 0, w, h] or entry["trimmed"]:
                    fail(f"{name}: {key} is packed whole and must be its own source: {entry}")
                if (fw, fh) != (w, h) or not same_pixels(packed, frame):
                    fail(f"{name}: {key} on {page_path.name} is not its frame file")
            # The extrusion repeats the nearest edge pixel of the frame.
            ys = np.clip(np.arange(y - extrude, y + h + extrude), y, y + h - 1)
            xs = np.clip(np.arange(x - extrude, x + w + extrude), x, x + w - 1)
            if y - extrude < 0 or x - extrude < 0 or y + h + extrude > height or x + w + extrude > width:
                fail(f"{name}: {key}'s extrusion leaves {page_path.name}")
                continue
            around = page[y - extrude:y + h + extrude, x - extrude:x + w + extrude]
            if not np.array_equal(around, page[np.ix_(ys, xs)]):
                fail(f"{name}: {key}'s extruded pixels do not repeat its edges")
            if covered[y - extrude:y + h + extrude, x - extrude:x + w + extrude].any():
                fail(f"{name}: {key} overlaps another frame")
            covered[y - extrude:y + h + extrude, x - extrude:x + w + extrude] = True
        if (page[~covered][:, 3] != 0).any():
            fail(f"{name}: {page_path.name} has pixels outside its frames that are not transparent")
    files = sorted(p.name for p in (cwd / frames_dir).iterdir())
    if sorted(seen) != files:
        fail(f"{name}: the atlases hold {len(seen)} frames, the folder {len(files)}")
    return len(pages)


def check_array(name, cwd):
    """The JSON array written beside out/a.json: one atlas a page with the
    hash's frames in order; with several pages the first also lists every
    page under "textures" (Phaser's multi-atlas), each with its image, size
    and frames as that page's own atlas has them, and the others do not."""
    hashes = atlases(cwd / "out" / "a.json")
    arrays = []
    for number in range(len(hashes)):
        path = cwd / "out" / ("arr.json" if number == 0 else f"arr-{number}.json")
        arrays.append(json.loads(path.read_text()))
    def entries(frames):
        return [(f["filename"], f["frame"], f["spriteSourceSize"], f["sourceSize"]) for f in frames]
    for number, ((_, atlas), array) in enumerate(zip(hashes, arrays)):
        hashed = [(k, e["frame"], e["spriteSourceSize"], e["sourceSize"]) for k, e in atlas["frames"].items()]
        if entries(array["frames"]) != hashed or array["meta"]["image"] != atlas["meta"]["image"]:
            fail(f"{name}: the array of page {number} is not the hash's frames on its image")
        if number > 0 and "textures" in array:
            fail(f"{name}: the array of page {number} lists textures too")
    textures = arrays[0].get("textures")
    if len(hashes) == 1:
        if textures is not None:
            fail(f"{name}: a single page's array lists textures")
        return
    if textures is None or len(textures) != len(hashes):
        fail(f"{name}: the first array's textures are {textures!r:.200}, not {len(hashes)} pages")
        return
    for number, ((_, atlas), texture) in enumerate(zip(hashes, textures)):
        if (texture["image"], texture["size"]) != (atlas["meta"]["image"], atlas["meta"]["size"]):
            fail(f"{name}: textures[{number}] is {texture['image']} {texture['size']}, not its page")
        if entries(texture["frames"]) != entries(arrays[number]["frames"]):
            fail(f"{name}: textures[{number}] does not hold the frames of its page's array")


def check_further_files(top):
    """The further pages and atlases, named once the pages are counted: a
    clash with another file of the run is refused before anything of the
    sheet is written, and a page that cannot be written leaves its atlases
    unwritten."""
    pages = ["--max-size", "40", "--padding", "1"]
    clashes = [
        # name, arguments after --pack's, sheet files, what the error line names, and the start of the
        # names of what the sheets not refused write
        ("over the sheet", ["p.png", "p-1.png"], ["p-1.png"], ['"p-1.png"', "over the sheet"], None),
        ("over the preview", ["p.png", "--preview", "p-2.png", "s.png"], ["s.png"],
         ['"p-2.png"', '"s.png"'], None),
        ("over another sheet's pack", ["out/{name}.png", "s.png", "t/s-1.png"], ["s.png", "t/s-1.png"],
         ['"out/s-1.png"', '"t/s-1.png"', '"s.png"'], "out/s-1"),
        ("an atlas over an atlas", ["p.png", "--atlas", "a.json", "--atlas", "a-1.json", "s.png"], ["s.png"],
         ['"a-1.json"', '"s.png"'], None),
        ("over a named frame", ["f/p.png", "-o", "f", "--animations", "rows", "--frame-names", "{anim}-{i}",
                                "--animation-names", "p", "--name-files", "s.png"],
         ["s.png"], ['"f/p-1.png"', "--frame-names"], None),
    ]
    for name, args, sheets, named, left in clashes:
        cwd = top / name.replace(" ", "-").replace("'", "")
        for sheet in sheets:
            (cwd / sheet).parent.mkdir(parents=True, exist_ok=True)
            (cwd / sheet).write_bytes((top / "sprites.png").read_bytes())
        before = {p: p.read_bytes() for p in cwd.rglob("*") if p.is_file()}
        done = run(["--no-frames"] * ("-o" not in args) + pages + ["--pack"] + args, cwd, 2)
        line = done.stderr.splitlines()[0] if done.stderr else ""
        if not all(text in line for text in named):
            fail(f"{name}: the error line is {line!r}")
        written = sorted(str(p.relative_to(cwd)) for p in cwd.rglob("*") if p.is_file() and p not in before)
        if (bool(written) != bool(left) or any(not w.startswith(left or "") for w in written)
                or any(p.read_bytes() != b for p, b in before.items())):
            fail(f"{name}: wrote {written}, or changed a sheet")

    # A folder in the way of the second page: that page fails, and so the
    # atlases that name it are not written; the status is 1.
    cwd = top / "page-in-the-way"
    (cwd / "p-1.png").mkdir(parents=True)
    done = run(["--no-frames"] + pages + ["--pack", "p.png", "--atlas", "a.json", "--atlas", "a.atlas",
                                          str(top / "sprites.png")], cwd, 1)
    left = sorted(p.name for p in cwd.iterdir())
    if any(not n.startswith("p") for n in left) or "p-2.png" not in left or not (cwd / "p-1.png").is_dir():
        fail(f"page in the way: left {left}")
    if "the atlases are not written" not in done.stderr or "sprites.png" not in done.stderr:
        fail(f"page in the way: standard error is {done.stderr!r}")


def main():
    with tempfile.TemporaryDirectory() as top:
        top = pathlib.Path(top)
        detection_sheet(top / "sprites.png")
        grid_sheet(top / "tiles.bmp")
        cases = [
            # name, arguments, extrude, trimmed, least pages, power of two, max size
            ("padding and extrusion", ["--padding", "2", "--extrude", "2"], 2, False, 1, False, 4096),
            ("pages of a power of two", ["--same-size", "--margin", "1", "--power-of-two", "--max-size", "100",
                                         "--extrude", "1"], 1, False, 2, True, 64),
            ("trimmed from padded frames", ["--trim", "--same-size", "--anchor", "center", "--margin", "2",
                                            "--max-size", "40", "--padding", "1"], 0, True, 2, False, 40),
            ("isolated", ["-d", "5", "--isolate", "--extrude", "3"], 3, False, 1, False, 4096),
        ]
        for name, extra, extrude, trimmed, least, pot, max_size in cases:
            cwd = top / name.replace(" ", "-")
            cwd.mkdir()
            check(name, cwd, ["-o", "frames", "--pack", "out/pages/p.png", "--atlas", "out/a.json"] + extra +
                  ["--atlas-format", "json-array", "--atlas", "out/arr.json", str(top / "sprites.png")], "frames",
                  extrude, trimmed, least, pot, max_size)
            check_array(name, cwd)
        cwd = top / "grid"
        cwd.mkdir()
        check("grid trimmed", cwd, ["--grid", "16x16", "--trim", "--margin", "1", "-o", "frames", "--pack",
                                    "out/p.png", "--atlas", "out/a.json", "--extrude", "1", str(top / "tiles.bmp")],
              "frames", 1, True, margin=1)
        atlas = json.loads((cwd / "out" / "a.json").read_text())
        sources = {(e["sourceSize"]["w"], e["sourceSize"]["h"]) for e in atlas["frames"].values()}
        if sources != {(18, 18)}:
            fail(f"grid trimmed: the frames' source is their cell with its margin, not {sources}")

        # The same pages whether frames are written or not, on every run.
        first = top / "padding-and-extrusion" / "out" / "pages" / "p.png"
        for again in ("again-1", "again-2"):
            cwd = top / again
            cwd.mkdir()
            run(["--no-frames", "--pack", "p.png", "--padding", "2", "--extrude", "2", str(top / "sprites.png")], cwd)
            if (cwd / "p.png").read_bytes() != first.read_bytes():
                fail(f"{again}: the page differs from the first run's")
            if (cwd / "Frames").exists():
                fail(f"{again}: --no-frames wrote frames")

        # --isolate and --transparent change the frames on the pages: with
        # --no-frames too, the pages are those of the run with frames.
        for name, args, sheet in [("isolated", ["-d", "5", "--isolate", "--extrude", "3"], "sprites.png"),
                                  ("transparent", ["--grid", "16x16", "--transparent"], "tiles.bmp")]:
            runs = []
            for frames in (["-o", "frames"], ["--no-frames"]):
                cwd = top / f"{name}-{frames[0].strip('-')}"
                cwd.mkdir(exist_ok=True)
                run(frames + ["--pack", "p.png"] + args + [str(top / sheet)], cwd)
                runs.append(cwd / "p.png")
            if not all(p.exists() for p in runs) or runs[0].read_bytes() != runs[1].read_bytes():
                fail(f"{name} with --no-frames: the page differs from the run with frames")
        if (rgba(top / "transparent-o" / "p.png") == [255, 255, 255, 255]).all(axis=-1).any():
            fail("transparent: the page keeps the white background")

        # A sheet without sprites: one page of one transparent pixel, that
        # the atlas of no frames names.
        cwd = top / "blank"
        cwd.mkdir()
        Image.new("RGBA", (9, 9), (0, 0, 0, 0)).save(cwd / "blank.png")
        run(["--no-frames", "--pack", "p.png", "--atlas", "a.json", "blank.png"], cwd)
        atlas = json.loads((cwd / "a.json").read_text())
        if atlas["frames"] or atlas["meta"]["image"] != "p.png" or rgba(cwd / "p.png").tolist() != [[[0, 0, 0, 0]]]:
            fail(f"blank: the atlas {atlas} and its page")

        # A frame larger than a page: refused before anything is written.
        cwd = top / "too-large"
        cwd.mkdir()
        done = run(["--pack", "p.png", "--atlas", "a.json", "--max-size", "16", str(top / "sprites.png")], cwd, 2)
        if sorted(os.listdir(cwd)) != []:
            fail(f"too large: wrote {sorted(os.listdir(cwd))}")
        line = done.stderr.splitlines()[0] if done.stderr else ""
        if "frame" not in line or "more than a page of at most 16 x 16" not in line or "sprites.png" not in line:
            fail(f"too large: the error line is {line!r}")
        check_further_files(top)
    if failures:
        print(f"{len(failures)} failures", file=sys.stderr)
        return 1
    print("packed sheets: every frame of every page as its frame file")
    return 0


if __name__ == "__main__":
    sys.exit(main())
