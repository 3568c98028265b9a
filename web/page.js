// The page around the demo: loads the program, media/*.png and demo.mp3 from beside the page,
// shows the start screen, plays the music and draws one frame per requestAnimationFrame.
// index.html?test&fps=60&frames=480,2880 renders frames as demo-capture does, without music,
// and hands their canvases to the caller; index.html?bench times the whole timeline;
// index.html?start=120 begins the demo 120 s in (to see the end without waiting).
// For tests: window.demoTime is the demo time of the last frame, window.demoSpectrum(bin)
// the spectrum the scenes read, window.demoProgram() the program instance in use,
// window.demoAudioContext() its audio context and window.demoMusicLag() how far (ms) the
// music heard trails the clock.
'use strict';

(() => {
  const SAMPLE_RATE = 44100;
  const DEMO_SECONDS = 128;
  const CANVAS_BYTES = CANVAS_WIDTH * CANVAS_HEIGHT * 4;
  const MUSIC_FILE = 'demo.mp3';

  const params = new URLSearchParams(location.search);
  const $ = (id) => document.getElementById(id);
  const show = (id, shown) => $(id).classList.toggle('hidden', !shown);
  const say = (text) => { $('note').textContent = text; };
  const screen = $('screen');

  const present = createPresenter(screen);
  placeScreen(screen);
  window.addEventListener('resize', () => placeScreen(screen));

  // Fetched once; a new program instance for "play again" gets the same data.
  const media = new Map();  // path -> Uint8Array
  let music = null;         // AudioBuffer at 44,100 Hz; null when the demo runs silently
  let program = null;       // the program instance in use

  const canvasBytes = () => {
    const at = program._webScreenPixels();
    return program.HEAPU8.subarray(at, at + CANVAS_BYTES);
  };
  const presentCanvas = () => { if (present) present(canvasBytes()); };
  const breathe = () => new Promise((resolve) => setTimeout(resolve, 0));

  async function fetchBytes(path) {
    const response = await fetch(path);
    if (!response.ok) throw new Error(`${path}: ${response.status} ${response.statusText}`);
    return new Uint8Array(await response.arrayBuffer());
  }

  // The browser decodes the MP3; an offline context resamples it to 44,100 Hz, so the
  // spectrum's bins mean what they mean natively, whatever rate the output device runs at.
  async function decodeMusic() {
    const bytes = await fetchBytes(MUSIC_FILE);
    return new OfflineAudioContext(2, 1, SAMPLE_RATE).decodeAudioData(bytes.buffer);
  }

  // Fetches the pictures the program lists and, when asked, the music. A missing picture
  // leaves its slot empty, a missing soundtrack leaves the demo silent, as natively.
  async function fetchData(withMusic) {
    const paths = [];
    for (let i = 0; i < program._webMediaFileCount(); ++i) {
      paths.push(program.UTF8ToString(program._webMediaFilePath(i)));
    }
    const total = paths.length + (withMusic ? 1 : 0);
    let done = 0;
    const progress = () => { $('loading').textContent = `loading… ${done} / ${total}`; };
    const count = (promise) => promise.then(() => { ++done; progress(); });
    progress();
    const jobs = paths.map((path) => count(fetchBytes(path).then(
      (bytes) => { media.set(path, bytes); },
      (error) => { console.warn(`${error.message}: that picture stays empty`); })));
    if (withMusic) {
      jobs.push(count(decodeMusic().then(
        (buffer) => { music = buffer; },
        (error) => { say(`No music (${error.message || error.name}): the demo runs silently.`); })));
    }
    await Promise.all(jobs);
  }

  // The program's start-up on the fetched data: the image table reads media/ as natively.
  function setUpProgram() {
    program.FS.mkdir('media');
    for (const [path, bytes] of media) program.FS.writeFile(path, bytes);
    program._webInit();
    if (!music) return;
    const count = music.length;
    const at = program._webMusicChannels(count);
    if (!at) return;
    const left = music.getChannelData(0);
    const right = music.numberOfChannels > 1 ? music.getChannelData(1) : left;
    program.HEAPF32.set(left, at / 4);
    program.HEAPF32.set(right, at / 4 + count);
    program._webMusicMix();
  }

  // ---- playing -------------------------------------------------------------------------

  let audio = null;      // AudioContext, made on the first start gesture
  let source = null;     // the music's AudioBufferSourceNode playing now
  let musicStart = 0;    // audio clock time at which the music's position 0 is (or would be) heard
  let clockZero = 0;     // performance.now() at which the demo clock reads 0
  let nextCheck = 0;     // performance.now() from which the music is checked against the clock
  // Where the next start begins, in demo seconds: ?start=S for the first, 0 for "play again".
  let startSeconds = Math.max(0, Math.min(DEMO_SECONDS, Number(params.get('start')) || 0));

  // The browser's tick count: milliseconds, wrapping mod 2^32 like SDL_GetTicks.
  const ticks = () => Math.floor(performance.now()) >>> 0;

  // The music follows the clock: when what is heard is off by more than this (a slow start of
  // the audio, a suspended context, the device's clock against the page's), it starts again
  // where it should be; it is looked at again only after MUSIC_SETTLE_MS.
  const MUSIC_TOLERANCE_S = 0.03;
  const MUSIC_SETTLE_MS = 500;

  // When audio clock time c is heard, in performance.now() milliseconds: the output timestamp
  // pairs the audio clock time being heard with the moment it is, so the device's latency
  // counts; without one, what the context renders is heard after its reported latency.
  function heardAt(c) {
    const stamp = audio.getOutputTimestamp ? audio.getOutputTimestamp() : null;
    if (stamp && stamp.performanceTime > 0) return stamp.performanceTime + (c - stamp.contextTime) * 1000;
    const latency = (audio.outputLatency || 0) + (audio.baseLatency || 0);
    return performance.now() + (c - audio.currentTime + latency) * 1000;
  }

  // The music position heard now, in seconds: never past what the context has rendered (a
  // suspended context keeps its last output timestamp).
  function musicHeard() {
    const latency = Math.max(0, heardAt(audio.currentTime) - performance.now()) / 1000;
    return audio.currentTime - latency - musicStart;
  }

  // Plays the music from where the clock says it should be heard: the source starts a little
  // ahead, at audio time `when`, with the position due when that is heard.
  function playFromClock() {
    if (source) source.stop();
    source = null;
    const when = audio.currentTime + 0.05;
    let offset = (heardAt(when) - clockZero) / 1000;
    if (offset >= music.duration) return;
    const delay = Math.max(0, -offset);
    offset = Math.max(0, offset);
    source = audio.createBufferSource();
    source.buffer = music;
    source.connect(audio.destination);
    source.start(when + delay, offset);
    musicStart = when + delay - offset;
    nextCheck = performance.now() + MUSIC_SETTLE_MS;
  }

  // Once per frame: starts the music once the audio runs, and again whenever it is off.
  function followClock() {
    if (!audio || audio.state !== 'running' || performance.now() < nextCheck) return;
    const due = (performance.now() - clockZero) / 1000;
    if (!source || (due < music.duration && Math.abs(musicHeard() - due) > MUSIC_TOLERANCE_S)) playFromClock();
  }

  function startMusic() {
    if (!music) return;
    try {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!audio) {
        try {
          audio = new Context({ sampleRate: SAMPLE_RATE });
        } catch (error) {
          audio = new Context();
        }
      }
      audio.resume();
      if (source) source.stop();
      source = null;
      nextCheck = 0;
      setTimeout(() => {
        if (audio.state !== 'running') say('The browser did not start the audio: the demo runs silently.');
      }, 2000);
    } catch (error) {
      audio = null;
      say(`No audio (${error.message}): the demo runs silently.`);
    }
  }

  function frame() {
    if (audio && music) {
      followClock();
      // The spectrum of the samples being heard now.
      if (source) program._webMusicAt(Math.round(musicHeard() * SAMPLE_RATE));
    }
    const t = program._webFrame(ticks());
    window.demoTime = t;
    presentCanvas();
    if (t >= DEMO_SECONDS) {
      document.body.classList.remove('playing');
      show('again', true);
      return;
    }
    requestAnimationFrame(frame);
  }

  // The music and the clock start together, as natively.
  function begin() {
    show('start', false);
    show('again', false);
    document.body.classList.add('playing');
    startMusic();
    clockZero = performance.now() - startSeconds * 1000;
    program._webStart((ticks() - Math.round(startSeconds * 1000)) >>> 0);
    requestAnimationFrame(frame);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.fullscreenEnabled) document.documentElement.requestFullscreen().catch(() => {});
  }

  function listen() {
    let ready = true;
    const start = () => {
      if (!ready) return;
      ready = false;
      begin();
    };
    document.addEventListener('keydown', (event) => {
      if (event.repeat || ['Shift', 'Control', 'Alt', 'Meta', 'Escape'].includes(event.key)) return;
      if (event.key === 'f' || event.key === 'F') toggleFullscreen();
      if (!$('start').classList.contains('hidden')) start();
    });
    document.addEventListener('click', () => {
      if (!$('start').classList.contains('hidden')) start();
    });
    document.addEventListener('dblclick', toggleFullscreen);
    // The pointer hides while the demo plays and shows again for a while when moved.
    let pointerTimer = 0;
    document.addEventListener('mousemove', () => {
      document.body.classList.add('pointer');
      clearTimeout(pointerTimer);
      pointerTimer = setTimeout(() => document.body.classList.remove('pointer'), 2000);
    });
    $('fullscreen').addEventListener('click', (event) => {
      event.stopPropagation();
      toggleFullscreen();
    });
    if (!document.fullscreenEnabled) show('fullscreen', false);
    $('again').querySelector('button').addEventListener('click', async (event) => {
      event.stopPropagation();
      show('again', false);
      startSeconds = 0;
      program = await createVook();
      setUpProgram();
      begin();
    });
  }

  window.demoSpectrum = (bin) => program.HEAPF32[program._webSpectrum() / 4 + bin];
  window.demoProgram = () => program;
  window.demoAudioState = () => (audio ? audio.state : 'none');
  window.demoAudioContext = () => audio;
  // How far the music heard trails the clock, in milliseconds (null without music).
  window.demoMusicLag = () => (audio && source ? (performance.now() - clockZero) - musicHeard() * 1000 : null);

  async function play() {
    await fetchData(true);
    setUpProgram();
    show('loading', false);
    show('start', true);
    listen();
  }

  // ---- test and benchmark modes ------------------------------------------------------

  function base64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');

  function setRate() {
    const rate = params.get('fps') || '60';
    if (!program.ccall('webSetFrameRate', 'number', ['string'], [rate])) throw new Error(`bad fps: ${rate}`);
  }

  // Renders every frame from 0 to the largest one asked for at the fixed rate, with a silent
  // spectrum; window.demoTestFrames maps each asked frame to its canvas (76,800 RGBA bytes,
  // base64). With &digests, window.demoTestDigests holds the SHA-256 of every frame's canvas.
  async function runTest() {
    await fetchData(false);
    setUpProgram();
    setRate();
    const frames = (params.get('frames') || '').split(',').filter((s) => s !== '').map(Number);
    if (frames.length === 0 || !frames.every((k) => Number.isInteger(k) && k >= 0 && k < 2 ** 31)) {
      throw new Error('frames must be a list of frame numbers, e.g. frames=480,2880');
    }
    const wanted = new Set(frames);
    const last = Math.max(...frames);
    const result = {};
    const digests = params.has('digests') ? [] : null;
    let breath = performance.now();
    for (let k = 0; k <= last; ++k) {
      program._webRenderFrame(k);
      if (wanted.has(k)) result[k] = base64(canvasBytes());
      if (digests) digests.push(hex(await crypto.subtle.digest('SHA-256', canvasBytes().slice())));
      if (performance.now() - breath > 100) {
        presentCanvas();
        $('loading').textContent = `test: frame ${k} of ${last}`;
        await breathe();
        breath = performance.now();
      }
    }
    presentCanvas();
    show('loading', false);
    window.demoTestFrames = result;
    if (digests) window.demoTestDigests = digests;
    window.demoTestDone = true;
  }

  // Renders the timeline at the fixed rate (60 fps unless &fps=) as fast as it can, with the
  // music's spectrum as demo-capture takes it, and shows demo-capture's --bench table.
  async function runBench() {
    await fetchData(true);
    setUpProgram();
    setRate();
    let breath = performance.now();
    for (let k = 0; program._webFrameTime(k) <= DEMO_SECONDS; ++k) {
      if (music) program._webMusicAt(Math.round(program._webFrameTime(k) * SAMPLE_RATE));
      program._webBenchFrame(k);
      if (performance.now() - breath > 100) {
        presentCanvas();
        $('loading').textContent = `bench: ${program._webFrameTime(k).toFixed(1)} s`;
        await breathe();
        breath = performance.now();
      }
    }
    const table = program.UTF8ToString(program._webBenchTable());
    show('loading', false);
    $('report').textContent = `${navigator.userAgent}\n\n${table}`;
    show('report', true);
    window.demoBench = table;
  }

  async function main() {
    if (!present) throw new Error('this browser cannot show WebGL');
    program = await createVook();
    if (params.has('test') || params.has('bench')) show('fullscreen', false);
    if (params.has('test')) await runTest();
    else if (params.has('bench')) await runBench();
    else await play();
  }

  main().catch((error) => {
    $('loading').textContent = `The demo cannot run here: ${error.message || error}`;
    show('loading', true);
    window.demoTestError = String(error.message || error);
    window.demoTestDone = true;
  });
})();
