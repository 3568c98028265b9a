"""Pictures that are small files but huge once decoded, in every slot, and random bytes as
demo.mp3: the page still reaches its start screen and plays. The image table refuses what
passes the picture budget with one console warning each, as natively, and nothing aborts.
Music too long for the program's heap is refused in the same way: the demo plays on.
Usage: test_bad_pictures.py SITE_DIR RUN_DIR BUILD_DIR [ENGINE]"""

import os
import shutil
import subprocess

import webtest

BUDGET_WARNING = "left of the budget of 67108864 pixels (256 MB) for all pictures"


class BadPicturesTest(webtest.BrowserCase):
    def setUp(self):
        super().setUp()
        self.folder = self.temporary("web-test-bombs-")

    def test_every_picture_a_bomb_and_random_music_still_play(self):
        media = os.path.join(self.folder, "media")
        os.makedirs(media)
        bomb = os.path.join(self.folder, "bomb.png")
        subprocess.run([os.path.join(webtest.BUILD_DIR, "tests", "png_bomb"), "8192", "8192", bomb], check=True)
        names = sorted(os.listdir(os.path.join(webtest.SITE_DIR, "media")))
        for name in names:
            shutil.copy(bomb, os.path.join(media, name))
        music = os.path.join(self.folder, "demo.mp3")
        with open(music, "wb") as out:
            out.write(os.urandom(200000))
        site = os.path.join(self.folder, "site")
        os.rename(webtest.site_copy(replace={"media": media, "demo.mp3": music}), site)

        self.open(folder=site, wait=None)
        self.browser.wait_for(webtest.START_SHOWN + " || window.demoTestError", 120)
        self.assertIsNone(self.browser.run("return window.demoTestError"))
        self.browser.keys("Space")
        self.browser.wait_for("window.demoTime > 1", 30)

        console = self.browser.console()
        messages = [entry["message"] for entry in console]
        self.assertFalse([m for m in messages if "Abort" in m], messages)
        # The first file fills the budget; each of the other 21 loads is refused once.
        refused = [m for m in messages if BUDGET_WARNING in m]
        self.assertEqual(len(refused), 21, messages)
        self.assertTrue(all(entry["level"] == "WARNING" for entry in console if BUDGET_WARNING in entry["message"]))

    def test_music_longer_than_the_heap_can_hold_is_refused(self):
        self.open()
        # 300 million samples a channel (about two hours) need 2.4 GB, more than the heap can
        # grow to: the program says no instead of ending the page.
        for count in (300_000_000, 2**31 - 1):
            self.assertEqual(self.browser.run(f"return window.demoProgram()._webMusicChannels({count})"), 0)
            self.assertEqual(self.browser.run("return window.demoProgram()._webMusicLength()"), 0)
        self.browser.keys("Space")
        self.browser.wait_for("window.demoTime > 1", 30)
        self.assertFalse([e["message"] for e in self.browser.console() if "Abort" in e["message"]])


if __name__ == "__main__":
    webtest.main()
