"""index.html?bench renders the timeline at a fixed rate as fast as it can and shows the
per-scene table of vook-capture --bench; this prints it beside the native table of the same
run. At 10 fps, which reaches every row with a sixth of the frames: the figures are for
looking at, the frame counts are what the test holds.
Usage: test_bench.py SITE_DIR RUN_DIR BUILD_DIR [ENGINE]"""

import os
import subprocess

import webtest

ROWS = ["0 title landscape", "1 plasma, tunnel, image", "2 tunnel, heart sprites", "3 star sprites, greetings",
        "4 metaballs, greetings", "5 tunnel, greetings", "6 flame sprites, image", "7 particle swarm",
        "8 shaken image, plasma", "9 tunnel, sprites twice", "- after 128 s (black)", "all"]


ENGINE_NAMES = {"chromium": "headless Chromium", "firefox": "Firefox", "webkit": "WebKitGTK (MiniBrowser)"}


class BenchTest(webtest.BrowserCase):
    def test_bench_table_covers_the_timeline_like_demo_capture(self):
        native = subprocess.run([os.path.join(webtest.RUN_DIR, "vook-capture"), "--quiet", "--bench", "--fps", "10"],
                                cwd=webtest.RUN_DIR, check=True, stdout=subprocess.PIPE, text=True).stdout
        browser = self.browser
        browser.get(self.serve().url + "index.html?bench&fps=10")
        web = browser.wait_for("window.demoBench || window.demoTestError", 600, poll=1)
        shown = browser.run("return document.getElementById('report').textContent")
        console = browser.errors()
        print(f"\n== index.html?bench in {ENGINE_NAMES[webtest.ENGINE]}\n{web}\n== vook-capture --bench\n{native}")
        self.assertIn(web, shown)
        self.assertEqual(console, [])
        # The same frames land in the same rows: the frame counts agree line by line.
        frames = lambda table: {line[:27].strip(): line.split()[-3] for line in table.splitlines()
                                if line[:27].strip() in ROWS}
        self.assertEqual(list(frames(web)), ROWS)
        self.assertEqual(frames(web), frames(native))
        self.assertIn("renderScene:", web)


if __name__ == "__main__":
    webtest.main()
