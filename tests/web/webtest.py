"""What the browser tests share: the built site served on a free local port, a headless
Chromium (software WebGL) driven through chromedriver with a fresh profile, its console, and
the native programs to compare with.

Every test script takes the same arguments:
    SITE_DIR RUN_DIR BUILD_DIR
the web site (scripts/web.sh writes build-web/site), the native run directory (vook-capture,
media/, demo.mp3) and the native build directory (tests/capture_check)."""

import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

SKIP = 77  # CTest's skip status: the site has not been built

CHROMIUM_FLAGS = [
    "--headless=new",
    "--no-sandbox",
    "--use-angle=swiftshader",
    "--enable-unsafe-swiftshader",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-quic",
    "--disable-dev-shm-usage",
    "--autoplay-policy=no-user-gesture-required",
    "--window-size=1400,1000",
]

SITE_DIR = RUN_DIR = BUILD_DIR = ""


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    """Serves files without logging, cross-origin isolated: the page's clock then has its
    finest resolution (5 us instead of 100 us in Chromium), which the benchmark needs. While
    the server is down, every request is dropped unanswered, as by an unreachable host."""

    def handle_one_request(self):
        if self.server.down:
            self.close_connection = True
            return
        super().handle_one_request()

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def log_message(self, *args):
        pass


class QuietServer(http.server.ThreadingHTTPServer):
    """Says nothing when the browser drops a connection it no longer needs (a test that ends
    while the offline copy is still being made)."""

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class Site:
    """Serves a directory on 127.0.0.1 at a free port for as long as the object lives; `down`
    set to True makes the host unreachable until set back."""

    def __init__(self, directory):
        handler = functools.partial(QuietHandler, directory=directory)
        self.server = QuietServer(("127.0.0.1", 0), handler)
        self.server.down = False
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"

    @property
    def down(self):
        return self.server.down

    @down.setter
    def down(self, value):
        self.server.down = value

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Browser:
    """A headless Chromium with a profile of its own, removed again by close()."""

    def __init__(self, extra_flags=()):
        self.profile = tempfile.mkdtemp(prefix="web-test-profile-")
        options = Options()
        options.binary_location = "/usr/bin/chromium"
        for flag in CHROMIUM_FLAGS + list(extra_flags) + [f"--user-data-dir={self.profile}"]:
            options.add_argument(flag)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.set_script_timeout(60)

    def wait_for(self, script, timeout, poll=0.2):
        """Polls `return <script>` until it is truthy; returns its value or fails."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.driver.execute_script("return " + script)
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f"waited {timeout} s for: {script}")
            time.sleep(poll)

    def console(self):
        return self.driver.get_log("browser")

    def errors(self, allowed=()):
        """The console's errors since the last read, but those naming one of `allowed`."""
        return [e for e in self.console()
                if e["level"] == "SEVERE" and not any(a in e["message"] for a in allowed)]

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)


def site_copy(replace=None, remove=()):
    """A temporary copy of the site made of links to the built files; `replace` maps a name to
    a file to link in its place, `remove` leaves names out. The caller removes the folder."""
    replace = replace or {}
    folder = tempfile.mkdtemp(prefix="web-test-site-")
    for name in os.listdir(SITE_DIR):
        if name in remove:
            continue
        os.symlink(os.path.abspath(replace.get(name, os.path.join(SITE_DIR, name))), os.path.join(folder, name))
    for name, path in replace.items():
        if not os.path.exists(os.path.join(folder, name)):
            os.symlink(os.path.abspath(path), os.path.join(folder, name))
    return folder


def native_canvases(args, directory):
    """Runs vook-capture --canvas --no-audio with args in a run folder that sees the native
    media/; returns the sorted PNG paths it wrote."""
    run = os.path.join(directory, "run")
    os.makedirs(run, exist_ok=True)
    if os.path.isdir(os.path.join(RUN_DIR, "media")) and not os.path.exists(os.path.join(run, "media")):
        os.symlink(os.path.join(RUN_DIR, "media"), os.path.join(run, "media"))
    out = os.path.join(directory, "frames")
    subprocess.run([os.path.join(RUN_DIR, "vook-capture"), "--quiet", "--no-audio", "--canvas"] + args +
                   [os.path.join(out, "%06d.png")], cwd=run, check=True, stdout=subprocess.DEVNULL)
    return sorted(os.path.join(out, name) for name in os.listdir(out))


