// The page around the demo: fetches the program, media/*.png and demo.mp3 from beside the page
// all at once, showing the bytes received; shows the start screen as soon as the program and
// the pictures are in (saying so while the music still loads), starts on a click, a tap or a
// key, plays the music and draws one frame per requestAnimationFrame.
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
  const PROGRAM_FILE = 'vook.wasm';
  const MUSIC_FILE = 'demo.mp3';

  const params = new URLSearchParams(location.search);
  const $ = (id) => document.getElementById(id);
  const shown = (id) => !$(id).classList.contains('hidden');
  const show = (id, visible) => $(id).classList.toggle('hidden', !visible);
  const say = (text) => { $('note').textContent = text; };
  const screen = $('screen');

  const presenter = createPresenter(screen);
  if (presenter) keepScreenFitted(screen, presenter);

  // Fetched once; a new program instance for "play again" gets the same data.
  const loader = createLoader(showProgress);
  let programBytes = null;  // vook.wasm
  const media = new Map();  // path -> Uint8Array
  let music = null;         // AudioBuffer at 44,100 Hz; null when the demo runs silently
  let musicState = 'none';  // 'loading', 'decoding', then 'ready' or 'none'
  let program = null;       // the program instance in use

  const canvasBytes = () => {
    const at = program._webScreenPixels();
    return program.HEAPU8.subarray(at, at + CANVAS_BYTES);
  };
  const presentCanvas = () => { if (presenter) presenter.show(canvasBytes()); };
  const breathe = () => new Promise((resolve) => setTimeout(resolve, 0));
  const percent = (part) => Math.floor((100 * part.received) / Math.max(1, part.expected));

  // ---- loading --------------------------------------------------------------------------

  // The loading screen counts the bytes of everything; the start screen, while the music is
  // the one thing still missing, those of the music.
  function showProgress() {
    const all = loader.progress();
    if (all.expected > 0) {
      $('progress').value = all.received / all.expected;
      $('loading-text').textContent = `loading… ${percent(all)} %`;
    }
    if (musicState === 'loading') {
      $('music-status').textContent = `loading the music… ${percent(loader.progress([MUSIC_FILE]))} %`;
    } else {
      $('music-status').textContent = musicState === 'decoding' ? 'preparing the music…' : '';
    }
  }

  function setLoadingText(text) {
    $('loading-text').textContent = text;
    $('progress').classList.add('hidden');
  }

  // The browser decodes the MP3; an offline context resamples it to 44,100 Hz, so the
  // spectrum's bins mean what they mean natively, whatever rate the output device runs at.
  // Resolves to the AudioBuffer, or to null (saying why) when there is no music to play.
  async function loadMusic() {
    musicState = 'loading';
    try {
      const bytes = await loader.fetch(MUSIC_FILE, 'low');
      musicState = 'decoding';
      showProgress();
      return await new OfflineAudioContext(2, 1, SAMPLE_RATE).decodeAudioData(bytes.buffer);
    } catch (error) {
      say(`No music (${error.message || error.name}): the demo runs silently.`);
      return null;
    }
  }

  // A missing picture leaves its slot empty, as natively.
  function loadPicture(path) {
    return loader.fetch(path).then(
      (bytes) => { media.set(path, bytes); },
      (error) => { console.warn(`${error.message}: that picture stays empty`); });
  }

  const createProgram = () => createVook({ wasmBinary: programBytes });

  // Asks for the program, the pictures and the music (when wanted) at once, the music last:
  // the browser then serves the small files first, and the start screen comes early. Resolves
  // when the program is set up on its pictures, with the music's promise (see loadMusic).
  async function load(withMusic) {
    const programLoaded = loader.fetch(PROGRAM_FILE, 'high');
    const listed = typeof SITE_FILES === 'undefined' ? [] : SITE_FILES.map(([path]) => path);
    const asked = new Set(listed.filter((path) => path.startsWith('media/')));
    const pictures = [...asked].map(loadPicture);
    const musicLoaded = withMusic ? loadMusic() : Promise.resolve(null);
    programBytes = await programLoaded;
    program = await createProgram();
    // The program's own list decides; it names the pictures a missing or stale list left out.
    for (let i = 0; i < program._webMediaFileCount(); ++i) {
      const path = program.UTF8ToString(program._webMediaFilePath(i));
      if (!asked.has(path)) {
        asked.add(path);
        pictures.push(loadPicture(path));
      }
    }
    await Promise.all(pictures);
    setUpProgram();
    return { musicLoaded };
  }

  // The program's start-up on the fetched data: the image table reads media/ as natively.
  function setUpProgram() {
    program.FS.mkdir('media');
    for (const [path, bytes] of media) program.FS.writeFile(path, bytes);
    program._webInit();
    if (music) setUpMusic();
  }

  // The decoded music, mixed to mono inside the program for its spectrum.
  function setUpMusic() {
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

  // The browser's clocks are checked before they are believed: some engines report output
  // timestamps in the future (and the music heard would then never seem to advance).
  const MAX_STAMP_AGE_MS = 500;
  const MAX_LATENCY_S = 1;
  let lastStamp = null;  // the last output timestamp seen, to refuse one that goes back

  // The output timestamp when it is sound: finite, its moment not in the future and at most
  // MAX_STAMP_AGE_MS old (a suspended context keeps its last one), its context time not past
  // what the context has rendered, neither time going back; otherwise null.
  function soundStamp() {
    if (!audio.getOutputTimestamp) return null;
    const stamp = audio.getOutputTimestamp();
    const now = performance.now();
    if (!stamp || !Number.isFinite(stamp.contextTime) || !Number.isFinite(stamp.performanceTime)) return null;
    const { contextTime, performanceTime } = stamp;
    const previous = lastStamp;
    lastStamp = { contextTime, performanceTime };
    const sound = performanceTime > 0 && performanceTime <= now && now - performanceTime <= MAX_STAMP_AGE_MS &&
      contextTime >= 0 && contextTime <= audio.currentTime &&
      audio.currentTime - contextTime <= MAX_LATENCY_S &&
      (!previous || (contextTime >= previous.contextTime && performanceTime >= previous.performanceTime));
    return sound ? lastStamp : null;
  }

  // The latency the context reports for what it renders, in seconds: 0 where a figure is
  // missing or not a plausible latency.
  function reportedLatency() {
    const plausible = (value) => (Number.isFinite(value) && value >= 0 && value <= MAX_LATENCY_S ? value : 0);
    return Math.min(MAX_LATENCY_S, plausible(audio.outputLatency) + plausible(audio.baseLatency));
  }

  // When audio clock time c is heard, in performance.now() milliseconds: a sound output
  // timestamp pairs the audio clock time being heard with the moment it is, so the device's
  // latency counts; without one, what the context renders is heard after its reported latency.
  function heardAt(c) {
    const stamp = soundStamp();
    if (stamp) return stamp.performanceTime + (c - stamp.contextTime) * 1000;
    return performance.now() + (c - audio.currentTime + reportedLatency()) * 1000;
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

  // Browsers let sound start only from a gesture: the context is made and resumed in it, even
  // when the music is still loading and starts later.
  function openAudio() {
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
    } catch (error) {
      audio = null;
      say(`No audio (${error.message}): the demo runs silently.`);
    }
  }

  function startMusic() {
    if (!music || !audio) return;
    try {
      audio.resume();
      // The music itself starts in the first frame in which the audio runs (followClock).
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
      $('again').querySelector('button').focus({ preventScroll: true });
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

  // Space, Enter and the printable keys start; Tab, modifiers, arrows and function keys do not.
  const startsDemo = (event) => !event.ctrlKey && !event.altKey && !event.metaKey &&
    (event.key === 'Enter' || [...event.key].length === 1);
  const activatesButton = (event) => event.key === ' ' || event.key === 'Enter';
  const touchFirst = () => window.matchMedia('(pointer: coarse)').matches;

  // The start screen takes a gesture once the program is set up; the demo begins as soon as
  // the music is also settled (decoded, or known to be missing).
  function listen(musicLoaded) {
    let musicSettled = false;
    let wanted = false;
    let started = false;
    const tryBegin = () => {
      if (!wanted || !musicSettled || started) return;
      started = true;
      begin();
    };
    const start = () => {
      if (!shown('start') || wanted) return;
      wanted = true;
      if (music || musicState === 'loading' || musicState === 'decoding') openAudio();
      if (!musicSettled) $('action').textContent = 'the demo starts when the music is in';
      tryBegin();
    };
    musicLoaded.then((buffer) => {
      music = buffer;
      musicState = buffer ? 'ready' : 'none';
      if (music) setUpMusic();
      showProgress();
      musicSettled = true;
      tryBegin();
    });

    const prompt = () => {
      if (!wanted) $('action').textContent = touchFirst() ? 'tap to start' : 'click or press a key to start';
    };
    prompt();
    window.matchMedia('(pointer: coarse)').addEventListener('change', prompt);
    show('loading', false);
    show('start', true);
    $('start').focus({ preventScroll: true });

    document.addEventListener('keydown', (event) => {
      if (event.repeat) return;
      // A key meant for another focused button (the keyboard's way to it) stays with it.
      const onButton = event.target instanceof HTMLButtonElement && event.target !== $('start');
      if (onButton && activatesButton(event)) return;
      // The start (which opens the audio) comes first: a full-screen request may use up the
      // key press's activation, and an audio context made after it stays suspended.
      if (shown('start') && startsDemo(event)) {
        event.preventDefault();
        start();
      }
      if ((event.key === 'f' || event.key === 'F') && !event.ctrlKey && !event.altKey && !event.metaKey) {
        toggleFullscreen();
      }
    });
    document.addEventListener('click', start);
    document.addEventListener('dblclick', toggleFullscreen);
    // The pointer hides while the demo plays and shows again for a while when moved.
    let pointerTimer = 0;
    document.addEventListener('mousemove', () => {
      document.body.classList.add('pointer');
      clearTimeout(pointerTimer);
      pointerTimer = setTimeout(() => document.body.classList.remove('pointer'), 2000);
    });
    // A button clicked with the pointer gives its focus back, so that Space or Enter pressed
    // later does not press it again; reached with Tab, it keeps the focus and its keys. On the
    // start screen the focus goes back to the start button, the next thing to press.
    $('fullscreen').addEventListener('click', (event) => {
      event.stopPropagation();
      if (shown('start')) $('start').focus({ preventScroll: true });
      else if (event.detail > 0) event.currentTarget.blur();
      toggleFullscreen();
    });
    if (!document.fullscreenEnabled) show('fullscreen', false);
    $('again').querySelector('button').addEventListener('click', async (event) => {
      event.stopPropagation();
      event.currentTarget.blur();
      show('again', false);
      startSeconds = 0;
      program = await createProgram();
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

  // After the first visit the site's files are kept by sw.js, so the demo plays offline. It is
  // registered once everything has arrived, not to compete with the loading.
  function keepOffline() {
    if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return;
    navigator.serviceWorker.register('sw.js').catch((error) => console.warn(`no offline copy: ${error.message}`));
  }

  async function play() {
    const { musicLoaded } = await load(true);
    listen(musicLoaded);
    musicLoaded.then(keepOffline);
  }

  // ---- test and benchmark modes ------------------------------------------------------

  function base64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  function setRate() {
    const rate = params.get('fps') || '60';
    if (!program.ccall('webSetFrameRate', 'number', ['string'], [rate])) throw new Error(`bad fps: ${rate}`);
  }

  // Renders every frame from 0 to the largest one asked for at the fixed rate, with a silent
  // spectrum; window.demoTestFrames maps each asked frame to its canvas (76,800 RGBA bytes,
  // base64). With &digests, window.demoTestDigests holds the hash of every frame per scene,
  // the table vook-capture --digest prints.
  async function runTest() {
    await load(false);
    setRate();
    const frames = (params.get('frames') || '').split(',').filter((s) => s !== '').map(Number);
    if (frames.length === 0 || !frames.every((k) => Number.isInteger(k) && k >= 0 && k < 2 ** 31)) {
      throw new Error('frames must be a list of frame numbers, e.g. frames=480,2880');
    }
    const wanted = new Set(frames);
    const last = Math.max(...frames);
    const result = {};
    const digests = params.has('digests');
    let breath = performance.now();
    for (let k = 0; k <= last; ++k) {
      program._webRenderFrame(k);
      if (wanted.has(k)) result[k] = base64(canvasBytes());
      if (digests) program._webDigestFrame(k);
      if (performance.now() - breath > 100) {
        presentCanvas();
        setLoadingText(`test: frame ${k} of ${last}`);
        await breathe();
        breath = performance.now();
      }
    }
    presentCanvas();
    show('loading', false);
    window.demoTestFrames = result;
    if (digests) window.demoTestDigests = program.UTF8ToString(program._webDigestTable());
    window.demoTestDone = true;
  }

  // Renders the timeline at the fixed rate (60 fps unless &fps=) as fast as it can, with the
  // music's spectrum as demo-capture takes it, and shows demo-capture's --bench table.
  async function runBench() {
    const { musicLoaded } = await load(true);
    music = await musicLoaded;
    if (music) setUpMusic();
    setRate();
    let breath = performance.now();
    for (let k = 0; program._webFrameTime(k) <= DEMO_SECONDS; ++k) {
      if (music) program._webMusicAt(Math.round(program._webFrameTime(k) * SAMPLE_RATE));
      program._webBenchFrame(k);
      if (performance.now() - breath > 100) {
        presentCanvas();
        setLoadingText(`bench: ${program._webFrameTime(k).toFixed(1)} s`);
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
    if (!presenter) throw new Error('this browser cannot show WebGL');
    if (params.has('test') || params.has('bench')) show('fullscreen', false);
    if (params.has('test')) await runTest();
    else if (params.has('bench')) await runBench();
    else await play();
  }

  main().catch((error) => {
    setLoadingText(`The demo cannot run here: ${error.message || error}`);
    show('start', false);
    show('loading', true);
    window.demoTestError = String(error.message || error);
    window.demoTestDone = true;
  });
})();
