#!/usr/bin/python3
"""Cuts sheets of known sprites with ZazoveVur into every atlas format and
loads each through its engine's own parser: PixiJS's Spritesheet and Cache
(frames, anchors, animations; no warning for a batch loaded together),
Phaser's atlas and Aseprite parsing (engines.mjs), Spine's TextureAtlas for
the libGDX form, Godot 3's resource loader (godot3-server) for the godot3
form, and the Godot 4 form through godot4_tres.py, a checker of Godot's
documented grammar. What each engine reports must match what the sheets were
drawn with; the expected numbers come from the drawing, not the program.

    check_engines.py ZAZOVEVUR NODE_MODULES_PARENT

Without godot3-server the Godot 3 check fails unless ZUVAVO_GODOT_OPTIONAL=1.
Ends with "N passed, N failed".
"""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))

# Sprites as (x, y, w, h) on a white 40 x 24 sheet, two bands in reading
# order: three sprites above, two below.
WALK = [(2, 1, 3, 4), (10, 2, 5, 3), (20, 1, 2, 2), (3, 13, 6, 8), (15, 14, 4, 6)]
JUMP = [(2, 1, 3, 4), (10, 2, 5, 3), (15, 14, 4, 6)]
ROWS = {"walk": [3, 2], "jump": [2, 1]}  # sprites per band
FPS = 12


def draw(path, sprites):
    sheet = Image.new("RGB", (40, 24), (255, 255, 255))
    for k, (x, y, w, h) in enumerate(sprites):
        for dy in range(h):
            for dx in range(w):
                sheet.putpixel((x + dx, y + dy), (40 * k % 256, 7 * dx, 9 * dy))
    sheet.save(path)


class Frame:
    """A drawn sprite as --same-size (bottom anchor) frames it."""

    def __init__(self, sprites, k, anim, i, key, pivot=(0.5, 1.0)):
        self.x, self.y, self.w, self.h = sprites[k]
        self.W = max(s[2] for s in sprites)
        self.H = max(s[3] for s in sprites)
        self.sx, self.sy = (self.W - self.w) // 2, self.H - self.h
        self.anim, self.i, self.key, self.n = anim, i, key, k
        # The pivot on a whole pixel of the shared size, halves rounded up.
        self.px = math.floor(pivot[0] * self.W + 0.5) / self.W
        self.py = math.floor(pivot[1] * self.H + 0.5) / self.H
        self.trimmed = (self.w, self.h) != (self.W, self.H)


def frames_of(sheet, sprites, names, key):
    out, k = [], 0
    for row, count in enumerate(ROWS[sheet]):
        anim = names[row] if row < len(names) else "row%d" % row
        for i in range(count):
            out.append(Frame(sprites, k, anim, i, key(sheet, anim, i, row, k)))
            k += 1
    return out


def js(value):
    """A number as JavaScript prints it."""
    return str(int(value)) if float(value).is_integer() else repr(float(value))


def node(modules, *args):
    r = subprocess.run(["node", os.path.join(modules, "engines.mjs")] + list(args), capture_output=True, text=True)
    return r.stdout if r.returncode == 0 else "exit %d\n%s%s" % (r.returncode, r.stdout, r.stderr)


def pixi_lines(frames, warnings=True):
    lines = ["frame %s %d %d %d %d %d %d %s %s" % (f.key, f.x, f.y, f.w, f.h, f.W, f.H, js(f.px), js(f.py))
             for f in frames]
    anims = {}
    for f in frames:
        anims.setdefault(f.anim, []).append(f.key)
    lines += ["anim %s %s" % (a, ",".join(keys)) for a, keys in anims.items()]
    return lines


def godot_lines(frames, image):
    anims = {}
    for f in frames:
        anims.setdefault(f.anim, []).append(f)
    lines = []
    for name in sorted(anims):
        lines.append("anim %s %d True %d" % (name, FPS, len(anims[name])))
        for f in anims[name]:
            margin = (f.sx, f.sy, f.W - f.w, f.H - f.h) if f.trimmed else (0, 0, 0, 0)
            lines.append("frame %s %d %d %d %d %d %d %d %d %d %s" % ((name, f.i, f.x, f.y, f.w, f.h) + margin + (image,)))
    return "\n".join(lines) + "\n"


