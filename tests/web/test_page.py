"""The page in a real browser: it loads without console errors, shows the start screen,
starts on a key press, animates, plays the music with its spectrum, goes full screen, ends
in black with "play again", and shows the canvas letterboxed in crisp blocks of the viewer's
colours.
Usage: test_page.py SITE_DIR RUN_DIR BUILD_DIR"""

import base64
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import webtest

BIN3_HZ = 3 * 44100 / 1024  # centre of spectrum bin 3


class PageTest(unittest.TestCase):
    def setUp(self):
        self.folders = []
        self.site = None
        self.browser = webtest.Browser()

    def tearDown(self):
        self.browser.close()
        if self.site:
            self.site.close()
        for folder in self.folders:
            shutil.rmtree(folder, ignore_errors=True)

    def open(self, query="", folder=None):
        self.site = webtest.Site(folder or webtest.SITE_DIR)
        # ?hooks: the test mode that plays as usual with the page's hooks (window.demoTime...).
        self.browser.driver.get(self.site.url + "index.html?hooks" + query.replace("?", "&"))

    def visible(self, element_id):
        return self.browser.driver.execute_script(
            f"return !document.getElementById('{element_id}').classList.contains('hidden')")

    def canvas_bytes(self):
        script = ("const p = window.demoProgram(); const at = p._webScreenPixels();"
                  "return btoa(String.fromCharCode.apply(null, p.HEAPU8.subarray(at, at + 76800)));")
        return base64.b64decode(self.browser.driver.execute_script(script))

    def press(self, key):
        ActionChains(self.browser.driver).send_keys(key).perform()

    def test_starts_on_a_key_and_animates_without_console_errors(self):
        self.open()
        self.browser.wait_for("!document.getElementById('start').classList.contains('hidden')", 60)
        self.assertIn("click or press a key to start", self.browser.driver.find_element(By.ID, "start").text)
        self.assertFalse(self.visible("loading"))
        time.sleep(1)
        self.assertIsNone(self.browser.driver.execute_script("return window.demoTime"), "ran before the key")

        self.press(Keys.SPACE)
        self.browser.wait_for("window.demoTime > 1", 30)
        self.assertFalse(self.visible("start"))
        pictures = []
        for _ in range(5):
            pictures.append(self.canvas_bytes())
            time.sleep(0.3)
        self.assertEqual(len(set(pictures)), len(pictures), "the picture did not change from frame to frame")
        # The music plays: the audio clock runs and the spectrum is not silent.
        self.assertEqual(self.browser.driver.execute_script("return window.demoAudioState()"), "running")
        self.assertGreater(self.browser.wait_for(
            "Math.max(...Array.from({length: 32}, (_, k) => window.demoSpectrum(k)))", 10), 0.0)
        self.assertEqual(self.browser.driver.find_element(By.ID, "note").text, "")
        self.assertEqual(self.browser.errors(), [])

    def test_full_screen_on_f_and_double_click(self):
        self.open()
        self.browser.wait_for("!document.getElementById('start').classList.contains('hidden')", 60)
        self.press("f")
        self.browser.wait_for("document.fullscreenElement !== null && window.demoTime > 0", 10)
        self.press("f")
        self.browser.wait_for("document.fullscreenElement === null", 10)
        ActionChains(self.browser.driver).double_click(self.browser.driver.find_element(By.ID, "screen")).perform()
        self.browser.wait_for("document.fullscreenElement !== null", 10)
        self.browser.driver.find_element(By.ID, "fullscreen").click()
        self.browser.wait_for("document.fullscreenElement === null", 10)
        self.assertEqual(self.browser.errors(), [])

    def test_ends_in_black_and_plays_again(self):
        self.open("?start=126")
        self.browser.wait_for("!document.getElementById('start').classList.contains('hidden')", 60)
        self.browser.driver.find_element(By.TAG_NAME, "body").click()
        self.browser.wait_for("!document.getElementById('again').classList.contains('hidden')", 30)
        self.assertGreaterEqual(self.browser.driver.execute_script("return window.demoTime"), 128)
        self.assertEqual(set(self.canvas_bytes()), {0}, "the screen canvas after 128 s is not empty")

        self.browser.driver.find_element(By.CSS_SELECTOR, "#again button").click()
        self.browser.wait_for("window.demoTime > 0.5 && window.demoTime < 100", 30)
        self.assertFalse(self.visible("again"))
        first = self.canvas_bytes()
        time.sleep(0.3)
        self.assertNotEqual(first, self.canvas_bytes())
        self.assertEqual(self.browser.errors(), [])

    def test_music_follows_the_clock_after_the_audio_stalls(self):
        self.open()
        self.browser.wait_for("!document.getElementById('start').classList.contains('hidden')", 60)
        self.press(Keys.SPACE)
        self.browser.wait_for("window.demoTime > 2 && window.demoMusicLag() !== null", 30)
        self.assertLess(abs(self.browser.driver.execute_script("return window.demoMusicLag()")), 60,
                        "in step from the start")
        # The audio stops for a second (as when the browser suspends it) while the clock goes on.
        self.browser.driver.execute_script("window.demoAudioContext().suspend()")
        self.browser.wait_for("window.demoMusicLag() > 500", 10)
        self.browser.driver.execute_script("window.demoAudioContext().resume()")
        # Back in step soon after: the music starts again where the clock is.
        self.browser.wait_for("window.demoAudioContext().state === 'running' && "
                              "Math.abs(window.demoMusicLag()) < 60", 10)
        self.assertEqual(self.browser.errors(), [])

    def test_without_music_runs_silently_and_says_so(self):
        folder = webtest.site_copy(remove={"demo.mp3"})
        self.folders.append(folder)
        self.open(folder=folder)
        self.browser.wait_for("!document.getElementById('start').classList.contains('hidden')", 60)
        self.assertIn("No music", self.browser.driver.find_element(By.ID, "note").text)
        self.press("x")
        self.browser.wait_for("window.demoTime > 1", 30)
        self.assertEqual([self.browser.driver.execute_script(f"return window.demoSpectrum({k})") for k in range(32)],
                         [0.0] * 32)
        self.assertEqual(self.browser.errors(allowed=["demo.mp3"]), [])

    def test_spectrum_of_a_tone_matches_the_native_one(self):
        folder = tempfile.mkdtemp(prefix="web-test-tone-")
        self.folders.append(folder)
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
        self.open(folder=site)
        self.browser.wait_for("!document.getElementById('start').classList.contains('hidden')", 60)
        self.press(Keys.ENTER)
        self.browser.wait_for("window.demoTime > 2", 30)
        for _ in range(10):
            value = self.browser.driver.execute_script("return window.demoSpectrum(3)")
            self.assertAlmostEqual(value, native, delta=0.02 * native)
            time.sleep(0.1)
        self.assertEqual(self.browser.errors(), [])

    def test_screen_is_letterboxed_in_crisp_blocks(self):
        # Frame 1200 (tunnel and hearts) has pixels of some 160 different alphas.
        for width, height in ((1400, 1000), (800, 700), (2000, 1300)):
            with self.subTest(window=(width, height)):
                self.browser.driver.set_window_size(width, height)
                self.open("?test&fps=60&frames=1200")
                self.browser.wait_for("window.demoTestDone", 120)
                self.assertIsNone(self.browser.driver.execute_script("return window.demoTestError"))
                canvas = base64.b64decode(self.browser.driver.execute_script("return window.demoTestFrames[1200]"))
                self.check_screenshot(canvas)
                self.site.close()
                self.site = None

    def check_screenshot(self, canvas):
        """The screenshot shows canvas pixel (i, j) as a block of round(C x A / 255) at the
        largest whole multiple of 160x120 that fits the viewport, centred, black around it."""
        view_w, view_h, ratio = self.browser.driver.execute_script(
            "return [innerWidth, innerHeight, devicePixelRatio]")
        self.assertEqual(ratio, 1)
        scale = min(view_w // 160, view_h // 120)
        self.assertGreaterEqual(scale, 4, "the window is too small for this check")
        left, top = (view_w - 160 * scale) // 2, (view_h - 120 * scale) // 2

        folder = tempfile.mkdtemp(prefix="web-test-shot-")
        self.folders.append(folder)
        shot, shot_w, shot_h = webtest.screenshot_rgba(self.browser.driver, os.path.join(folder, "shot.png"))
        self.assertEqual((shot_w, shot_h), (view_w, view_h))
        mismatch = webtest.screenshot_mismatch(shot, shot_w, shot_h, canvas, (left, top, 160 * scale, 120 * scale))
        self.assertIsNone(mismatch)


if __name__ == "__main__":
    webtest.main()
