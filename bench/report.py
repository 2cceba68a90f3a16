#!/usr/bin/env python3
"""Turns the measurements of bench/run.sh into the results table.

usage: report.py DATA_DIR [RESULTS.md]

DATA_DIR holds runs.txt (one line per timed run of the cut or the floor),
the stages-*.json files of bench_stages and the bmp-load*.md files of
bench_bmp_load. The table goes to stdout and, when a
path is given, into that file; whatever the file holds below the line
"<!-- notes -->" is kept.
"""
import datetime
import glob
import json
import os
import platform
import statistics
import subprocess
import sys

STAGES = ["load", "scan", "merge", "build", "fuse", "order", "report", "write"]
DETECT = ["scan", "merge", "build", "fuse", "order"]
SHEET_ORDER = ["S", "M", "L", "dots", "dense", "giants"]
# Detection budgets in ms per megapixel: the blob sheets at the distances
# below, and every sheet made to be hard (the search's cases are slow-*).
PLAIN_SHEETS = ("S", "M", "L")
PLAIN_LIMIT = 1.5
HARD_LIMIT = 3.0
BUDGET_DISTANCES = ("0", "1", "2", "3", "8")
NOTES = "<!-- notes -->"


def read_runs(path):
    runs = {}
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) < 7:
                continue
            sheet, dist, width, height, found, kind = parts[:6]
            values = dict(p.split("=", 1) for p in parts[6:])
            key = (sheet, dist)
            entry = runs.setdefault(key, {"width": int(width), "height": int(height), "found": found,
                                          "cut": [], "floor": [], "opencv": [], "cli": [], "detect": [], "atlas": [], "skip": []})
            entry[kind].append(values)
    return runs


def median(values, field, scale=1.0):
    return statistics.median(float(v[field]) for v in values) * scale


def read_stages(data):
    stages = {}
    for path in glob.glob(os.path.join(data, "stages-*.json")):
        with open(path) as f:
            doc = json.load(f)
        for b in doc.get("benchmarks", []):
            if b.get("aggregate_name") != "median" and b.get("run_type") == "aggregate":
                continue
            name = b.get("run_name", b["name"])
            sheet, dist, stage = name.split("/")[:3]
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
            stages.setdefault((sheet, dist[1:]), {})[stage] = b["real_time"] * scale
    return stages


def machine():
    cpu = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    try:
        compiler = subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    except (OSError, IndexError):
        compiler = "unknown"
    return [
        f"- CPU: {cpu}, {os.cpu_count()} logical cores",
        f"- Compiler: {compiler}, Release (-O3)",
        f"- Kernel: {platform.system()} {platform.release()}",
        f"- Date: {datetime.datetime.now().strftime('%Y-%m-%d %H:%M')}",
    ]


def sort_key(key):
    sheet, dist = key
    base = sheet.removesuffix(".png")
    return (sheet != base, SHEET_ORDER.index(base) if base in SHEET_ORDER else 99, base, int(dist, 16))


def is_png(key):
    return key[0].endswith(".png")


