"""The page as a listener hears it, in every engine (at once where there are cores enough
for three browsers, else in two rounds): each browser plays to a
PulseAudio server of its own (a null sink, idle until then, as a desktop's), whose monitor is
recorded from before the start; the demo plays from a key press for 40 s of demo time. The
recording is set against the decoded music (tools/listen/align.py: the browsers decode and mix
the music themselves, so the match is by cross-correlation, to a frame or two) and against the
page's own clock: every frame the page draws is logged with its demo time and the moment it
was drawn, on the browser's clock, which is tied to the recording's by the quickest of many
round trips. It must hold, per engine: the music heard without a break or a stretch of silence
from its start to the end of the run, and the music heard at each moment minus the demo time
drawn then (the median of each half second's frames) within 20 ms of its median from 5 s
(once the browser's output latency has settled) to 40 s.
Usage: test_listening.py SITE_DIR RUN_DIR BUILD_DIR [ENGINE]"""

import os
import signal
import subprocess
import sys
import threading
import time
import unittest

import numpy as np

import webtest

sys.path.insert(0, os.path.join(webtest.HERE, "..", "..", "tools", "listen"))
import align  # noqa: E402
import timing  # noqa: E402

RATE = align.RATE
SECONDS = 40.0     # demo time played
FIRST = 5.0        # the offset is judged from here (the music has started and settled) ...
WINDOW_MS = 20.0   # ... and must stay this close to its median
BREAK_MS = 100.0   # a longer stretch inside the music that matches nothing is a break

STEP = 0.5         # demo seconds per judged stretch: the median of its frames' offsets

# Every frame the page draws: the moment it began on the browser's clock (the animation
# frame's time stamp, where the page reads its clock) and the demo time it drew.
FRAME_LOG = """
  window.testFrames = [];
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((stamp) => {
    callback(stamp);
    window.testFrames.push([stamp, window.demoTime]);
  });"""


