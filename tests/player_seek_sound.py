"""The music after the player's keys, as a listener hears it: a private PulseAudio server with a
null sink records what the player plays (tools/listen/), while Right, Left, Up and a pause are
pressed through XTEST; the recording is set against the decoded music sample by sample and
against the frame log. After every seek and after the pause, once the sound already handed to
the device has been heard, the music must be the one the picture shows: its offset from the demo
time on screen within 20 ms of what it was before the first key (the listening test's measure)
for 95 % of the frames, and its median within 10 ms of it.
Run on an X server (DISPLAY).
Usage: player_seek_sound.py RUN_DIR SOURCE_DIR BUILD_DIR"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

SOURCE_DIR = os.path.abspath(sys.argv[2])
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools", "listen"))
import align    # noqa: E402
import listen   # noqa: E402
import timing   # noqa: E402

RATE = 44100
WINDOW_MS = 20.0
SHARE = 0.95    # of the frames after a key within WINDOW_MS of the offset before it
# After a key, the sound the device already held plays out before the new music is heard.
SETTLE_S = 0.6


def fail(text):
    print(f"FAIL: {text}", flush=True)
    return 1


def frame_log(path):
    """(kind, first, t, ns) per line of the player's frame log."""
    rows = []
    with open(path) as log:
        for line in log:
            kind, first, second, ns = line.split()
            rows.append((kind, first, float(second) if second != "-" else None, int(ns)))
    return rows