def main():
    program, modules = sys.argv[1], sys.argv[2]
    # An ES module finds its packages from where it stands: beside node_modules.
    shutil.copy(os.path.join(HERE, "engines.mjs"), os.path.join(modules, "engines.mjs"))
    results = []

    def check(label, got, want):
        results.append(got == want)
        if got != want:
            print("FAILED: %s: the engine gave\n%s\nexpected\n%s" % (label, got, want))

    with tempfile.TemporaryDirectory() as work:
        draw(os.path.join(work, "walk.png"), WALK)
        draw(os.path.join(work, "jump.png"), JUMP)

        def cut(args):
            r = subprocess.run([program, "-q"] + args, cwd=work, capture_output=True, text=True)
            if r.returncode != 0:
                print("FAILED: %s: exit %d: %s" % (" ".join(args), r.returncode, r.stderr.strip()))
            results.append(r.returncode == 0)
            return r.returncode == 0

        # A batch with animations, every format at once, the atlases in out/.
        formats = ["--atlas", "out/{name}.json", "--atlas-format", "json-array", "--atlas", "out/{name}-array.json",
                   "--atlas-format", "aseprite", "--atlas", "out/{name}-aseprite.json", "--atlas-format", "libgdx",
                   "--atlas", "out/{name}.atlas", "--atlas-format", "godot", "--atlas", "out/{name}.tres",
                   "--atlas-format", "godot3", "--atlas", "out/{name}-3.tres"]
        cut(["-o", "out", "--same-size", "--animations", "rows", "--animation-names", "walk", "--fps", str(FPS)] +
            formats + ["walk.png", "jump.png"])
        batch = {sheet: frames_of(sheet, sprites, ["walk"], lambda s, a, i, r, k: "%s/%s_%d" % (s, a, i))
                 for sheet, sprites in (("walk", WALK), ("jump", JUMP))}

        # PixiJS: both hashes in one Cache, without a warning.
        got = node(modules, "pixi", os.path.join(work, "out/walk.json"), os.path.join(work, "out/jump.json"))
        check("PixiJS, a batch with animations", got,
              "\n".join(pixi_lines(batch["walk"]) + pixi_lines(batch["jump"]) + ["warnings 0"]) + "\n")
        # The same atlas twice does warn: the check can see a collision.
        twice = node(modules, "pixi", os.path.join(work, "out/walk.json"), os.path.join(work, "out/walk.json"))
        check("PixiJS warns of one atlas loaded twice", twice.endswith("warnings 0\n"), False)
        for sheet, frames in batch.items():
            with open(os.path.join(work, "out/%s.json" % sheet), encoding="utf-8") as f:
                image = json.load(f)["meta"]["image"]
            check("meta.image of %s from the atlas's folder" % sheet, image, "../%s.png" % sheet)

            # Phaser: the JSON array's frames with their pivots, and the
            # Aseprite form's animations built from its frame tags.
            got = node(modules, "phaser", os.path.join(work, "out/%s-array.json" % sheet))
            want = ["frame %s %d %d %d %d %d %d %d %d %s %s" % (f.key, f.x, f.y, f.w, f.h, f.W, f.H, f.sx, f.sy,
                                                                js(f.px), js(f.py)) for f in frames]
            check("Phaser, JSON array of %s" % sheet, got, "\n".join(want + ["warnings 0"]) + "\n")
            got = node(modules, "phaser", os.path.join(work, "out/%s-aseprite.json" % sheet))
            want = ["frame %d %d %d %d %d %d %d %d %d %s %s" % (f.n, f.x, f.y, f.w, f.h, f.W, f.H, f.sx, f.sy,
                                                                js(f.px), js(f.py)) for f in frames]
            duration = (1000 + FPS // 2) // FPS
            anims = {}
            for f in frames:
                anims.setdefault(f.anim, []).append(str(f.n))
            for name, ns in anims.items():
                want.append("anim %s %s %.3f %d" % (name, ",".join(ns), 1000 / duration, duration * len(ns)))
            check("Phaser, Aseprite form of %s" % sheet, got, "\n".join(want + ["warnings 0"]) + "\n")

            # Spine's TextureAtlas: the page, then the regions named by their
            # animation with their index; offsets from the bottom-left.
            got = node(modules, "spine", os.path.join(work, "out/%s.atlas" % sheet))
            want = ["page ../%s.png 40 24" % sheet]
            for f in frames:
                off = (f.sx, f.H - f.h - f.sy, f.W, f.H) if f.trimmed else (0, 0, f.w, f.h)
                pivot = "pivot=%d,%d" % (math.floor(f.px * f.W + 0.5), math.floor((1 - f.py) * f.H + 0.5))
                want.append("region %s %d %d %d %d %d %d %d %d %d %s" % ((f.anim, f.i, f.x, f.y, f.w, f.h) + off +
                                                                          (pivot,)))
            check("Spine TextureAtlas of %s" % sheet, got, "\n".join(want) + "\n")

            # Godot 4: the documented grammar; Godot 3: the engine itself.
            r = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "godot4_tres.py"),
                                os.path.join(work, "out/%s.tres" % sheet)], capture_output=True, text=True)
            check("Godot 4 resource of %s" % sheet, r.stdout,
                  godot_lines(frames, os.path.join(os.path.realpath(work), sheet + ".png")))
            godot = shutil.which("godot3-server")
            if godot is None:
                optional = os.environ.get("ZUVAVO_GODOT_OPTIONAL") == "1"
                print("Godot 3: godot3-server is not installed; the check was %s" % ("left out" if optional else
                                                                                      "failed"))
                results.append(optional)
                continue
            with open(os.path.join(work, "project.godot"), "w", encoding="utf-8"):
                pass
            env = dict(os.environ, ZUVAVO_RESOURCE="res://out/%s-3.tres" % sheet, ZUVAVO_IMAGE="res://%s.png" % sheet,
                       HOME=work)
            r = subprocess.run([godot, "--path", work, "-s", os.path.join(HERE, "godot3_frames.gd")], env=env,
                               capture_output=True, text=True, timeout=120)
            lines = [line for line in r.stdout.splitlines() if line.startswith(("anim ", "frame ", "error "))]
            check("Godot 3 (godot3-server) loading %s" % sheet, "\n".join(lines) + "\n",
                  godot_lines(frames, "res://%s.png" % sheet))

        # A batch without animations: the keys are the frames' paths below -o.
        cut(["-o", "plain", "--atlas", "plain/{name}.json", "walk.png", "jump.png"])
        got = node(modules, "pixi", os.path.join(work, "plain/walk.json"), os.path.join(work, "plain/jump.json"))
        keys = [line.split()[1] for line in got.splitlines() if line.startswith("frame ")]
        check("PixiJS, a batch by file paths", (keys, got.splitlines()[-1]),
              (["walk/%05d.png" % k for k in range(5)] + ["jump/%05d.png" % k for k in range(3)], "warnings 0"))
        files = all(os.path.exists(os.path.join(work, "plain", key)) for key in keys)
        check("each batch key is a frame file below -o", files, True)

        # Named frames and a pivot of one's own, the files named alike.
        cut(["-o", "named", "--same-size", "--pivot", "0.25,0.5", "--frame-names", "{sheet}-{row}-{col}",
             "--name-files", "--atlas", "named.json", "walk.png"])
        frames = []
        k = 0
        for row, count in enumerate(ROWS["walk"]):
            for col in range(count):
                f = Frame(WALK, k, "", col, "walk-%d-%d" % (row, col), (0.25, 0.5))
                frames.append(f)
                k += 1
        got = node(modules, "pixi", os.path.join(work, "named.json"))
        check("PixiJS, named frames with a pivot", got, "\n".join(pixi_lines(frames)[:len(frames)] + ["warnings 0"]) +
              "\n")
        check("the frame files take the names", sorted(os.listdir(os.path.join(work, "named"))),
              sorted(f.key + ".png" for f in frames))

    passed = sum(results)
    print("engine atlases: %d passed, %d failed" % (passed, len(results) - passed))
    return 0 if passed == len(results) else 1


if __name__ == "__main__":
    sys.exit(main())
