"""The browser draws what the native program draws: index.html?test renders whole runs at a
fixed rate without music, and every frame's canvas equals demo-capture --canvas --no-audio
with the same media/ byte for byte, in every scene, the stateful ones (sprites, swarm,
greetings) included.
Usage: test_exactness.py SITE_DIR RUN_DIR BUILD_DIR"""

import base64
import hashlib
import shutil
import tempfile
import unittest

import webtest

# At 60 fps: one frame in each of the ten scenes and the first black one, with the frames
# 480 (scene 1's first), 2880 (metaballs) and 5461 (swarm).
FRAMES_60 = [240, 480, 1200, 2400, 2880, 3600, 4800, 5461, 6000, 6900, 7500, 7680]


class ExactnessTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="web-test-exact-")
        self.site = webtest.Site(webtest.SITE_DIR)
        self.browser = webtest.Browser()

    def tearDown(self):
        self.browser.close()
        self.site.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def web_run(self, fps, frames):
        """The canvases of `frames` and the SHA-256 of every frame up to the last one."""
        self.browser.driver.get(f"{self.site.url}index.html?test&fps={fps}&frames={','.join(map(str, frames))}&digests")
        self.browser.wait_for("window.demoTestDone", 600, poll=1)
        self.assertIsNone(self.browser.driver.execute_script("return window.demoTestError"))
        canvases = {int(k): base64.b64decode(v)
                    for k, v in self.browser.driver.execute_script("return window.demoTestFrames").items()}
        digests = self.browser.driver.execute_script("return window.demoTestDigests")
        self.assertEqual(sorted(canvases), sorted(frames))
        self.assertEqual(len(digests), max(frames) + 1)
        self.assertEqual([e for e in self.browser.console() if e["level"] == "SEVERE"], [])
        return canvases, digests

    def compare(self, fps, frames):
        canvases, digests = self.web_run(fps, frames)
        # The capture writes every frame from 0 to the last asked for.
        pngs = webtest.native_canvases(["--fps", fps, "--to", str(self.last_time(fps, max(frames)))], self.folder)
        self.assertEqual(len(pngs), max(frames) + 1)
        native = webtest.rgba_of(pngs)
        for k in frames:
            self.assertEqual(len(canvases[k]), 160 * 120 * 4)
            if canvases[k] != native[k]:
                at = next(i for i in range(len(native[k])) if canvases[k][i] != native[k][i])
                self.fail(f"frame {k} at {fps} fps differs first at pixel ({at // 4 % 160}, {at // 640}), "
                          f"channel {at % 4}: browser {canvases[k][at]}, native {native[k][at]}")
        differing = [k for k, picture in enumerate(native) if hashlib.sha256(picture).hexdigest() != digests[k]]
        self.assertEqual(differing, [], f"{len(differing)} of {len(native)} frames at {fps} fps differ")

    @staticmethod
    def last_time(fps, frame):
        """A --to that ends the capture exactly at `frame` (k / fps, a little past it)."""
        num, _, den = fps.partition("/")
        return (frame + 0.5) * float(den or 1) / float(num)

    def test_whole_run_at_60_fps(self):
        self.compare("60", FRAMES_60)

    def test_whole_run_at_a_fractional_rate(self):
        # 29.97 fps: other frame times through every scene, other sprite and swarm steps.
        self.compare("30000/1001", [100, 1000, 1900, 2600, 3836])


if __name__ == "__main__":
    webtest.main()
