"""The picture's size and place on screens of every kind: the largest whole multiple of
160x120 device pixels that fits the viewport, centred on black; on small screens where that
would leave more than a fifth of the limiting side empty, that side filled. devicePixelRatio
is taken into account, and the page refits when the viewport, its density, its orientation or
the full-screen state changes. Every screenshot shows crisp blocks of the viewer's colours.
Chromium visits every size (with phone emulation: touch, a mobile viewport); Firefox every
size too, without touch; WebKit, which sizes its window instead, those at one device pixel
per CSS pixel that its window can take (not narrower than 447 pixels here).
Set DEMO_WEB_SHOTS to a folder to keep the screenshots.
Usage: test_layout.py SITE_DIR RUN_DIR BUILD_DIR [ENGINE]"""

import base64
import os
import time

import webtest

# A viewport (CSS pixels, devicePixelRatio, phone emulation with touch) and the picture it
# must get, in device pixels: left, top, width, height. Visited in this order in one page,
# so each row also checks the refit from the one before.
SIZES = [
    ("1920x937", 1920, 937, 1, False, (400, 48, 1120, 840)),
    ("1366x768", 1366, 768, 1, False, (203, 24, 960, 720)),
    ("1366x625", 1366, 625, 1, False, (283, 12, 800, 600)),            # a window on a 1366x768 screen
    ("3840x2160 at 2", 1920, 1080, 2, False, (480, 0, 2880, 2160)),
    ("1920x1080 at 1.5", 1280, 720, 1.5, False, (240, 0, 1440, 1080)),  # the same CSS size, another density
    ("390x844 at 3", 390, 844, 3, True, (25, 846, 1120, 840)),
    ("844x390 at 3", 844, 390, 3, True, (546, 45, 1440, 1080)),          # the phone turned
    ("300x560", 300, 560, 1, True, (0, 167, 300, 225)),                  # 1x would leave 47 % empty
    ("600x200", 600, 200, 1, True, (167, 0, 266, 200)),                  # 1x would leave 40 % empty
]

RECT = ("const r = document.getElementById('screen').getBoundingClientRect(), d = devicePixelRatio;"
        "return [r.left * d, r.top * d, r.width * d, r.height * d]")


# WebKit's window (MiniBrowser's) is never narrower than this.
WEBKIT_MIN_WIDTH = 447


def reachable(width, ratio):
    return webtest.ENGINE != "webkit" or (ratio == 1 and width >= WEBKIT_MIN_WIDTH)


class LayoutTest(webtest.BrowserCase):
    def setUp(self):
        super().setUp()
        self.folder = self.temporary("web-test-layout-")
        self.shots = os.environ.get("DEMO_WEB_SHOTS")

    def emulate(self, width, height, ratio, phone):
        self.browser.viewport(width, height, ratio, phone and webtest.ENGINE == "chromium")

    def picture(self, expected, timeout=10):
        """The canvas's rectangle in device pixels, once it is `expected` (or at the deadline),
        rounded where it lies within a twentieth of a pixel of a whole one."""
        deadline = time.monotonic() + timeout
        while True:
            rect = [round(v) if abs(v - round(v)) < 0.05 else v for v in self.browser.run(RECT)]
            if tuple(rect) == tuple(expected) or time.monotonic() > deadline:
                return tuple(rect)
            time.sleep(0.1)

    def check_shot(self, name, canvas, rect):
        self.browser.after_frames()  # the refitted picture drawn and on screen
        path = os.path.join(self.shots or self.folder, f"layout-{webtest.ENGINE}-{name.replace(' ', '-')}.png")
        shot, width, height = self.browser.screenshot(path)
        viewport = self.browser.run(
            "return [Math.floor(innerWidth * devicePixelRatio), Math.floor(innerHeight * devicePixelRatio)]")
        self.assertEqual([width, height], viewport)
        self.assertIsNone(webtest.screenshot_mismatch(shot, width, height, canvas, rect))

    def fitted(self, timeout=10):
        """Waits until the picture fits the viewport as it is now: a whole multiple of 160x120
        device pixels, centred, the largest that fits. Returns the viewport and the picture."""
        deadline = time.monotonic() + timeout
        while True:
            view_w, view_h = self.browser.run(
                "return [Math.floor(innerWidth * devicePixelRatio), Math.floor(innerHeight * devicePixelRatio)]")
            scale = min(view_w // 160, view_h // 120)
            expected = ((view_w - 160 * scale) // 2, (view_h - 120 * scale) // 2, 160 * scale, 120 * scale)
            picture = self.picture(expected, timeout=0)
            if picture == expected or time.monotonic() > deadline:
                self.assertEqual(picture, expected, f"viewport {view_w}x{view_h}")
                return (view_w, view_h), picture
            time.sleep(0.1)

    def test_sizes_and_refits(self):
        sizes = [row for row in SIZES if reachable(row[1], row[3])]
        self.emulate(*sizes[0][1:5])
        self.browser.get(self.serve().url + "index.html?test&fps=60&frames=1200")
        self.browser.wait_for("window.demoTestDone", 120)
        self.assertIsNone(self.browser.run("return window.demoTestError"))
        canvas = base64.b64decode(self.browser.run("return window.demoTestFrames[1200]"))
        for name, width, height, ratio, phone, expected in sizes:
            with self.subTest(viewport=name):
                self.emulate(width, height, ratio, phone)
                self.assertEqual(self.picture(expected), expected)
                self.check_shot(name, canvas, expected)
        self.assertEqual(self.browser.errors(), [])

    def test_full_screen_refits(self):
        # A 1366x768 window; full screen (F on the start screen) gives the page the whole
        # screen: the headless browser's, or the X server's 1920x1080.
        self.browser.window(1366, 768)
        self.open()
        window = self.fitted()
        self.browser.keys("f")
        self.browser.wait_for("document.fullscreenElement !== null", 10)
        full = self.fitted()
        self.browser.keys("f")
        self.browser.wait_for("document.fullscreenElement === null", 10)
        self.assertEqual(self.fitted(), window)
        print(f"\nwindow (viewport, picture): {window}; full screen: {full}")

if __name__ == "__main__":
    webtest.main()
