#!/usr/bin/python3
"""Compares two builds frame by frame: runs each build's demo-frame-times in turn, pinned to one
core, several times, keeps every frame's minimum cost per build and prints, per scene, the mean
and worst frame of both and their ratio, the worst frame after the scene's first second
against the scene's mean, and the whole timeline.

Usage: bench/compare_frames.py [--runs N] [--core C] [--fps F] RUN_DIR_A [RUN_DIR_B]
Each RUN_DIR holds demo-frame-times, media/ and demo.mp3 (a tree's build/run/)."""

import argparse
import os
import subprocess

SCENES = ["landscape", "plasma, tunnel", "hearts", "stars", "metaballs", "tunnel", "flames", "swarm",
          "shaken image", "sprites twice"]


def run_once(run_dir, core, fps):
    out = subprocess.run(["taskset", "-c", str(core), "./demo-frame-times", str(fps)], cwd=run_dir,
                         check=True, capture_output=True, text=True).stdout
    frames = []
    for line in out.splitlines():
        k, scene, us = line.split()
        frames.append((int(scene), float(us)))
    return frames


def minimum(runs):
    scenes = [s for s, _ in runs[0]]
    return scenes, [min(r[k][1] for r in runs) for k in range(len(scenes))]


def summary(scenes, costs, fps):
    rows = {}
    for k, (scene, cost) in enumerate(zip(scenes, costs)):
        if scene < 0:
            continue
        rows.setdefault(scene, []).append((k, cost))
    table = {}
    for scene, frames in rows.items():
        values = [c for _, c in frames]
        mean = sum(values) / len(values)
        first = frames[0][0]
        later = [c for k, c in frames if k - first >= fps]
        table[scene] = dict(mean=mean, worst=max(values), first=values[0],
                            late_worst=max(later) if later else 0.0, share=sum(values))
    return table


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--core", type=int, default=3)
    parser.add_argument("--fps", type=int, default=60)
    parser.add_argument("dirs", nargs="+")
    args = parser.parse_args()
    dirs = [os.path.abspath(d) for d in args.dirs]
    runs = {d: [] for d in dirs}
    for _ in range(args.runs):
        for d in dirs:
            runs[d].append(run_once(d, args.core, args.fps))
    tables = []
    totals = []
    for d in dirs:
        scenes, costs = minimum(runs[d])
        tables.append(summary(scenes, costs, args.fps))
        drawn = [c for s, c in zip(scenes, costs) if s >= 0]
        totals.append(sum(drawn) / len(drawn))
    total_share = [sum(r["share"] for r in t.values()) for t in tables]
    header = "| scene |" + "|".join(f" {os.path.basename(os.path.dirname(d)) or d} mean / worst (us) | first / worst after 1 s vs mean | share " for d in dirs)
    if len(dirs) == 2:
        header += "| speed-up |"
    print(header)
    for scene in sorted(tables[0]):
        cells = []
        for t, share in zip(tables, total_share):
            r = t[scene]
            cells.append(f" {r['mean']:.1f} / {r['worst']:.1f} | {r['first'] / r['mean']:.1f} / {r['late_worst'] / r['mean']:.1f} "
                         f"| {100 * r['share'] / share:.0f} % ")
        line = f"| {scene} {SCENES[scene]} |" + "|".join(cells)
        if len(dirs) == 2:
            line += f"| {tables[0][scene]['mean'] / tables[1][scene]['mean']:.2f} |"
        print(line)
    line = "| all |" + "|".join(f" {m:.1f} | | " for m in totals)
    if len(dirs) == 2:
        line += f"| {totals[0] / totals[1]:.2f} |"
    print(line)
    for t, m, d in zip(tables, totals, dirs):
        print(f"{d}: scenes above 2x the mean frame: "
              + (", ".join(f"scene {s} ({SCENES[s]}) at {r['mean'] / m:.1f}x" for s, r in sorted(t.items())
                           if r["mean"] > 2 * m) or "none"))


if __name__ == "__main__":
    main()
