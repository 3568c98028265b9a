// Which of the browser's audio clocks the page believes (web/music.js): output timestamps as
// engines really report them, WebKit's in the future among them, and latency figures.
// Usage: node music_clock_test.mjs WEB_MUSIC_JS
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

// The page's module, copied under a name node takes as a module whatever package it is in.
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'music-clock-'));
const copy = path.join(folder, 'music.mjs');
fs.copyFileSync(process.argv[2], copy);
const { soundStamp, reportedLatency } = await import(pathToFileURL(copy).href);
fs.rmSync(folder, { recursive: true });

// [what, stamp, performance.now(), the context's currentTime, the previous stamp, believed]
const NOW = 8357;
const STAMPS = [
  ['heard 20 ms after it was rendered, 10 ms ago', { contextTime: 5.98, performanceTime: 8347 }, NOW, 6.0, null, true],
  ['taken this very moment', { contextTime: 6.0, performanceTime: NOW }, NOW, 6.0, null, true],
  // WebKitGTK 2.50: performanceTime is about performance.now() + contextTime x 1000.
  ['in the future, as WebKit reports it', { contextTime: 5.997, performanceTime: 14347 }, NOW, 6.0, null, false],
  ['a millisecond in the future', { contextTime: 5.99, performanceTime: NOW + 1 }, NOW, 6.0, null, false],
  ['kept by a suspended context for 2 s', { contextTime: 4.0, performanceTime: NOW - 2000 }, NOW, 4.0, null, false],
  ['none yet (a context that has not started)', { contextTime: 0, performanceTime: 0 }, NOW, 0, null, false],
  ['not a number', { contextTime: NaN, performanceTime: 8350 }, NOW, 6.0, null, false],
  ['infinite', { contextTime: 5.9, performanceTime: Infinity }, NOW, 6.0, null, false],
  ['missing', null, NOW, 6.0, null, false],
  ['its context time past what was rendered', { contextTime: 6.5, performanceTime: 8350 }, NOW, 6.0, null, false],
  ['its context time 2 s behind what was rendered', { contextTime: 4.0, performanceTime: 8350 }, NOW, 6.0, null, false],
  ['after an earlier one', { contextTime: 5.98, performanceTime: 8347 }, NOW, 6.0,
    { contextTime: 5.96, performanceTime: 8327 }, true],
  ['the same as the last one', { contextTime: 5.98, performanceTime: 8347 }, NOW, 6.0,
    { contextTime: 5.98, performanceTime: 8347 }, true],
  ['its context time going back', { contextTime: 5.90, performanceTime: 8347 }, NOW, 6.0,
    { contextTime: 5.96, performanceTime: 8327 }, false],
  ['its moment going back', { contextTime: 5.98, performanceTime: 8300 }, NOW, 6.0,
    { contextTime: 5.96, performanceTime: 8327 }, false],
];

// [what, outputLatency, baseLatency, seconds counted]
const LATENCIES = [
  ['both reported', 0.02, 0.005, 0.025],
  ['no outputLatency (older engines)', undefined, 0.01, 0.01],
  ['neither', undefined, undefined, 0],
  ['a negative figure', -0.5, 0.01, 0.01],
  ['not a number', NaN, NaN, 0],
  ['implausibly long', 30, 0.01, 0.01],
  ['long but plausible, both together capped', 0.9, 0.9, 1],
];

let failed = 0;
const check = (what, run) => {
  try {
    run();
    console.log(`ok: ${what}`);
  } catch (error) {
    failed += 1;
    console.log(`FAIL: ${what}: ${error.message}`);
  }
};
for (const [what, stamp, now, rendered, previous, believed] of STAMPS) {
  check(`timestamp ${what}: ${believed ? 'believed' : 'refused'}`,
        () => assert.equal(soundStamp(stamp, now, rendered, previous), believed));
}
for (const [what, output, base, seconds] of LATENCIES) {
  check(`latency ${what}: ${seconds} s`, () => assert.ok(Math.abs(reportedLatency(output, base) - seconds) < 1e-12,
                                                      `got ${reportedLatency(output, base)}`));
}
process.exit(failed ? 1 : 0);
