"""Starting and steering the page: the start screen is a focused button that starts on Space,
Enter, a printable key, a click or a tap, never on Tab, modifiers or other keys; on touch
screens it says "tap to start"; the full-screen button can be reached with Tab and pressed
with the keyboard, while a button once clicked with the mouse takes no later key.
Usage: test_input.py SITE_DIR RUN_DIR BUILD_DIR"""

import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import webtest

START_SHOWN = "!document.getElementById('start').classList.contains('hidden')"
STARTED = "window.demoTime !== undefined"
FOCUSED = "return document.activeElement.id || document.activeElement.tagName"
FULL_SCREEN = "return document.fullscreenElement !== null"


class InputTest(unittest.TestCase):
    def setUp(self):
        self.site = webtest.Site(webtest.SITE_DIR)
        self.browser = webtest.Browser()
        self.driver = self.browser.driver

    def tearDown(self):
        self.browser.close()
        self.site.close()

    def open(self):
        self.driver.get(self.site.url + "index.html?hooks")
        self.browser.wait_for(START_SHOWN, 60)

    def press(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def quiet_for_a_moment(self):
        """Nothing a key press starts shows within half a second: the demo has not started."""
        time.sleep(0.5)
        self.assertFalse(self.driver.execute_script("return " + STARTED), "the demo started")

    def test_keys_that_start_and_keys_that_do_not(self):
        self.open()
        self.assertEqual(self.driver.find_element(By.ID, "action").text, "click or press a key to start")
        self.assertEqual(self.driver.execute_script(FOCUSED), "start")
        self.assertEqual(self.driver.find_element(By.ID, "start").tag_name, "button")
        for key in (Keys.SHIFT, Keys.CONTROL, Keys.ALT, Keys.ESCAPE, Keys.ARROW_DOWN, Keys.PAGE_DOWN):
            with self.subTest(key=repr(key)):
                self.press(key)
        self.quiet_for_a_moment()

        # Tab reaches the full-screen button, Enter presses it; the focus comes back to the start.
        self.press(Keys.TAB)
        self.assertEqual(self.driver.execute_script(FOCUSED), "fullscreen")
        self.quiet_for_a_moment()
        self.press(Keys.ENTER)
        self.browser.wait_for("document.fullscreenElement !== null", 10)
        self.assertEqual(self.driver.execute_script(FOCUSED), "start")
        self.quiet_for_a_moment()

        self.press(Keys.SPACE)
        self.browser.wait_for("window.demoTime > 0.5", 30)
        self.assertTrue(self.driver.execute_script(FULL_SCREEN))

        # Running: the full-screen button clicked with the mouse does not keep the keys.
        button = self.driver.find_element(By.ID, "fullscreen")
        ActionChains(self.driver).move_to_element(button).click().perform()
        self.browser.wait_for("document.fullscreenElement === null", 10)
        self.assertNotEqual(self.driver.execute_script(FOCUSED), "fullscreen")
        self.press(Keys.SPACE)
        self.press(Keys.ENTER)
        time.sleep(0.5)
        self.assertFalse(self.driver.execute_script(FULL_SCREEN), "a key pressed the clicked button again")
        # Reached with Tab it does (the focus may pass the browser's own controls first).
        for _ in range(3):
            self.press(Keys.TAB)
            if self.driver.execute_script(FOCUSED) == "fullscreen":
                break
        self.assertEqual(self.driver.execute_script(FOCUSED), "fullscreen")
        self.press(Keys.ENTER)
        self.browser.wait_for("document.fullscreenElement !== null", 10)
        self.assertEqual(self.browser.errors(), [])

    def test_printable_key_starts(self):
        self.open()
        self.press("x")
        self.browser.wait_for("window.demoTime > 0.5", 30)
        self.assertFalse(self.driver.execute_script(FULL_SCREEN))

    def test_tap_starts_on_a_touch_screen(self):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        self.open()
        self.assertEqual(self.driver.find_element(By.ID, "action").text, "tap to start")
        self.quiet_for_a_moment()
        for kind, points in (("touchStart", [{"x": 195, "y": 600}]), ("touchEnd", [])):
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})
        self.browser.wait_for("window.demoTime > 0.5", 30)
        self.assertEqual(self.driver.execute_script("return window.demoAudioState()"), "running")
        self.assertEqual(self.browser.errors(), [])


if __name__ == "__main__":
    webtest.main()