def main():
    data = sys.argv[1]
    out_path = sys.argv[2] if len(sys.argv) > 2 and sys.argv[2] else None
    runs = read_runs(os.path.join(data, "runs.txt"))
    stages = read_stages(data)
    png_keys = sorted((k for k in runs if is_png(k)), key=sort_key)
    keys = sorted((k for k in runs if not is_png(k)), key=sort_key)
    count = max((len(r["cut"]) for r in runs.values()), default=0)

    lines = ["# Benchmark results", "", "Made by `bash bench/run.sh`; every figure is the median of "
             f"{count} runs on this machine, the frames written to tmpfs (/dev/shm).", ""]
    lines += machine()
    lines += ["", "## Whole run: the cut against the floor", "",
              "| sheet | D | pixels | MP | frames | cut wall ms | cut CPU ms | cut peak MiB | memory bound MiB "
              "| floor wall ms | floor CPU ms | floor peak MiB | cut / floor |",
              "|---|---|---|---|---|---|---|---|---|---|---|---|---|"]
    rows = {}
    for key in keys:
        r = runs[key]
        mp = r["width"] * r["height"] / 1e6
        if not r["cut"]:
            rows[key] = dict(mp=mp, cut=None)
            lines.append(f"| {key[0]} | {key[1]} | {r['width']} x {r['height']} | {mp:.1f} | {r['found']} "
                         "| not run: more frames than tmpfs takes | | | | | | | |")
            continue
        cut_wall = median(r["cut"], "wall", 1e3)
        floor_wall = median(r["floor"], "wall", 1e3)
        peak = median(r["cut"], "maxrss_kb", 1 / 1024)
        bound = (2.2 * 4 * r["width"] * r["height"]) / 2**20 + 32
        rows[key] = dict(mp=mp, cut=cut_wall, floor=floor_wall, peak=peak, bound=bound)
        lines.append(f"| {key[0]} | {key[1]} | {r['width']} x {r['height']} | {mp:.1f} | {r['found']} "
                     f"| {cut_wall:.1f} | {median(r['cut'], 'cpu', 1e3):.1f} | {peak:.1f} | {bound:.1f} "
                     f"| {floor_wall:.1f} | {median(r['floor'], 'cpu', 1e3):.1f} "
                     f"| {median(r['floor'], 'maxrss_kb', 1 / 1024):.1f} | {cut_wall / floor_wall:.2f} |")

    lines += ["", "## Stages over the library (bench_stages), ms", "",
              "| sheet | D | " + " | ".join(STAGES) + " | detection | detection ms/MP |",
              "|---|---|" + "---|" * (len(STAGES) + 2)]
    for key in keys:
        st = stages.get(key, {})
        detect = sum(st.get(s, 0.0) for s in DETECT)
        rows[key]["detect_mp"] = detect / rows[key]["mp"] if st else None
        cells = " | ".join(f"{st[s]:.2f}" if s in st else "-" for s in STAGES)
        lines.append(f"| {key[0]} | {key[1]} | {cells} | {detect:.2f} | "
                     f"{rows[key]['detect_mp']:.3f} |" if st else f"| {key[0]} | {key[1]} | {cells} | - | - |")

    lines += ["", "## Stages, ms per megapixel", "",
              "| sheet | D | " + " | ".join(STAGES) + " |", "|---|---|" + "---|" * len(STAGES)]
    for key in keys:
        st = stages.get(key, {})
        mp = rows[key]["mp"]
        lines.append(f"| {key[0]} | {key[1]} | " +
                     " | ".join(f"{st[s] / mp:.3f}" if s in st else "-" for s in STAGES) + " |")

    cli_keys = [k for k in keys if runs[k]["cli"] and runs[k]["detect"] and runs[k]["atlas"]]
    if cli_keys:
        lines += ["", "## Command line: the same cut, and the atlas alone", "",
                  "cut: the prompted run; command line: `ZazoveVur -d D sheet.bmp`; read + detect: `ZazoveVur -q -d D "
                  "--no-frames sheet.bmp` (the sheet read and its boxes found, nothing written); atlas: the same with "
                  "`--atlas atlas.json`.", "",
                  "| sheet | D | cut wall ms | command line wall ms | command line / cut "
                  "| read + detect wall ms | atlas wall ms | atlas CPU ms | atlas / (read + detect) |",
                  "|---|---|---|---|---|---|---|---|---|"]
    for key in cli_keys:
        r = runs[key]
        cli_wall = median(r["cli"], "wall", 1e3)
        detect_wall = median(r["detect"], "wall", 1e3)
        atlas_wall = median(r["atlas"], "wall", 1e3)
        rows[key].update(cli=cli_wall, detect=detect_wall, atlas=atlas_wall)
        lines.append(f"| {key[0]} | {key[1]} | {rows[key]['cut']:.1f} | {cli_wall:.1f} "
                     f"| {cli_wall / rows[key]['cut']:.2f} | {detect_wall:.1f} | {atlas_wall:.1f} "
                     f"| {median(r['atlas'], 'cpu', 1e3):.1f} | {atlas_wall / detect_wall:.2f} |")

    if png_keys:
        lines += ["", "## PNG sheets: the cut against the PNG floor and an OpenCV script", "",
                  "| sheet | D | pixels | MP | frames | cut wall ms | cut CPU ms | cut peak MiB | floor wall ms "
                  "| floor CPU ms | floor peak MiB | cut / floor | OpenCV wall ms | OpenCV CPU ms | OpenCV / cut |",
                  "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for key in png_keys:
        r = runs[key]
        mp = r["width"] * r["height"] / 1e6
        cut_wall = median(r["cut"], "wall", 1e3)
        floor_wall = median(r["floor"], "wall", 1e3)
        opencv = median(r["opencv"], "wall", 1e3) if r["opencv"] else None
        rows[key] = dict(mp=mp, cut=cut_wall, floor=floor_wall, opencv=opencv,
                         peak=median(r["cut"], "maxrss_kb", 1 / 1024))
        cells = (f"{opencv:.1f} | {median(r['opencv'], 'cpu', 1e3):.1f} | {opencv / cut_wall:.2f}"
                 if opencv is not None else "- | - | -")
        lines.append(f"| {key[0]} | {key[1]} | {r['width']} x {r['height']} | {mp:.1f} | {r['found']} "
                     f"| {cut_wall:.1f} | {median(r['cut'], 'cpu', 1e3):.1f} | {rows[key]['peak']:.1f} "
                     f"| {floor_wall:.1f} | {median(r['floor'], 'cpu', 1e3):.1f} "
                     f"| {median(r['floor'], 'maxrss_kb', 1 / 1024):.1f} | {cut_wall / floor_wall:.2f} | {cells} |")

    def verdict(ok):
        return "met" if ok else "**missed**"

    # The BMP loader over the forms of one sheet (bench_bmp_load).
    forms, form_targets = os.path.join(data, "bmp-load.md"), os.path.join(data, "bmp-load-targets.md")
    if os.path.exists(forms):
        with open(forms) as f:
            lines += [""] + f.read().rstrip("\n").split("\n")

    lines += ["", "## Targets", ""]
    if os.path.exists(form_targets):
        with open(form_targets) as f:
            lines += [line for line in f.read().split("\n") if line]
    for key in keys:
        r = rows[key]
        if key[1] in ("1", "3") and r["cut"] is not None:
            ratio = r["cut"] / r["floor"]
            lines.append(f"- cut / floor <= 1.3 on {key[0]} D {key[1]}: {ratio:.2f}, {verdict(ratio <= 1.3)}")
    for key in keys:
        if key[1] != "0":
            continue
        r = rows[key]
        if r["cut"] is None:
            lines.append(f"- cut / floor <= 1.5 on {key[0]} D 0: not run, {runs[key]['found']} frames")
        else:
            ratio = r["cut"] / r["floor"]
            lines.append(f"- cut / floor <= 1.5 on {key[0]} D 0 ({runs[key]['found']} frames): {ratio:.2f}, "
                         f"{verdict(ratio <= 1.5)}")
    for key in keys:
        plain = key[0] in PLAIN_SHEETS
        if plain and key[1] not in BUDGET_DISTANCES:
            continue
        limit = PLAIN_LIMIT if plain else HARD_LIMIT
        v = rows[key].get("detect_mp")
        if v is not None:
            lines.append(f"- detection <= {limit} ms/MP on {key[0]} D {key[1]}: {v:.3f}, {verdict(v <= limit)}")
    for key in keys:
        m = ("M", key[1])
        if key[0] == "L" and m in rows and rows[key]["cut"] is not None and rows[m]["cut"] is not None:
            ratio = rows[key]["cut"] / rows[m]["cut"]
            lines.append(f"- L / M wall <= 4.4 at D {key[1]}: {ratio:.2f}, {verdict(ratio <= 4.4)}")
    for key in cli_keys:
        if key[0] != "S":
            ratio = rows[key]["cli"] / rows[key]["cut"]
            lines.append(f"- command line / prompted run <= 1.05 on {key[0]} D {key[1]}: {ratio:.2f}, "
                         f"{verdict(ratio <= 1.05)}")
    for key in cli_keys:
        if key[0] == "L":
            ratio = rows[key]["atlas"] / rows[key]["detect"]
            lines.append(f"- atlas alone / (read + detect) <= 1.1 on L D {key[1]}: {ratio:.2f}, "
                         f"{verdict(ratio <= 1.1)}")
    for key in png_keys:
        if key[0] != "S.png":
            ratio = rows[key]["cut"] / rows[key]["floor"]
            lines.append(f"- PNG cut / PNG floor <= 1.3 on {key[0]} D {key[1]}: {ratio:.2f}, {verdict(ratio <= 1.3)}")
    for key in png_keys:
        if rows[key]["opencv"] is not None:
            ratio = rows[key]["opencv"] / rows[key]["cut"]
            lines.append(f"- PNG cut ahead of OpenCV on {key[0]} D {key[1]}: OpenCV / cut {ratio:.2f}, "
                         f"{verdict(ratio > 1)}")
    for key in keys:
        r = rows[key]
        if r["cut"] is None:
            continue
        lines.append(f"- peak <= 2.2 x 4 B/pixel + 32 MiB on {key[0]} D {key[1]}: {r['peak']:.1f} of "
                     f"{r['bound']:.1f} MiB, {verdict(r['peak'] <= r['bound'])}")

    load_path = os.path.join(data, "load_peak.txt")
    if os.path.exists(load_path):
        loads = {}
        with open(load_path) as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 5:
                    loads.setdefault((parts[0], int(parts[1]), int(parts[2])), []).append(
                        dict(p.split("=", 1) for p in parts[3:]))
        lines += ["", "## Loading a sheet of one very wide row", "",
                  "| sheet | pixels | Bitmap MiB | load peak MiB | bound MiB (1.1 x Bitmap + 32) |", "|---|---|---|---|---|"]
        targets = []
        for (name, width, height), values in sorted(loads.items()):
            bitmap = median(values, "bitmap_bytes", 1 / 2**20)
            peak = median(values, "maxrss_kb", 1 / 1024)
            bound = 1.1 * bitmap + 32
            lines.append(f"| {name} | {width} x {height} | {bitmap:.1f} | {peak:.1f} | {bound:.1f} |")
            targets.append(f"- load peak <= 1.1 x Bitmap + 32 MiB on {name}: {peak:.1f} of {bound:.1f} MiB, "
                           f"{verdict(peak <= bound)}")
        lines += [""] + targets

    text = "\n".join(lines) + "\n"
    sys.stdout.write(text)
    if out_path:
        notes = ""
        if os.path.exists(out_path):
            with open(out_path) as f:
                old = f.read()
            if NOTES in old:
                notes = old[old.index(NOTES):]
        with open(out_path, "w") as f:
            f.write(text + ("\n" + notes if notes else ""))


if __name__ == "__main__":
    main()
