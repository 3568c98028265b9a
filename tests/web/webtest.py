"""What the browser tests share: the built site served on a free local port, a browser of one
engine with a fresh profile and the same calls for each (Chromium headless with software
WebGL through chromedriver; WebKitGTK's MiniBrowser through WebKitWebDriver and Firefox
through WebDriver BiDi from puppeteer-core, firefox.mjs, each on an X server of its own with
a window manager), its console, and the native programs to compare with.

Every test script takes the same arguments:
    SITE_DIR RUN_DIR BUILD_DIR [ENGINE]
the web site (scripts/web.sh writes build-web/site), the native run directory (vook-capture,
media/, demo.mp3), the native build directory (tests/capture_check) and the engine
(chromium, firefox or webkit; chromium when left out)."""

import functools
import http.server
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.options import Options as ChromeOptions
from selenium.webdriver.chrome.service import Service as ChromeService
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.remote.webdriver import WebDriver as RemoteDriver
from selenium.webdriver.webkitgtk.service import Service as WebKitService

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

HERE = os.path.dirname(os.path.abspath(__file__))
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
ENGINES = ("chromium", "firefox", "webkit")

SITE_DIR = RUN_DIR = BUILD_DIR = ""
ENGINE = "chromium"

# What the tests wait for: the start screen shown, and with the music arrived.
START_SHOWN = "!document.getElementById('start').classList.contains('hidden')"
MUSIC_READY = START_SHOWN + " && document.getElementById('music-status').textContent === ''"
# The largest value of the spectrum the scenes read (the music is heard when it is above 0).
SPECTRUM_MAX = "Math.max(...Array.from({length: 32}, (_, k) => window.demoSpectrum(k)))"


# Put first into index.html for WebKit, whose driver gives no console: what the page's
# scripts say as errors and warnings, and what they leave uncaught, kept for console().
CONSOLE_HOOK = b"""<script>
  window.testConsole = [];
  for (const [name, level] of [['error', 'SEVERE'], ['warn', 'WARNING']]) {
    const original = console[name].bind(console);
    console[name] = (...args) => { window.testConsole.push({ level, message: args.map(String).join(' ') }); original(...args); };
  }
  addEventListener('error', (e) => window.testConsole.push({ level: 'SEVERE', message: `uncaught: ${e.message}` }));
  addEventListener('unhandledrejection', (e) => window.testConsole.push({ level: 'SEVERE', message: `unhandled: ${e.reason}` }));
</script>
"""


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    """Serves files without logging, cross-origin isolated: the page's clock then has its
    finest resolution (5 us instead of 100 us in Chromium), which the benchmark needs. While
    the server is down, every request is dropped unanswered, as by an unreachable host. With
    a rate, every answer's bytes share that many bytes a second, as on a slow link."""

    def handle_one_request(self):
        if self.server.down:
            self.close_connection = True
            return
        super().handle_one_request()

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if not (self.server.console_hook and os.path.basename(path) in ("", "index.html")):
            return super().send_head()
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        try:
            with open(path, "rb") as page:
                text = page.read()
        except OSError:
            return super().send_head()
        text = text.replace(b"<head>", b"<head>\n" + CONSOLE_HOOK, 1)
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(text)))
        self.end_headers()
        return io.BytesIO(text)

    def copyfile(self, source, outputfile):
        if not self.server.rate:
            return super().copyfile(source, outputfile)
        while True:
            piece = source.read(4096)
            if not piece:
                return
            self.server.link.take(len(piece))
            outputfile.write(piece)

    def log_message(self, *args):
        pass


class Link:
    """A link of `rate` bytes a second that all answers share: take(n) returns once n more
    bytes may pass, with `latency` seconds before the first."""

    def __init__(self, rate, latency):
        self.rate, self.lock = rate, threading.Lock()
        self.free_at = time.monotonic() + latency

    def take(self, count):
        with self.lock:
            self.free_at = max(self.free_at, time.monotonic()) + count / self.rate
            wait = self.free_at - time.monotonic()
        if wait > 0:
            time.sleep(wait)


