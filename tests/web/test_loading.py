"""Loading the page as a viewer's browser does: on a slow connection the progress rises with
the bytes, and the start screen comes before the music has arrived only while saying the
music is still loading; a start asked for then waits for the music and plays with it. The page
describes itself for shared links (relative addresses that resolve from any path, a preview
frame and the icon), says what it needs when scripts are off, and plays again without a
network once it has been visited, taking a file changed on the server at the next visit.
The slow link is the test's server's own (3 Mbit/s shared by all answers, 40 ms before the
first byte), so every engine meets the same; scripts turned off is Chromium's alone (DevTools).
Usage: test_loading.py SITE_DIR RUN_DIR BUILD_DIR [ENGINE]"""

import os
import re
import shutil
import subprocess
import time
import urllib.parse
import urllib.request

import webtest
from webtest import MUSIC_READY, SPECTRUM_MAX, only_in
from selenium.webdriver.common.by import By

# What the test reads every tenth of a second while the page loads.
STATE = """
  const mp3 = performance.getEntriesByType('resource').some((e) => e.name.endsWith('/demo.mp3'));
  return [document.getElementById('progress').value, !document.getElementById('start').classList.contains('hidden'),
          document.getElementById('music-status').textContent, mp3, window.demoTime !== undefined];"""


