#!/usr/bin/python3
"""Two builds of the web site compared in one headless Chromium page, frame by frame: the
page (pair.html) draws every frame of the timeline with both builds in alternating order,
times each draw and compares the two canvases byte for byte after each frame; the whole
timeline runs several times and each frame keeps its least time per build. Prints per scene
the mean and worst frame of each build (microseconds), the first frame against the mean, the
ratio of the two builds, and, with a native run directory, the native per-frame minimum and
each build's ratio to it. Exits 1 when the canvases differed.

Usage: tools/webpair/pair.py [--runs N] [--fps F] [--native-runs N] [--core C]
                             SITE_A SITE_B [NATIVE_RUN_DIR]
SITE_A and SITE_B are built sites (build-web/site of two trees); the pictures and the music
come from SITE_A. NATIVE_RUN_DIR holds demo-frame-times (a native tree's build/run); it also
names each frame's scene. Run the whole script under taskset to keep the browser on one core."""

import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "web"))
import webtest  # noqa: E402  (the suite's local server and headless Chromium)

SCENES = ["landscape", "plasma, tunnel", "hearts", "stars", "metaballs", "tunnel", "flames", "swarm",
          "shaken image", "sprites twice"]


def native_frames(run_dir, fps, runs, core):
    """Per frame: (scene, least cost in microseconds) over `runs` runs of demo-frame-times."""
    best = None
    for _ in range(runs):
        command = ["./demo-frame-times", str(fps)]
        if core is not None:
            command = ["taskset", "-c", str(core)] + command
        out = subprocess.run(command, cwd=run_dir, check=True, capture_output=True, text=True).stdout
        frames = [(int(s), float(us)) for _, s, us in (line.split() for line in out.splitlines())]
        best = frames if best is None else [(s, min(c, b)) for (s, c), (_, b) in zip(frames, best)]
    return best


def per_scene(scenes, costs):
    rows = {}
    for scene, cost in zip(scenes, costs):
        if scene >= 0:
            rows.setdefault(scene, []).append(cost)
    return {s: dict(mean=sum(v) / len(v), worst=max(v), first=v[0]) for s, v in rows.items()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--fps", type=int, default=60)
    parser.add_argument("--native-runs", type=int, default=3)
    parser.add_argument("--core", type=int, default=None, help="core for the native runs")
    parser.add_argument("site_a")
    parser.add_argument("site_b")
    parser.add_argument("native", nargs="?")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as root:
        os.symlink(os.path.abspath(args.site_a), os.path.join(root, "a"))
        os.symlink(os.path.abspath(args.site_b), os.path.join(root, "b"))
        for name in ("pair.html", "pair.js"):
            os.symlink(os.path.join(HERE, name), os.path.join(root, name))
        site = webtest.Site(root)
        browser = webtest.Browser("chromium")
        try:
            browser.driver.get(f"{site.url}pair.html?runs={args.runs}&fps={args.fps}")
            result = browser.wait_for("window.pairResult", 3600, poll=2)
        finally:
            browser.close()
            site.close()
    if "error" in result:
        sys.exit(f"the page failed: {result['error']}")

    a, b = result["a"], result["b"]
    native = native_frames(args.native, args.fps, args.native_runs, args.core) if args.native else None
    scenes = [s for s, _ in native] if native else [0] * len(a)
    ta, tb = per_scene(scenes, a), per_scene(scenes, b)
    tn = per_scene(scenes, [c for _, c in native]) if native else None
    print(result["userAgent"])
    print(f"{len(a)} frames at {args.fps} fps, least of {args.runs} runs per frame; canvases "
          + ("identical in every frame" if result["firstDifference"] < 0
             else f"first differ at frame {result['firstDifference']}"))
    head = "| scene |" + (" native mean / worst |" if tn else "") + " A mean / worst | B mean / worst | B first / mean | A / B |"
    if tn:
        head += " A / native | B / native |"
    print(head)
    for scene in sorted(ta) if native else []:  # without the native run, only the whole timeline
        ra, rb = ta[scene], tb[scene]
        line = f"| {scene} {SCENES[scene]} |"
        if tn:
            line += f" {tn[scene]['mean']:.1f} / {tn[scene]['worst']:.1f} |"
        line += (f" {ra['mean']:.1f} / {ra['worst']:.1f} | {rb['mean']:.1f} / {rb['worst']:.1f} |"
                 f" {rb['first'] / rb['mean']:.1f} | {ra['mean'] / rb['mean']:.2f} |")
        if tn:
            line += f" {ra['mean'] / tn[scene]['mean']:.2f} | {rb['mean'] / tn[scene]['mean']:.2f} |"
        print(line)
    drawn = [k for k, s in enumerate(scenes) if s >= 0]
    mean = lambda costs: sum(costs[k] for k in drawn) / len(drawn)
    line = "| all |" + (f" {mean([c for _, c in native]):.1f} |" if tn else "")
    line += f" {mean(a):.1f} | {mean(b):.1f} | | {mean(a) / mean(b):.2f} |"
    if tn:
        n = mean([c for _, c in native])
        line += f" {mean(a) / n:.2f} | {mean(b) / n:.2f} |"
    print(line)
    sys.exit(1 if result["firstDifference"] >= 0 else 0)


if __name__ == "__main__":
    main()