class QuietServer(http.server.ThreadingHTTPServer):
    """Says nothing when the browser drops a connection it no longer needs (a test that ends
    while the offline copy is still being made)."""

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class Site:
    """Serves a directory on 127.0.0.1 at a free port for as long as the object lives; `down`
    set to True makes the host unreachable until set back; `rate` (bytes a second) and
    `latency` (seconds) make it a slow link."""

    def __init__(self, directory, rate=None, latency=0.0):
        handler = functools.partial(QuietHandler, directory=directory)
        self.server = QuietServer(("127.0.0.1", 0), handler)
        self.server.down = False
        self.server.console_hook = ENGINE == "webkit"
        self.server.rate = rate
        self.server.link = Link(rate, latency) if rate else None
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


class Display:
    """An X server of the test's own (Xvfb at 1920x1080, which picks a free display number
    itself) with a window manager (openbox), for the engines that need a real window: full
    screen needs a window that has the focus. Ended by close()."""

    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24",
                                        "-nolisten", "tcp", "-noreset"], pass_fds=(write,),
                                       stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as numbers:
            number = numbers.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number
        self.env = dict(os.environ, DISPLAY=self.name)
        # No session bus on a bare X server: a socket that is not there makes every D-Bus
        # client give up at once instead of starting one.
        self.env.setdefault("DBUS_SESSION_BUS_ADDRESS", f"unix:path=/nonexistent/vook-test-bus-{os.getpid()}")
        self.manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The manager owns the screen once it has set its supporting-window property.
        deadline = time.monotonic() + 20
        while subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.find("window id") < 0:
            if time.monotonic() > deadline:
                raise RuntimeError("openbox did not start")
            time.sleep(0.05)

    def close(self):
        for process in (self.manager, self.server):
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


