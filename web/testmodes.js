// The page's test modes, for the browser tests and for measuring:
//   ?test&fps=60&frames=480,2880[&digests]  renders frames as vook-capture does, without
//       music, and leaves their canvases in window.demoTestFrames (and with &digests the
//       per-scene digests in window.demoTestDigests); window.demoTestDone when finished;
//   ?bench[&fps=10]  times the whole timeline with the music's spectrum and shows
//       vook-capture --bench's table, also left in window.demoBench;
//   ?hooks  plays as usual, with the hooks below.
// In every test mode a failure leaves its message in window.demoTestError. The hooks of a
// playing page: window.demoTime, the demo time of the last frame; window.demoSpectrum(bin),
// the spectrum the scenes read; window.demoProgram(), the program instance in use;
// window.demoAudioState() and window.demoAudioContext(), its audio; window.demoMusicLag(),
// how far (ms) the music heard trails the clock. Outside the test modes none of these exist.
import { loadDemo, canvasBytes, spectrumBin, DEMO_SECONDS, SAMPLE_RATE } from './program.js';
import { $, show, setLoadingText } from './interface.js';

const breathe = () => new Promise((resolve) => setTimeout(resolve, 0));

function base64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

function setRate(program, params) {
  const rate = params.get('fps') || '60';
  if (!program.ccall('webSetFrameRate', 'number', ['string'], [rate])) throw new Error(`bad fps: ${rate}`);
}

// Runs step(k) for k = 0, 1, ... while more(k), showing the canvas and `status(k)` and letting
// the page breathe every tenth of a second.
async function renderAll(presenter, program, more, step, status) {
  let breath = performance.now();
  for (let k = 0; more(k); ++k) {
    step(k);
    if (performance.now() - breath > 100) {
      presenter.show(canvasBytes(program));
      setLoadingText(status(k));
      await breathe();
      breath = performance.now();
    }
  }
  presenter.show(canvasBytes(program));
  show('loading', false);
}

// Renders every frame from 0 to the largest one asked for at the fixed rate, with a silent
// spectrum.
export async function runTest(params, presenter) {
  const program = await loadDemo({ withMusic: false, onChange: () => {} }).first();
  setRate(program, params);
  const frames = (params.get('frames') || '').split(',').filter((s) => s !== '').map(Number);
  if (frames.length === 0 || !frames.every((k) => Number.isInteger(k) && k >= 0 && k < 2 ** 31)) {
    throw new Error('frames must be a list of frame numbers, e.g. frames=480,2880');
  }
  const wanted = new Set(frames);
  const last = Math.max(...frames);
  const result = {};
  const digests = params.has('digests');
  await renderAll(presenter, program, (k) => k <= last, (k) => {
    program._webRenderFrame(k);
    if (wanted.has(k)) result[k] = base64(canvasBytes(program));
    if (digests) program._webDigestFrame(k);
  }, (k) => `test: frame ${k} of ${last}`);
  window.demoTestFrames = result;
  if (digests) window.demoTestDigests = program.UTF8ToString(program._webDigestTable());
  window.demoTestDone = true;
}

// Renders the timeline at the fixed rate (60 fps unless &fps=) as fast as it can, with the
// music's spectrum as vook-capture takes it.
export async function runBench(params, presenter) {
  const downloads = loadDemo({ withMusic: true, onChange: () => {} });
  const program = await downloads.first();
  const { buffer } = await downloads.music;
  downloads.giveMusic(program);
  setRate(program, params);
  const time = (k) => program._webFrameTime(k);
  await renderAll(presenter, program, (k) => time(k) <= DEMO_SECONDS, (k) => {
    if (buffer) program._webMusicAt(Math.round(time(k) * SAMPLE_RATE));
    program._webBenchFrame(k);
  }, (k) => `bench: ${time(k).toFixed(1)} s`);
  const table = program.UTF8ToString(program._webBenchTable());
  $('report').textContent = `${navigator.userAgent}\n\n${table}`;
  show('report', true);
  window.demoBench = table;
}

// The hooks of a playing session (see createSession).
export function exposeHooks(session) {
  Object.defineProperty(window, 'demoTime', { get: session.time, configurable: true });
  window.demoSpectrum = (bin) => spectrumBin(session.program(), bin);
  window.demoProgram = session.program;
  window.demoAudioState = session.music.state;
  window.demoAudioContext = session.music.context;
  window.demoMusicLag = session.music.lag;
}

// A failure, for the test that waits for the page.
export function reportFailure(error) {
  window.demoTestError = String(error.message || error);
  window.demoTestDone = true;
}
