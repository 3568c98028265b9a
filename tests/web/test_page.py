"""The page in a real browser: it loads without console errors, shows the start screen,
starts on a key press, animates, plays the music with its spectrum, goes full screen, ends
in black with "play again", and shows the canvas letterboxed in crisp blocks of the viewer's
colours: every screen pixel inside the picture is its canvas pixel's colour.
Usage: test_page.py SITE_DIR RUN_DIR BUILD_DIR [ENGINE]"""

import base64
import os
import subprocess
import time

import webtest
from webtest import SPECTRUM_MAX

BIN3_HZ = 3 * 44100 / 1024  # centre of spectrum bin 3
CANVAS = ("const p = window.demoProgram(); const at = p._webScreenPixels();"
          "return btoa(String.fromCharCode.apply(null, p.HEAPU8.subarray(at, at + 76800)));")


class PageTest(webtest.BrowserCase):
    def canvas_bytes(self):
        return base64.b64decode(self.browser.run(CANVAS))

    def test_starts_on_a_key_and_animates_without_console_errors(self):
        self.open(wait=webtest.MUSIC_READY)
        self.assertIn("click or press a key to start", self.text("start"))
        self.assertFalse(self.visible("loading"))
        # Everything has arrived and the page draws frames: still nothing runs before a key.
        self.browser.after_frames()
        self.assertIsNone(self.browser.run("return window.demoTime"), "ran before the key")

        self.browser.keys("Space")
        self.browser.wait_for("window.demoTime > 1", 30)
        self.assertFalse(self.visible("start"))
        pictures = []
        for _ in range(5):
            pictures.append(self.canvas_bytes())
            self.browser.wait_for(f"window.demoTime > {self.browser.run('return window.demoTime')}", 5)
        self.assertEqual(len(set(pictures)), len(pictures), "the picture did not change from frame to frame")
        # The music plays: the audio clock runs (a loaded machine may take Firefox a second
        # more to open its stream; the music then starts where the clock is) and the
        # spectrum is not silent.
        self.browser.wait_for("window.demoAudioState() === 'running'", 5)
        self.assertGreater(self.browser.wait_for(SPECTRUM_MAX, 10), 0.0)
        self.assertEqual(self.text("note"), "")
        self.assertEqual(self.browser.errors(), [])

    def test_full_screen_on_f_and_double_click(self):
        self.open()
        self.browser.keys("f")
        self.browser.wait_for("document.fullscreenElement !== null && window.demoTime > 0", 10)
        self.browser.keys("f")
        self.browser.wait_for("document.fullscreenElement === null", 10)
        self.browser.click("#screen", count=2)
        self.browser.wait_for("document.fullscreenElement !== null", 10)
        self.browser.settled("#fullscreen")
        self.browser.click("#fullscreen")
        self.browser.wait_for("document.fullscreenElement === null", 10)
        # The music plays whichever way full screen came first.
        self.browser.wait_for("window.demoAudioState() === 'running'", 5)
        self.assertEqual(self.text("note"), "")
        self.assertEqual(self.browser.errors(), [])

    def test_ends_in_black_and_plays_again(self):
        self.open("&start=126")
        self.browser.click("body")
        self.browser.wait_for("!document.getElementById('again').classList.contains('hidden')", 30)
        self.assertGreaterEqual(self.browser.run("return window.demoTime"), 128)
        self.assertEqual(set(self.canvas_bytes()), {0}, "the screen canvas after 128 s is not empty")

        self.browser.click("#again button")
        self.browser.wait_for("window.demoTime > 0.5 && window.demoTime < 100", 30)
        self.assertFalse(self.visible("again"))
        first = self.canvas_bytes()
        self.browser.wait_for(f"window.demoTime > {self.browser.run('return window.demoTime')}", 5)
        self.assertNotEqual(first, self.canvas_bytes())
        self.assertEqual(self.browser.errors(), [])

    def test_music_follows_the_clock_after_the_audio_stalls(self):
        self.open()
        self.browser.keys("Space")
        self.browser.wait_for("window.demoTime > 2 && window.demoMusicLag() !== null", 30)
        self.assertLess(abs(self.browser.run("return window.demoMusicLag()")), 60, "in step from the start")
        # The audio stops for a second (as when the browser suspends it) while the clock goes on.
        self.browser.run("window.demoAudioContext().suspend()")
        self.browser.wait_for("window.demoMusicLag() > 500", 10)
        self.browser.run("window.demoAudioContext().resume()")
        # Back in step soon after: the music starts again where the clock is.
        self.browser.wait_for("window.demoAudioContext().state === 'running' && "
                              "Math.abs(window.demoMusicLag()) < 60", 10)
        self.assertEqual(self.browser.errors(), [])

    def test_without_music_runs_silently_and_says_so(self):
        folder = webtest.site_copy(remove={"demo.mp3"})
        self.folders.append(folder)
        self.open(folder=folder)
        self.assertIn("No music", self.text("note"))
        self.browser.keys("x")
        self.browser.wait_for("window.demoTime > 1", 30)
        self.assertEqual(self.browser.run("return Array.from({length: 32}, (_, k) => window.demoSpectrum(k))"),
                         [0] * 32)
        self.assertEqual(self.browser.errors(allowed=["demo.mp3"]), [])

    def test_spectrum_of_a_tone_matches_the_native_one(self):
        folder = self.temporary("web-test-tone-")
        tone = os.path.join(folder, "tone.mp3")
        check = os.path.join(webtest.BUILD_DIR, "tests", "capture_check")
        pcm = subprocess.run([check, "tone", str(BIN3_HZ), "20", "44100"], check=True, stdout=subprocess.PIPE).stdout
        subprocess.run(["lame", "-r", "-s", "44.1", "--bitwidth", "16", "-m", "m", "-b", "192", "--silent", "-", tone],
                       input=pcm, check=True, stderr=subprocess.DEVNULL)
        probe = os.path.join(webtest.BUILD_DIR, "tests", "spectrum_probe")
        native = float(subprocess.run([probe, tone, str(5 * 44100), "3"], check=True,
                                      stdout=subprocess.PIPE, text=True).stdout)
        self.assertGreater(native, 0.4)

        site = webtest.site_copy(replace={"demo.mp3": tone})
        self.folders.append(site)
        self.open(folder=site, wait=webtest.MUSIC_READY)
        self.browser.keys("Enter")
        self.browser.wait_for("window.demoTime > 2", 30)
        for _ in range(10):
            value = self.browser.run("return window.demoSpectrum(3)")
            self.assertAlmostEqual(value, native, delta=0.02 * native)
            time.sleep(0.1)
        self.assertEqual(self.browser.errors(), [])

    def test_screen_is_letterboxed_in_crisp_blocks(self):
        # Frame 1200 (tunnel and hearts) has pixels of some 160 different alphas.
        for width, height in ((1400, 1000), (800, 700), (2000, 1300)):
            with self.subTest(viewport=(width, height)):
                self.browser.viewport(width, height)
                site = self.serve()
                self.browser.get(site.url + "index.html?test&fps=60&frames=1200")
                self.browser.wait_for("window.demoTestDone", 120)
                self.assertIsNone(self.browser.run("return window.demoTestError"))
                canvas = base64.b64decode(self.browser.run("return window.demoTestFrames[1200]"))
                self.check_screenshot(canvas)
        self.assertEqual(self.browser.errors(), [])

    def check_screenshot(self, canvas):
        """The screenshot shows canvas pixel (i, j) as a block of round(C x A / 255) at the
        largest whole multiple of 160x120 that fits the viewport, centred, black around it."""
        view_w, view_h, ratio = self.browser.run("return [innerWidth, innerHeight, devicePixelRatio]")
        self.assertEqual(ratio, 1)
        scale = min(view_w // 160, view_h // 120)
        self.assertGreaterEqual(scale, 4, "the window is too small for this check")
        left, top = (view_w - 160 * scale) // 2, (view_h - 120 * scale) // 2
        # The picture refitted to this viewport and drawn since: a browser may show the last
        # picture stretched over the new place until then.
        self.browser.wait_for("(() => { const c = document.getElementById('screen'), r = c.getBoundingClientRect();"
                              f" return r.width === {160 * scale} && r.height === {120 * scale} &&"
                              f" c.width === {160 * scale} && c.height === {120 * scale}; }})()", 10)
        self.browser.after_frames()
        shot, shot_w, shot_h = self.browser.screenshot(os.path.join(self.temporary("web-test-shot-"), "shot.png"))
        self.assertEqual((shot_w, shot_h), (view_w, view_h))
        mismatch = webtest.screenshot_mismatch(shot, shot_w, shot_h, canvas, (left, top, 160 * scale, 120 * scale))
        self.assertIsNone(mismatch)


if __name__ == "__main__":
    webtest.main()