class SoundServer:
    """A PulseAudio server of the test's own with one null sink ("web", 44,100 Hz stereo),
    as a desktop's sound server waits idle; a browser given `env` plays to it, and the sink's
    monitor ("web.monitor") can be recorded. Ended by close()."""

    CONFIG = ("load-module module-native-protocol-unix socket={dir}/native auth-anonymous=1\n"
              "load-module module-null-sink sink_name=web rate=44100 format=s16le channels=2\n"
              "set-default-sink web\n")

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="web-test-pulse-")
        config = os.path.join(self.folder, "server.pa")
        with open(config, "w") as out:
            out.write(self.CONFIG.format(dir=self.folder))
        private = dict(HOME=self.folder, XDG_RUNTIME_DIR=self.folder, XDG_CONFIG_HOME=self.folder,
                       PULSE_STATE_PATH=self.folder, PULSE_RUNTIME_PATH=self.folder)
        self.server = subprocess.Popen(["pulseaudio", "-n", "--exit-idle-time=-1", "-F", config, "--daemonize=no",
                                        "--use-pid-file=no", "--log-target=stderr"], env=dict(os.environ, **private),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.env = {"PULSE_SERVER": f"unix:{self.folder}/native"}
        deadline = time.monotonic() + 30
        while subprocess.run(["pactl", "info"], env=dict(os.environ, **self.env), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL).returncode != 0:
            if self.server.poll() is not None or time.monotonic() > deadline:
                self.close()
                raise RuntimeError("the PulseAudio server did not start")
            time.sleep(0.1)

    def close(self):
        self.server.terminate()
        try:
            self.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


# The keys the tests press, by the names puppeteer uses; Selenium's codes for the same.
SELENIUM_KEYS = {"Space": Keys.SPACE, "Enter": Keys.ENTER, "Tab": Keys.TAB, "Escape": Keys.ESCAPE,
                 "Shift": Keys.SHIFT, "Control": Keys.CONTROL, "Alt": Keys.ALT, "ArrowDown": Keys.ARROW_DOWN,
                 "PageDown": Keys.PAGE_DOWN}


class Browser:
    """One browser of an engine with a profile of its own, shared by the cases of a script:
    `engine` is "chromium" (headless, software WebGL), "firefox" or "webkit" (each with a
    window on a display of its own). The same calls drive each. Firefox and WebKit play to a
    sound server of their own (`sound`), as on a desktop: without one they leave the audio
    suspended; headless Chromium runs its audio clock without any device, and gets a server
    only when asked (`with_sound`, to record it). close() ends it and removes its profile."""

    def __init__(self, engine, with_sound=False):
        self.engine = engine
        self.profile = tempfile.mkdtemp(prefix=f"web-test-{engine}-")
        self.display = self.sound = None
        self.env = dict(os.environ)
        try:
            if with_sound or engine != "chromium":
                self.sound = SoundServer()
                self.env.update(self.sound.env)
            if engine != "chromium":
                self.display = Display()
                self.env.update(DISPLAY=self.display.name,
                                DBUS_SESSION_BUS_ADDRESS=self.display.env["DBUS_SESSION_BUS_ADDRESS"])
            getattr(self, "_start_" + engine)()
        except BaseException:
            self.close()
            raise

    # --- starting each engine

    def _start_chromium(self):
        options = ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in CHROMIUM_FLAGS + [f"--user-data-dir={self.profile}"]:
            options.add_argument(flag)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        service = ChromeService("/usr/bin/chromedriver", env=self.env)
        self.driver = webdriver.Chrome(service=service, options=options)
        self.driver.set_script_timeout(60)

    def _start_webkit(self):
        # An automation session keeps no data of its own. The driver passes on no console
        # (the browser's option to print it is not taken in automation): the site puts a
        # hook into the page instead (CONSOLE_HOOK).
        self.log_path = os.path.join(self.profile, "driver.log")
        capabilities = {"webkitgtk:browserOptions": {"binary": MINIBROWSER, "args": [
            "--automation", "--autoplay-policy=allow"]}}
        self.driver = WebKitDriver(capabilities, self.env, self.log_path)
        self.driver.set_script_timeout(60)
        self.driver.set_window_rect(0, 0, 1400, 1000)

    def _start_firefox(self):
        self.node = subprocess.Popen(["node", os.path.join(HERE, "firefox.mjs"), self.profile], env=self.env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self._firefox("goto", url="about:blank")
        # Firefox takes the keyboard only once its content has been clicked for real: the
        # window manager's focus alone leaves document.hasFocus() false, and key presses and
        # full screen then go nowhere. One click of the X server's own pointer on the blank page.
        xdotool = lambda *args: subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=30,
                                               stdout=subprocess.PIPE, text=True).stdout
        window = xdotool("search", "--sync", "--onlyvisible", "--class", "firefox").split()[0]
        xdotool("windowactivate", "--sync", window)
        xdotool("mousemove", "--window", window, "200", "300", "click", "1")
        self.wait_for("document.hasFocus()", 10)

    # What the driver answers when Firefox has let a request go unanswered (firefox.mjs's own
    # limit, puppeteer's navigation timeout and its protocol timeout).
    WEDGED_FIREFOX = ("took longer than", "Navigation timeout", "protocolTimeout")

    def _firefox(self, op, **args):
        if getattr(self, "wedged", None):
            raise RuntimeError(f"Firefox no longer answers scripts (since: {self.wedged})")
        self.node.stdin.write(json.dumps(dict(args, op=op)) + "\n")
        self.node.stdin.flush()
        line = self.node.stdout.readline()
        if not line:
            raise RuntimeError(f"the Firefox driver ended (status {self.node.wait()})")
        answer = json.loads(line)
        if "error" in answer:
            # A script or a navigation that never came back: the cases after it fail at once
            # instead of each waiting for its own minute.
            if any(sign in answer["error"] for sign in self.WEDGED_FIREFOX) and op != "quit":
                self.wedged = f"{op}: {args}"[:200]
            raise RuntimeError(f"Firefox, {op}: {answer['error']}")
        return answer.get("value")

    # --- the calls the tests make

    def get(self, url):
        if self.engine == "firefox":
            self._firefox("goto", url=url)
        else:
            self.driver.get(url)

    def run(self, body):
        """Runs a script body in the page and returns its `return` value (a promise awaited)."""
        if self.engine == "firefox":
            return self._firefox("run", body=body)
        return self.driver.execute_script(body)

    def wait_for(self, script, timeout, poll=0.05):
        """Polls `return <script>` until it is truthy; returns its value or fails."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.run("return " + script)
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f"waited {timeout} s for: {script}")
            time.sleep(poll)

    def after_frames(self, count=3):
        """Returns once the page has drawn `count` more animation frames: whatever a key or a
        click just handled starts (the demo, full screen, a refit) shows by then."""
        self.run("return new Promise((done) => { let left = %d;"
                 " const step = () => (--left > 0 ? requestAnimationFrame(step) : done(true));"
                 " requestAnimationFrame(step); })" % count)

    def settled(self, selector, timeout=10):
        """Waits until the element stays in place over three drawn frames (a full-screen
        change may move the page for a while), so that a click lands on it."""
        where = f"JSON.stringify(document.querySelector('{selector}').getBoundingClientRect())"
        deadline = time.monotonic() + timeout
        before = self.run("return " + where)
        while True:
            self.after_frames()
            now = self.run("return " + where)
            if now == before:
                return
            if time.monotonic() > deadline:
                raise AssertionError(f"{selector} still moves after {timeout} s")
            before = now

    def keys(self, *keys):
        """Presses and releases each key in turn: names as in KeyboardEvent.key ("Space" for
        the space bar), or a printable character."""
        if self.engine == "firefox":
            self._firefox("keys", keys=list(keys))
        else:
            ActionChains(self.driver).send_keys(*(SELENIUM_KEYS.get(k, k) for k in keys)).perform()

    def click(self, selector, count=1):
        """Moves the mouse onto the element and clicks `count` times (2: a double click)."""
        if self.engine == "firefox":
            self._firefox("click", selector=selector, count=count)
            return
        element = self.driver.find_element(By.CSS_SELECTOR, selector)
        actions = ActionChains(self.driver).move_to_element(element)
        (actions.double_click() if count == 2 else actions.click()).perform()

    def viewport(self, width, height, ratio=1, phone=False):
        """Gives the page a viewport of width x height CSS pixels at `ratio` device pixels
        each; `phone` (Chromium only) emulates a phone's screen and touch. WebKit sizes its
        window instead and has ratio 1 only."""
        if self.engine == "chromium":
            self.cdp("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": phone,
                "screenWidth": width, "screenHeight": height,
                "screenOrientation": {"type": "portraitPrimary" if height >= width else "landscapePrimary",
                                      "angle": 0 if height >= width else 90}})
            self.cdp("Emulation.setTouchEmulationEnabled", {"enabled": phone, "maxTouchPoints": 5})
        elif self.engine == "firefox":
            self._firefox("viewport", width=width, height=height, ratio=ratio)
        else:
            if ratio != 1:
                raise ValueError("WebKit's viewport has one device pixel per CSS pixel here")
            for _ in range(3):
                inner = self.run("return [innerWidth, innerHeight]")
                outer = self.driver.get_window_size()
                if inner == [width, height]:
                    break
                self.driver.set_window_size(width + outer["width"] - inner[0], height + outer["height"] - inner[1])
                self.wait_for(f"innerWidth === {width} && innerHeight === {height}", 5)

    def window(self, width, height):
        """Sizes the browser's own window (outside it, no emulation, so that full screen
        gives the page the whole screen)."""
        if self.engine == "firefox":
            self._firefox("fresh")
            subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "firefox", "windowsize", str(width),
                            str(height)], env=self.env, check=True, stdout=subprocess.DEVNULL, timeout=30)
        else:
            self.driver.set_window_size(width, height)

    def cdp(self, command, arguments):
        """A DevTools command (Chromium only)."""
        return self.driver.execute_cdp_cmd(command, arguments)

    def screenshot(self, path):
        """Saves the viewport's screenshot (device pixels) to `path`; returns (rgba, width, height)."""
        if self.engine == "firefox":
            self._firefox("screenshot", path=path)
        else:
            self.driver.save_screenshot(path)
        tool = os.path.join(BUILD_DIR, "tests", "capture_check")
        size = subprocess.run([tool, "info", path], check=True, stdout=subprocess.PIPE, text=True).stdout.split()[0]
        width, height = (int(v) for v in size.split("x"))
        return subprocess.run([tool, "rgba", path], check=True, stdout=subprocess.PIPE).stdout, width, height

    def console(self):
        """The console's entries since the last read: {"level": "SEVERE" | "WARNING" | ...,
        "message": text}."""
        if self.engine == "chromium":
            return self.driver.get_log("browser")
        if self.engine == "firefox":
            return self._firefox("console")
        try:
            return self.run("const entries = window.testConsole || []; window.testConsole = []; return entries")
        except Exception:
            return []

    # Chromium has also logged this with no page of the case registering a worker, twice in
    # about a dozen full runs, after the wait above; where it comes from is not known yet. The
    # offline case checks that the service worker itself works.
    UNPLACED_WORKER_ERROR = "An unknown error occurred when fetching the script."

    def errors(self, allowed=()):
        """The console's errors since the last read, but those naming one of `allowed`."""
        allowed = (*allowed, self.UNPLACED_WORKER_ERROR) if self.engine == "chromium" else allowed
        return [e for e in self.console()
                if e["level"] == "SEVERE" and not any(a in e["message"] for a in allowed)]

    # The page's offline copy is made by its service worker once the page has loaded. Left
    # before it is done, the worker goes on fetching the site from a blank page or from the
    # case's server once it has closed, and Chromium, whose console is the browser's, logs
    # those failures in the next case. So a case ends once the copy the page asked for is made
    # (window.demoOfflineCopy, in the page's test modes; at most 10 s).
    WORKER_READY = """
      if (!window.demoOfflineCopy) return false;
      return Promise.race([window.demoOfflineCopy.then(() => true),
                           new Promise((done) => setTimeout(() => done(false), 10000))]);"""

    def reset(self):
        """Leaves full screen and any emulation, and reads the console away, between cases,
        once the page's service worker is ready."""
        try:
            if self.engine == "chromium":  # scripts on again first: the wait is one
                self.cdp("Emulation.clearDeviceMetricsOverride", {})
                self.cdp("Emulation.setTouchEmulationEnabled", {"enabled": False})
                self.cdp("Emulation.setScriptExecutionDisabled", {"value": False})
                self.cdp("Network.emulateNetworkConditions", {"offline": False, "latency": 0,
                                                             "downloadThroughput": -1, "uploadThroughput": -1})
            self.run(self.WORKER_READY)
        except Exception:
            pass
        try:
            if self.engine == "firefox":
                self._firefox("fresh")
            self.get("about:blank")
            self.console()
        except Exception:
            pass

    def close(self):
        try:
            if self.engine == "firefox" and getattr(self, "node", None):
                try:  # not waiting for an answer: a wedged Firefox may give none
                    self.node.stdin.write(json.dumps({"op": "quit"}) + "\n")
                    self.node.stdin.close()
                except OSError:
                    pass
                try:
                    self.node.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    self.node.kill()
                    self.node.wait()
                self.node.stdout.close()
            elif getattr(self, "driver", None):
                self.driver.quit()
        finally:
            if self.display:
                self.display.close()
            if self.sound:
                self.sound.close()
            shutil.rmtree(self.profile, ignore_errors=True)