def png_size(data):
    """Width and height from a PNG's header; None when it is not a PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")


class LoadingTest(webtest.BrowserCase):
    def test_progress_and_the_start_screen_on_a_slow_connection(self):
        site = webtest.Site(webtest.SITE_DIR, rate=3e6 / 8, latency=0.04)
        self.sites.append(site)
        self.browser.get(site.url + "index.html?hooks")
        samples = []
        pressed = None
        deadline = time.monotonic() + 180
        while time.monotonic() < deadline:
            progress, start, status, arrived, started = self.browser.run(STATE)
            samples.append((progress, start, status, arrived, started))
            if start and not arrived and pressed is None and status.startswith("loading the music"):
                self.browser.keys("Space")  # asked for early: the demo waits for the music
                pressed = len(samples)
            if started:
                break
            time.sleep(0.1)
        self.assertTrue(samples[-1][4], "the demo did not start")

        values = [s[0] for s in samples if s[0] is not None]
        self.assertEqual(values, sorted(values), "the progress went back")
        self.assertGreaterEqual(len({v for v in values if 0 < v < 1}), 5, "the progress did not rise in steps")
        self.assertIsNotNone(pressed, "the start screen never came before the music")
        music = []
        for progress, start, status, arrived, started in samples:
            if start and not arrived:
                found = re.fullmatch(r"loading the music… (\d+) %", status)
                self.assertTrue(found, f"the start screen before the music says {status!r}")
                music.append(int(found.group(1)))
            if started:
                self.assertTrue(arrived, "started before the music arrived")
        self.assertEqual(music, sorted(music))
        self.assertEqual(self.text("action"), "")  # the start screen is gone
        self.browser.wait_for("window.demoAudioState() === 'running'", 5)
        self.assertGreater(self.browser.wait_for(SPECTRUM_MAX, 10), 0.0)
        self.assertEqual(self.browser.errors(), [])

    def test_shared_link_tags_and_icons_from_a_sub_path(self):
        # The site served from a folder deeper down: every address in the page is relative.
        root = self.temporary("web-test-path-")
        os.makedirs(os.path.join(root, "demos", "2024"))
        os.symlink(webtest.SITE_DIR, os.path.join(root, "demos", "2024", "vook"))
        page = self.serve(root).url + "demos/2024/vook/"
        self.browser.get(page)
        self.browser.wait_for(MUSIC_READY, 60)

        head = self.browser.run("""
          const meta = {};
          for (const m of document.querySelectorAll('meta[name], meta[property]')) {
            meta[m.getAttribute('name') || m.getAttribute('property')] = m.getAttribute('content');
          }
          const links = {};
          for (const l of document.querySelectorAll('link[rel]')) links[l.rel] = [l.getAttribute('href'), l.sizes.value];
          return [meta, links];""")
        meta, links = head
        for name in ("description", "og:title", "og:description", "og:type", "og:image", "og:image:alt",
                     "twitter:card"):
            with self.subTest(meta=name):
                self.assertTrue(meta.get(name, "").strip())
        self.assertEqual(meta["twitter:card"], "summary_large_image")

        pictures = [(meta["og:image"], f'{meta["og:image:width"]}x{meta["og:image:height"]}')]
        pictures += [links[rel] for rel in ("icon", "apple-touch-icon")]
        for address, size in pictures:
            with self.subTest(address=address):
                self.assertNotRegex(address, r"^(/|[a-z]+:)", "not a relative address")
                with urllib.request.urlopen(urllib.parse.urljoin(page, address)) as response:
                    self.assertEqual(response.status, 200)
                    self.assertEqual("%dx%d" % png_size(response.read()), size)

        # The preview is a frame as the viewer sees it: 4x4 blocks of many colours.
        tool = os.path.join(webtest.BUILD_DIR, "tests", "capture_check")
        preview = subprocess.run([tool, "rgba", os.path.join(webtest.SITE_DIR, meta["og:image"])],
                                 check=True, stdout=subprocess.PIPE).stdout
        pixel = lambda x, y: preview[4 * (640 * y + x):4 * (640 * y + x) + 4]
        self.assertTrue(all(pixel(x, y) == pixel(x - x % 4, y - y % 4) for y in range(480) for x in range(640)))
        self.assertGreater(len({pixel(x, y) for y in range(0, 480, 4) for x in range(0, 640, 4)}), 500)
        self.assertEqual(self.browser.errors(), [])

    @only_in("chromium")
    def test_without_scripts_it_says_what_it_needs(self):
        self.browser.cdp("Emulation.setScriptExecutionDisabled", {"value": True})
        self.browser.get(self.serve().url + "index.html")
        driver = self.browser.driver
        text = driver.find_element(By.TAG_NAME, "body").text
        self.assertIn("JavaScript", text)
        self.assertNotIn("loading", text)
        self.assertFalse(driver.find_element(By.ID, "loading").is_displayed())

    def test_plays_offline_after_a_visit_and_takes_changed_files(self):
        folder = webtest.site_copy()
        self.folders.append(folder)
        site = self.serve(folder)
        url = site.url + "index.html?hooks"
        self.browser.get(url)
        self.browser.wait_for(MUSIC_READY, 60)
        # The offline copy holds every file once its worker runs.
        self.browser.wait_for("navigator.serviceWorker.ready.then(() => caches.open('vook-site'))"
                              ".then((c) => c.match('demo.mp3')).then((r) => r !== undefined)", 60)

        site.down = True
        self.browser.get(url + "&start=1")
        self.browser.wait_for(MUSIC_READY, 60)
        self.assertEqual(self.text("note"), "")
        self.browser.keys("Space")
        self.browser.wait_for("window.demoTime > 2", 30)
        self.browser.wait_for("window.demoAudioState() === 'running'", 5)
        self.assertGreater(self.browser.wait_for(SPECTRUM_MAX, 10), 0.0)

        # Back online with another picture in place of one: the next visit uses and keeps it.
        site.down = False
        name = "media/velmora.png"
        other = os.path.join(webtest.SITE_DIR, "icon-180.png")
        os.remove(os.path.join(folder, "media"))
        shutil.copytree(os.path.join(webtest.SITE_DIR, "media"), os.path.join(folder, "media"))
        shutil.copyfile(other, os.path.join(folder, name))
        self.browser.get(url)
        self.browser.wait_for(MUSIC_READY, 60)
        size = os.path.getsize(other)
        self.assertEqual(self.browser.run(f"return window.demoProgram().FS.readFile('{name}').length"), size)
        self.assertEqual(self.browser.wait_for(
            f"caches.open('vook-site').then((c) => c.match('{name}')).then((r) => r.arrayBuffer())"
            f".then((b) => b.byteLength === {size} && b.byteLength)", 10), size)
        self.assertEqual(self.browser.errors(), [])


if __name__ == "__main__":
    webtest.main()