def rgba_of(pngs):
    """The raw RGBA bytes of each PNG, read with the native test tool (libpng)."""
    tool = os.path.join(BUILD_DIR, "tests", "capture_check")
    frames = []
    for start in range(0, len(pngs), 400):
        chunk = pngs[start:start + 400]
        raw = subprocess.run([tool, "rgba"] + chunk, check=True, stdout=subprocess.PIPE).stdout
        size = len(raw) // len(chunk)
        frames += [raw[i * size:(i + 1) * size] for i in range(len(chunk))]
    return frames


def viewer_colours(canvas):
    """Each pixel of a 160x120 RGBA canvas as the viewer sees it: colour x alpha / 255,
    rounded, over black; rows of 160 RGBA byte strings."""
    colours = []
    for j in range(120):
        row = []
        for i in range(160):
            at = 4 * (j * 160 + i)
            a = canvas[at + 3]
            row.append(bytes([(c * a + 127) // 255 for c in canvas[at:at + 3]] + [255]))
        colours.append(row)
    return colours


def _sources(offset, size, count, extent):
    """For each screen coordinate below `extent`: the canvas indices (of `count`) that the
    screen pixel overlaps when `count` canvas pixels are stretched over `size` screen pixels
    from `offset`; () outside the picture. One index at a whole multiple, two at a block edge
    otherwise."""
    out = []
    for x in range(extent):
        u = x - offset
        if not 0 <= u < size:
            out.append(())
            continue
        first, last = u * count // size, min(count - 1, ((u + 1) * count - 1) // size)
        out.append((first,) if first == last else (first, last))
    return out


def screenshot_mismatch(shot, shot_w, shot_h, canvas, rect):
    """None when the screenshot (RGBA bytes, shot_w x shot_h) shows the canvas in `rect`
    (left, top, width, height, in screenshot pixels) as nearest-neighbour blocks of the
    viewer's colours on black: each screen pixel shows the canvas pixel it lies in, or one of
    the two it straddles where blocks are not whole multiples. Otherwise a description of the
    first pixel that differs."""
    left, top, width, height = rect
    colours = viewer_colours(canvas)
    cols = _sources(left, width, 160, shot_w)
    rows = _sources(top, height, 120, shot_h)
    black = bytes([0, 0, 0, 255])
    whole = all(len(c) < 2 for c in cols)
    made = {}
    for y in range(shot_h):
        line = shot[4 * y * shot_w:4 * (y + 1) * shot_w]
        if not rows[y]:
            expected = black * shot_w
        elif whole and len(rows[y]) == 1:
            j = rows[y][0]
            if j not in made:
                made[j] = b"".join(colours[j][c[0]] if c else black for c in cols)
            expected = made[j]
        else:
            expected = None
        if expected is not None and line == expected:
            continue
        for x in range(shot_w):
            got = line[4 * x:4 * x + 4]
            allowed = {colours[j][i] for j in rows[y] for i in cols[x]} or {black}
            if got not in allowed:
                return (f"screen pixel ({x}, {y}) is {tuple(got[:3])}, expected one of "
                        f"{sorted(tuple(a[:3]) for a in allowed)} (picture {width}x{height} at {left}, {top})")
    return None


def screenshot_rgba(driver, path):
    """Saves the viewport's screenshot (device pixels) to `path`; returns (rgba, width, height)."""
    driver.save_screenshot(path)
    tool = os.path.join(BUILD_DIR, "tests", "capture_check")
    size = subprocess.run([tool, "info", path], check=True, stdout=subprocess.PIPE, text=True).stdout.split()[0]
    width, height = (int(v) for v in size.split("x"))
    return subprocess.run([tool, "rgba", path], check=True, stdout=subprocess.PIPE).stdout, width, height


def main():
    """Runs the calling script's test cases; skips when the site has not been built."""
    global SITE_DIR, RUN_DIR, BUILD_DIR
    if len(sys.argv) != 4:
        sys.exit(f"usage: {sys.argv[0]} SITE_DIR RUN_DIR BUILD_DIR")
    SITE_DIR, RUN_DIR, BUILD_DIR = (os.path.abspath(a) for a in sys.argv[1:])
    if not os.path.isfile(os.path.join(SITE_DIR, "index.html")):
        print(f"no web site in {SITE_DIR}: run scripts/web.sh first", file=sys.stderr)
        sys.exit(SKIP)
    program = unittest.main(argv=sys.argv[:1], exit=False, verbosity=2)
    sys.exit(0 if program.result.wasSuccessful() else 1)