class WebKitDriver(RemoteDriver):
    """Selenium on a WebKitWebDriver of its own, started with `env` (Selenium's WebKitGTK
    driver passes no environment, and adds a browserName that WebKitWebDriver refuses)."""

    def __init__(self, capabilities, env, log_path):
        self.service = WebKitService("/usr/bin/WebKitWebDriver", log_path=log_path, env=env)
        self.service.start()
        try:
            super().__init__(command_executor=self.service.service_url, desired_capabilities=capabilities)
        except BaseException:
            self.service.stop()
            raise

    def quit(self):
        try:
            super().quit()
        finally:
            self.service.stop()


def _again_in_a_new_firefox(case):
    """The case, played once more from its start in a Firefox started afresh when the one it
    had stopped answering scripts. WebDriver BiDi has no timeout of its own for a script, and
    Firefox has left a plain read of the page unanswered for good, about once in a dozen
    loaded runs, and once a navigation to the page that never reported its end; a page that
    itself keeps its scripts from answering, or never loads, does it again and fails."""

    @functools.wraps(case)
    def played(self):
        try:
            return case(self)
        except Exception:
            wedged = getattr(self.browser, "wedged", None)
            if ENGINE != "firefox" or not wedged:
                raise
        print(f"\n{self.id()}: Firefox stopped answering scripts ({wedged}); the case again in a new Firefox",
              file=sys.stderr, flush=True)
        self.tearDown()
        type(self).browser.close()
        type(self).browser = Browser(ENGINE)
        self.setUp()
        return case(self)

    return played


