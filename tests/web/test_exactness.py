"""The browser draws what the native program draws: index.html?test renders whole runs at a
fixed rate without music, and the hash of every frame's canvas, per scene, equals what
vook-capture --digest --no-audio prints for the same frames and media/, in every scene, the
stateful ones (sprites, swarm, greetings) included; the canvases of a few frames are also
compared byte for byte with vook-capture --canvas.
Usage: test_exactness.py SITE_DIR RUN_DIR BUILD_DIR [ENGINE]"""

import base64
import os
import subprocess

import webtest

# At 60 fps: one frame in each of the ten scenes and the first black one, with the frames
# 480 (scene 1's first), 2880 (metaballs) and 5461 (swarm).
FRAMES_60 = [240, 480, 1200, 2400, 2880, 3600, 4800, 5461, 6000, 6900, 7500, 7680]
# The frames compared byte for byte; each costs a native run up to it.
COMPARED_60 = [480, 5461, 7680]


class ExactnessTest(webtest.BrowserCase):
    def setUp(self):
        super().setUp()
        self.folder = self.temporary("web-test-exact-")
        self.site = self.serve()

    def web_run(self, fps, frames):
        """The canvases of `frames` and the per-scene digests of every frame up to the last."""
        self.browser.get(f"{self.site.url}index.html?test&fps={fps}&frames={','.join(map(str, frames))}&digests")
        self.browser.wait_for("window.demoTestDone", 600, poll=1)
        self.assertIsNone(self.browser.run("return window.demoTestError"))
        canvases = {int(k): base64.b64decode(v)
                    for k, v in self.browser.run("return window.demoTestFrames").items()}
        digests = self.browser.run("return window.demoTestDigests")
        self.assertEqual(sorted(canvases), sorted(frames))
        self.assertEqual(self.browser.errors(), [])
        return canvases, digests

    def native_digests(self, fps, last):
        """vook-capture --digest's table for frames 0 to `last`, without music."""
        run = os.path.join(self.folder, "run")
        os.makedirs(run, exist_ok=True)
        if os.path.isdir(os.path.join(webtest.RUN_DIR, "media")) and not os.path.exists(os.path.join(run, "media")):
            os.symlink(os.path.join(webtest.RUN_DIR, "media"), os.path.join(run, "media"))
        out = subprocess.run([os.path.join(webtest.RUN_DIR, "vook-capture"), "--quiet", "--no-audio", "--digest",
                              "--fps", fps, "--to", str(self.last_time(fps, last))],
                             cwd=run, check=True, stdout=subprocess.PIPE, text=True).stdout
        lines = out.splitlines()
        last = next(i for i, line in enumerate(lines) if line.startswith("all "))
        return "".join(line + "\n" for line in lines[:last + 1])

    def compare_canvas(self, fps, k, canvas):
        folder = os.path.join(self.folder, f"frame{k}")
        pngs = webtest.native_canvases(["--fps", fps, "--from", str(self.last_time(fps, k - 1)),
                                        "--to", str(self.last_time(fps, k))], folder)
        self.assertEqual(len(pngs), 1)
        native = webtest.rgba_of(pngs)[0]
        self.assertEqual(len(canvas), 160 * 120 * 4)
        if canvas != native:
            at = next(i for i in range(len(native)) if canvas[i] != native[i])
            self.fail(f"frame {k} at {fps} fps differs first at pixel ({at // 4 % 160}, {at // 640}), "
                      f"channel {at % 4}: browser {canvas[at]}, native {native[at]}")

    def compare(self, fps, frames, compared):
        canvases, digests = self.web_run(fps, frames)
        self.assertEqual(digests, self.native_digests(fps, max(frames)),
                         f"the frames at {fps} fps differ in the scenes whose digests differ")
        for k in compared:
            self.compare_canvas(fps, k, canvases[k])

    @staticmethod
    def last_time(fps, frame):
        """A time just past frame k's (k / fps): as --to it ends a capture at k, as --from it
        starts one at k + 1."""
        num, _, den = fps.partition("/")
        return (frame + 0.5) * float(den or 1) / float(num)

    def test_whole_run_at_60_fps(self):
        self.compare("60", FRAMES_60, COMPARED_60)

    def test_whole_run_at_a_fractional_rate(self):
        # 29.97 fps: other frame times through every scene, other sprite and swarm steps.
        self.compare("30000/1001", [100, 1000, 1900, 2600, 3836], [1900])


if __name__ == "__main__":
    webtest.main()