class Listener:
    """One engine's run: its browser with a sound server, the recorder, the page's frames."""

    def __init__(self, engine, work):
        self.engine, self.work = engine, work
        self.recording = os.path.join(work, f"{engine}.raw")
        self.times = os.path.join(work, f"{engine}.times")
        self.error = None
        self.report = []

    def run(self):
        try:
            self.play()
        except Exception as error:  # reported by the test, with the engine's name
            self.error = f"{type(error).__name__}: {error}"

    def play(self):
        browser = webtest.Browser(self.engine, with_sound=True)
        recorder = None
        site = webtest.Site(webtest.SITE_DIR)
        try:
            # A small picture: three engines drawing with software GL share two cores
            # (2x; 3x in WebKit, whose window is never narrower than 447 pixels).
            browser.viewport(*((480, 360) if self.engine == "webkit" else (320, 240)))
            browser.get(site.url + "index.html?hooks")
            browser.wait_for(webtest.MUSIC_READY, 120)
            recorder = subprocess.Popen([sys.executable, os.path.join(webtest.HERE, "..", "..", "tools", "listen",
                                                                      "record.py"), "web.monitor", self.recording,
                                         self.times], env=browser.env)
            deadline = time.monotonic() + 30
            while not (os.path.exists(self.times) and os.path.getsize(self.times) > 0):
                if time.monotonic() > deadline:
                    raise AssertionError("the recorder got nothing from the sound server")
                time.sleep(0.05)
            browser.run(FRAME_LOG)
            self.clock_ns = self.browser_clock(browser)
            browser.keys("Space")
            browser.wait_for("window.demoTime > 0", 30)
            while browser.run("return window.demoTime") < SECONDS + 0.5:
                time.sleep(0.5)
            self.frames = np.array(browser.run("return window.testFrames.filter((f) => f[1] > 0)"), np.float64)
            self.state = browser.run("return [window.demoAudioState(), document.getElementById('note').textContent]")
            self.errors = browser.errors()
        finally:
            if recorder:
                recorder.send_signal(signal.SIGTERM)
                recorder.wait(timeout=30)
            browser.close()
            site.close()

    @staticmethod
    def browser_clock(browser, rounds=25):
        """CLOCK_MONOTONIC nanoseconds at the browser's performance.now() 0, from the round
        trip that took least time."""
        best = None
        for _ in range(rounds):
            before = time.monotonic_ns()
            now = browser.run("return performance.now()")
            after = time.monotonic_ns()
            if best is None or after - before < best[0]:
                best = (after - before, (before + after) / 2 - now * 1e6)
        return best[1]

    def analyse(self, music):
        """The failures found (empty when every check holds); the figures go to `report`."""
        rec = np.fromfile(self.recording, dtype="<i2").reshape(-1, 2)
        clock = timing.RecordingClock(np.loadtxt(self.times, dtype=np.int64, ndmin=2))
        # Each browser decodes the MP3 itself: close to the native decoder, not bit-exact.
        segments = align.align_approximate(rec, music)
        failures = []
        if self.state != ["running", ""]:
            failures.append(f"the audio is {self.state[0]}, the page says {self.state[1]!r}")
        if self.errors:
            failures.append(f"console errors: {self.errors}")
        if not segments:
            return failures + ["no music in the recording"]

        # The music heard at recording frame i, in seconds, or None where nothing matched.
        recs = np.array([s.rec for s in segments])

        def heard(i):
            k = int(np.searchsorted(recs, i, "right")) - 1
            if k < 0 or i >= segments[k].rec_end:
                return None
            return (segments[k].ref + i - segments[k].rec) / RATE

        # Each drawn frame from FIRST on: the music heard when it was drawn minus its demo time.
        offsets, missing = [], 0
        for now_ms, t in self.frames:
            if not FIRST <= t <= SECONDS:
                continue
            music_s = heard(clock.index(self.clock_ns + now_ms * 1e6))
            if music_s is None:
                missing += 1
            else:
                offsets.append((t, (music_s - t) * 1000.0))
        # Breaks: stretches between the first sound of the music and the end of the run where
        # the recording follows the music nowhere (silence, a jump, anything else).
        end = clock.index(self.clock_ns + self.frames[-1][0] * 1e6)
        breaks = [(a.rec_end, b.rec) for a, b in zip(segments, segments[1:])
                  if b.rec < end and (b.rec - a.rec_end) * 1000.0 / RATE > BREAK_MS]
        jumps = [(b.rec, (b.ref - b.rec) - (a.ref - a.rec)) for a, b in zip(segments, segments[1:])
                 if b.rec < end and abs((b.ref - b.rec) - (a.ref - a.rec)) > RATE // 1000]

        drawn = len(self.frames) / max(1e-9, (self.frames[-1][0] - self.frames[0][0]) / 1000.0)
        self.report.append(f"{self.engine}: recorded {len(rec) / RATE:.1f} s, {len(segments)} segment(s) of music, "
                           f"{drawn:.0f} frames a second drawn")
        if offsets:
            values = np.array([o for _, o in offsets])
            # Judged per half second of demo time: a single frame drawn late by a busy
            # machine moves its own offset, not the music's.
            stretches = {}
            for t, offset in offsets:
                stretches.setdefault(int(t / STEP), []).append(offset)
            steps = [(k * STEP, float(np.median(v))) for k, v in sorted(stretches.items())]
            median = float(np.median([o for _, o in steps]))
            self.report.append(f"{self.engine}: music heard minus demo time drawn, {offsets[0][0]:.1f}-"
                               f"{offsets[-1][0]:.1f} s: median {median:+.1f} ms; per {STEP:g} s from "
                               f"{min(o for _, o in steps):+.1f} to {max(o for _, o in steps):+.1f} ms; per frame "
                               f"({len(values)}) 5-95 % {np.percentile(values, 5):+.1f} to "
                               f"{np.percentile(values, 95):+.1f} ms, extremes {values.min():+.1f} and "
                               f"{values.max():+.1f} ms")
            worst = max(steps, key=lambda o: abs(o[1] - median))
            if abs(worst[1] - median) > WINDOW_MS:
                failures.append(f"the offset at demo time {worst[0]:.1f} s is {worst[1]:+.1f} ms, "
                                f"{worst[1] - median:+.1f} ms from its median {median:+.1f} ms")
            if offsets[-1][0] < SECONDS - 1:
                failures.append(f"the offset is known only up to {offsets[-1][0]:.1f} s")
        for begin, stop in breaks:
            failures.append(f"no music for {(stop - begin) * 1000.0 / RATE:.0f} ms from "
                            f"{(clock.time_ns(begin) - self.clock_ns) / 1e9:.2f} s on the browser's clock")
        for at, frames in jumps:
            self.report.append(f"{self.engine}: the music moves by {frames * 1000.0 / RATE:+.1f} ms at recording "
                               f"{at / RATE:.2f} s")
        if missing > 0.02 * len(self.frames):
            failures.append(f"{missing} of {len(self.frames)} frames were drawn while no music was heard")
        return failures


class ListeningTest(unittest.TestCase):
    def test_music_whole_and_in_step_with_the_picture_in_every_engine(self):
        engines = [webtest.ENGINE] if len(sys.argv) == 5 else list(webtest.ENGINES)
        work = webtest.tempfile.mkdtemp(prefix="web-test-listen-")
        music = os.path.join(work, "music.pcm")
        with open(music, "wb") as out:
            subprocess.run([os.path.join(webtest.BUILD_DIR, "tools", "listen", "music_pcm"),
                            os.path.join(webtest.SITE_DIR, "demo.mp3")], stdout=out, check=True)
        reference = np.fromfile(music, dtype="<i2").reshape(-1, 2)
        # The engines play side by side, each to its own server. Three browsers drawing with
        # software GL need more than two cores (on two, headless Chromium drew 35 frames a
        # second beside the others, and its picture fell 150 ms behind the music): there
        # Chromium and Firefox play together, then WebKit.
        listeners = {engine: Listener(engine, work) for engine in engines}
        if len(os.sched_getaffinity(0)) >= 4:
            rounds = [engines]
        else:
            rounds = [[e for e in engines if e != "webkit"], [e for e in engines if e == "webkit"]]
        for round_ in rounds:
            threads = [threading.Thread(target=listeners[engine].run) for engine in round_]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
        listeners = list(listeners.values())
        failed = False
        for listener in listeners:
            with self.subTest(engine=listener.engine):
                self.assertIsNone(listener.error)
                failures = listener.analyse(reference)
                print("\n" + "\n".join(listener.report), flush=True)
                failed = failed or bool(failures)
                self.assertEqual(failures, [])
        if failed:
            print(f"recordings kept in {work}")
        else:
            webtest.shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    webtest.main()