class BrowserCase(unittest.TestCase):
    """Test cases that share one browser of the script's engine (ENGINE), started once for
    the class; each case starts from a blank page with the console read away. `ENGINES`
    lists the engines a class runs in (the others skip it). A case that Firefox stops
    answering is played once more in a new Firefox (_again_in_a_new_firefox)."""

    ENGINES = ("chromium", "firefox", "webkit")

    def __init_subclass__(cls, **kwargs):
        super().__init_subclass__(**kwargs)
        for name, case in list(vars(cls).items()):
            if name.startswith("test") and callable(case):
                setattr(cls, name, _again_in_a_new_firefox(case))

    @classmethod
    def setUpClass(cls):
        if ENGINE not in cls.ENGINES:
            raise unittest.SkipTest(f"not in {ENGINE}")
        cls.browser = Browser(ENGINE)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def setUp(self):
        self.folders = []
        self.sites = []

    def tearDown(self):
        self.browser.reset()
        for site in self.sites:
            site.close()
        for folder in self.folders:
            shutil.rmtree(folder, ignore_errors=True)

    def serve(self, folder=None):
        """Serves `folder` (the site by default) for this case; returns the Site."""
        site = Site(folder or SITE_DIR)
        self.sites.append(site)
        return site

    def open(self, query="", folder=None, wait=START_SHOWN):
        """Serves `folder` (the site by default) and opens its page in the test mode that
        plays as usual with the page's hooks (?hooks), `query` ("&start=126") added; waits
        for `wait`. Returns the Site."""
        site = self.serve(folder)
        self.browser.get(site.url + "index.html?hooks" + query)
        if wait:
            self.browser.wait_for(wait, 60)
        return site

    def visible(self, element_id):
        return self.browser.run(f"return !document.getElementById('{element_id}').classList.contains('hidden')")

    def text(self, element_id):
        """The element's text as shown: none when it is not rendered (as Selenium's .text)."""
        return self.browser.run(f"const e = document.getElementById('{element_id}');"
                                "return e.getClientRects().length ? e.innerText : ''")

    def temporary(self, prefix):
        folder = tempfile.mkdtemp(prefix=prefix)
        self.folders.append(folder)
        return folder


