// Drives the system's Firefox through WebDriver BiDi (puppeteer-core) for the browser tests:
// one JSON request a line on standard input, one JSON answer a line on standard output, in
// order. Firefox runs with a window on the display in DISPLAY and the profile folder given.
// Usage: node firefox.mjs PROFILE_DIR
import readline from 'node:readline';
import puppeteer from 'puppeteer-core';

const profile = process.argv[2];
const browser = await puppeteer.launch({
  browser: 'firefox',
  protocol: 'webDriverBiDi',
  executablePath: '/usr/bin/firefox-esr',
  headless: false,
  userDataDir: profile,
  defaultViewport: null,
  args: ['--no-remote'],
  extraPrefsFirefox: {
    // Sound may start without a gesture only where the tests say so themselves; the page's
    // own gestures are real input events.
    'media.autoplay.default': 0,
    'media.autoplay.blocking_policy': 0,
    'full-screen-api.warning.timeout': 0,
    'full-screen-api.transition-duration.enter': '0 0',
    'full-screen-api.transition-duration.leave': '0 0',
    'browser.shell.checkDefaultBrowser': false,
  },
});
let [page] = await browser.pages();

// The console since the last read, as Selenium's log entries: SEVERE for errors and uncaught
// exceptions, WARNING for warnings.
let consoleEntries = [];
const LEVELS = { error: 'SEVERE', warn: 'WARNING', warning: 'WARNING' };
function watch(target) {
  target.on('console', (message) => {
    consoleEntries.push({ level: LEVELS[message.type()] || 'INFO', message: message.text() });
  });
  target.on('pageerror', (error) => {
    consoleEntries.push({ level: 'SEVERE', message: `uncaught: ${error.message || error}` });
  });
}
watch(page);

const handlers = {
  async goto({ url }) {
    await page.goto(url, { waitUntil: 'load', timeout: 120000 });
  },
  // `body` is a script body as for Selenium's execute_script: its `return` value, awaited.
  async run({ body }) {
    return page.evaluate(`(async () => { ${body} })()`);
  },
  async keys({ keys }) {
    for (const key of keys) await page.keyboard.press(key === 'Space' ? ' ' : key);
  },
  async click({ selector, count }) {
    await page.click(selector, { count: count || 1 });
  },
  // Without a width: the window's own viewport again.
  async viewport({ width, height, ratio }) {
    try {
      await page.setViewport({ width, height, deviceScaleFactor: ratio });
    } catch (error) {
      // puppeteer sends a screen orientation override beside the viewport, a command Firefox
      // ESR 140 (Debian 12 before its updates) does not know; the viewport itself is set, and
      // the tests ask for no orientation.
      if (!/unknown command emulation\.setScreenOrientationOverride/.test(String(error && error.message))) throw error;
    }
  },
  // A new tab in place of the page: no viewport or other override left. (Lifting an override
  // with page.setViewport(null) can take this Firefox minutes.)
  async fresh() {
    const old = page;
    page = await browser.newPage();
    watch(page);
    await old.close();
    await page.bringToFront();
  },
  async screenshot({ path }) {
    await page.screenshot({ path });
  },
  async console() {
    const entries = consoleEntries;
    consoleEntries = [];
    return entries;
  },
  async quit() {
    await browser.close();
    process.exit(0);
  },
};

// Every request fails once it has taken a minute (a navigation two), as Selenium's script
// timeout does: WebDriver BiDi has no timeout of its own for a script, and puppeteer's own
// (protocolTimeout) comes only after three minutes. The answer then says "longer than", which
// the tests take for a Firefox that no longer answers.
const LIMITS = { goto: 130000, quit: 30000 };
function inTime(op, work) {
  const limit = LIMITS[op] || 60000;
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${op} took longer than ${limit / 1000} s`)), limit);
  });
  return Promise.race([work, late]).finally(() => clearTimeout(timer));
}

const lines = readline.createInterface({ input: process.stdin });
for await (const line of lines) {
  const { op, ...args } = JSON.parse(line);
  let answer;
  try {
    const value = await inTime(op, handlers[op](args));
    answer = { value: value === undefined ? null : value };
  } catch (error) {
    answer = { error: String(error && error.message ? error.message : error) };
  }
  process.stdout.write(JSON.stringify(answer) + '\n');
}
await browser.close();