def main():
    run_dir, _, build_dir = (os.path.abspath(a) for a in sys.argv[1:4])
    if not os.path.exists(os.path.join(run_dir, "demo.mp3")):
        print("skipped: no demo.mp3")
        return 0
    work = tempfile.mkdtemp(prefix="seek-sound-")
    # A private PulseAudio, as the listening runs have; the music is read from the run folder.
    args = listen.parse_options([run_dir, os.devnull, "--window", "--seconds", "0"])
    run = listen.Run(args, work)
    frames = os.path.join(work, "frames")
    status = 1
    try:
        if not run.start_server():
            return fail("the sound server did not start")
        if not run.start_recorder():
            return fail("the recorder did not start")
        run.env["DEMO_FRAME_LOG"] = frames
        player = run.start([os.path.join(run_dir, "vook-demo"), "--window"], cwd=run_dir,
                           stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "err"), "w"))

        def shown():
            try:
                rows = frame_log(frames)
            except (OSError, ValueError):
                return -1.0
            # Only frames after the last seek or resume count: the ones before it are older.
            t_shown = -1.0
            for kind, _, t, _ in rows:
                if kind == "frame":
                    t_shown = t
                elif kind in ("seek", "resume"):
                    t_shown = -1.0
            return t_shown

        def wait_until(t, limit=30.0):
            deadline = time.monotonic() + limit
            while shown() < t:
                if player.poll() is not None or time.monotonic() > deadline:
                    return False
                time.sleep(0.02)
            return True

        def key(name):
            subprocess.run(["xdotool", "key", name], check=True)

        subprocess.run(["xdotool", "search", "--sync", "--name", "vOOk", "windowfocus", "--sync"], check=True,
                       timeout=30, stdout=subprocess.DEVNULL)
        def last_moved():
            # The demo time of the last seek or resume in the log (written at once), or None.
            try:
                moves = [t for kind, _, t, _ in frame_log(frames) if kind in ("seek", "resume")]
            except (OSError, ValueError):
                return None
            return moves[-1] if moves else None

        # Each key once the picture has run 2.5 s past the last one; Space holds for a second.
        if not wait_until(4.0):
            return fail("the demo did not reach 4 s")
        for name in ["Right", "Left", "Up", "space", "p", "Escape"]:
            count = len([r for r in frame_log(frames) if r[0] in ("seek", "resume", "pause")])
            key(name)
            if name == "Escape":
                break
            deadline = time.monotonic() + 10
            while len([r for r in frame_log(frames) if r[0] in ("seek", "resume", "pause")]) == count:
                if time.monotonic() > deadline:
                    return fail(f"{name} left no line in the frame log")
                time.sleep(0.02)
            if name == "space":
                time.sleep(1.0)
            elif not wait_until(last_moved() + 2.5):
                return fail(f"the demo did not go on after {name}")
        deadline = time.monotonic() + 15
        while player.poll() is None and time.monotonic() < deadline:
            time.sleep(0.1)
        if player.returncode != 0:
            return fail(f"the player ended with status {player.returncode}")
        time.sleep(0.5)
        status = 0
    finally:
        run.stop_all()
    if status != 0:
        print(f"the files are in {work}")
        return status

    reference = os.path.join(work, "music.pcm")
    with open(reference, "wb") as pcm:
        subprocess.run([os.path.join(build_dir, "tools", "listen", "music_pcm"), os.path.join(run_dir, "demo.mp3")],
                       stdout=pcm, check=True)
    ref = np.fromfile(reference, dtype="<i2").reshape(-1, 2)
    rec = np.fromfile(run.recording, dtype="<i2").reshape(-1, 2)
    segments = align.align_exact(rec, ref)
    if not segments:
        return fail(f"the recording does not follow the music anywhere; the files are in {work}")
    clock = timing.RecordingClock(np.loadtxt(run.times, dtype=np.int64, ndmin=2))
    recs = [s.rec for s in segments]

    def music_ms(ns):
        index = clock.index(ns)
        k = np.searchsorted(recs, index, "right") - 1
        if k < 0 or index >= segments[k].rec_end:
            return None
        s = segments[k]
        return (s.ref + index - s.rec) * 1000.0 / RATE

    rows = frame_log(frames)
    # Stretches of play: from the start, and from each seek or resume to the next key.
    stretches, current, label = [], [], "start"
    for kind, _, t, ns in rows:
        if kind in ("seek", "pause", "resume"):
            stretches.append((label, current))
            current, label = [], f"{kind} to {t:.3f} s" if kind != "pause" else "pause"
        elif kind == "frame":
            current.append((t, ns))
    stretches.append((label, current))

    def offsets(frames_of):
        if not frames_of:
            return np.zeros(0)
        first = frames_of[0][1]
        values = []
        for t, ns in frames_of:
            if ns - first < SETTLE_S * 1e9:
                continue
            heard = music_ms(ns)
            if heard is not None:
                values.append(t * 1000.0 - heard)
        return np.array(values)

    base = offsets(stretches[0][1])
    if len(base) < 30:
        return fail(f"only {len(base)} frames with music before the first key; the files are in {work}")
    typical = float(np.median(base))
    print(f"before the keys: offset (demo time on screen minus music heard) {typical:+.1f} ms over {len(base)} frames")
    bad = 0
    for label, part in stretches[1:]:
        values = offsets(part)
        if label == "pause":
            continue
        length = (part[-1][1] - part[0][1]) / 1e9 if part else 0.0
        if len(values) == 0:
            print(f"after {label}: no music heard in {length:.2f} s of frames")
            bad += length > SETTLE_S + 0.2
            continue
        off = np.abs(values - typical)
        within = float(np.mean(off <= WINDOW_MS))
        shift = abs(float(np.median(values)) - typical)
        print(f"after {label}: offset median {np.median(values):+.1f} ms over {len(values)} frames, "
              f"{100.0 * within:.1f} % within {WINDOW_MS:g} ms of before, at most {off.max():.1f} ms")
        # As the listening test does, a frame the machine held back (drawn late, so its time on
        # screen is late) may stray; the music itself must not.
        if within < SHARE or shift > WINDOW_MS / 2:
            bad += 1
    if bad:
        print(f"the files are in {work}")
        return fail(f"{bad} stretches of music out of step with the picture by more than {WINDOW_MS:g} ms")
    shutil.rmtree(work, ignore_errors=True)
    print("ok: after every seek and the pause the music is in step with the picture")
    return 0


if __name__ == "__main__":
    sys.exit(main())