def only_in(*engines):
    """Skips a case outside these engines (it needs what only they offer the test)."""
    def wrap(case):
        @functools.wraps(case)
        def run(self, *args, **kwargs):
            if ENGINE not in engines:
                raise unittest.SkipTest(f"needs {' or '.join(engines)}")
            return case(self, *args, **kwargs)
        return run
    return wrap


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


def main():
    """Runs the calling script's test cases; skips when the site has not been built."""
    global SITE_DIR, RUN_DIR, BUILD_DIR, ENGINE
    if len(sys.argv) not in (4, 5) or sys.argv[4:] and sys.argv[4] not in ENGINES:
        sys.exit(f"usage: {sys.argv[0]} SITE_DIR RUN_DIR BUILD_DIR [{' | '.join(ENGINES)}]")
    SITE_DIR, RUN_DIR, BUILD_DIR = (os.path.abspath(a) for a in sys.argv[1:4])
    ENGINE = sys.argv[4] if len(sys.argv) == 5 else "chromium"
    if not os.path.isfile(os.path.join(SITE_DIR, "index.html")):
        print(f"no web site in {SITE_DIR}: run scripts/web.sh first", file=sys.stderr)
        sys.exit(SKIP)
    if ENGINE == "firefox" and not os.path.isdir(os.path.join(HERE, "node_modules", "puppeteer-core")):
        sys.exit(f"no puppeteer-core in {HERE}/node_modules: run scripts/setup.sh --tests")
    program = unittest.main(argv=sys.argv[:1], exit=False, verbosity=2)
    sys.exit(0 if program.result.wasSuccessful() else 1)
