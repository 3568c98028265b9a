// Two builds of the program in one page (a/ and b/ beside this file, each a site's vook.js and
// vook.wasm, media/ and demo.mp3 from a/), driven frame by frame at a fixed rate with the
// music's spectrum: every frame is drawn by both, in alternating order, each draw timed, and
// the two screen canvases compared byte for byte after it. The whole timeline runs `runs`
// times with fresh instances; window.pairResult then holds, per frame, the scene and the
// least time of each build, and the first frame whose canvases differed (-1 for none).
// Query: ?runs=3&fps=60
'use strict';

(async () => {
  const params = new URLSearchParams(location.search);
  const runs = Number(params.get('runs') || 3);
  const fps = params.get('fps') || '60';
  const SAMPLE_RATE = 44100;
  const DEMO_SECONDS = 128;
  const report = document.getElementById('report');

  // Each build's vook.js is a module whose default export makes an instance.
  async function factory(dir) {
    return (await import(`./${dir}/vook.js`)).default;
  }
  const bytesOf = async (path) => new Uint8Array(await (await fetch(path)).arrayBuffer());

  const factories = { a: await factory('a'), b: await factory('b') };
  const musicBytes = await bytesOf('a/demo.mp3');
  const music = await new OfflineAudioContext(2, 1, SAMPLE_RATE).decodeAudioData(musicBytes.buffer);
  const mediaCache = new Map();

  // A fresh instance of one build on the pictures and the music, as the page sets it up.
  async function instance(name) {
    const program = await factories[name]({ locateFile: (path) => `${name}/${path}` });
    program.FS.mkdir('media');
    for (let i = 0; i < program._webMediaFileCount(); ++i) {
      const path = program.UTF8ToString(program._webMediaFilePath(i));
      if (!mediaCache.has(path)) {
        const response = await fetch(`a/${path}`);
        mediaCache.set(path, response.ok ? new Uint8Array(await response.arrayBuffer()) : null);
      }
      if (mediaCache.get(path)) program.FS.writeFile(path, mediaCache.get(path));
    }
    program._webInit();
    const count = music.length;
    const at = program._webMusicChannels(count);
    if (at) {
      const left = music.getChannelData(0);
      const right = music.numberOfChannels > 1 ? music.getChannelData(1) : left;
      program.HEAPF32.set(left, at / 4);
      program.HEAPF32.set(right, at / 4 + count);
      program._webMusicMix();
    }
    if (!program.ccall('webSetFrameRate', 'number', ['string'], [fps])) throw new Error(`bad fps: ${fps}`);
    return program;
  }

  const canvas = (program) => program.HEAPU8.subarray(program._webScreenPixels(), program._webScreenPixels() + 160 * 120 * 4);
  const sameCanvases = (x, y) => {
    const p = canvas(x), q = canvas(y);
    for (let i = 0; i < p.length; ++i) if (p[i] !== q[i]) return false;
    return true;
  };
  const breathe = () => new Promise((resolve) => setTimeout(resolve, 0));

  const best = { a: [], b: [] };
  let firstDifference = -1;
  for (let run = 0; run < runs; ++run) {
    const programs = { a: await instance('a'), b: await instance('b') };
    const frameTime = (k) => programs.a._webFrameTime(k);
    let breath = performance.now();
    for (let k = 0; frameTime(k) <= DEMO_SECONDS; ++k) {
      const sample = Math.round(frameTime(k) * SAMPLE_RATE);
      for (const name of k % 2 === 0 ? ['a', 'b'] : ['b', 'a']) {
        const program = programs[name];
        program._webMusicAt(sample);
        const start = performance.now();
        program._webRenderFrame(k);
        const cost = (performance.now() - start) * 1000;
        if (run === 0 || cost < best[name][k]) best[name][k] = cost;
      }
      if (firstDifference < 0 && !sameCanvases(programs.a, programs.b)) firstDifference = k;
      if (performance.now() - breath > 200) {
        report.textContent = `run ${run + 1} of ${runs}: ${frameTime(k).toFixed(1)} s`;
        await breathe();
        breath = performance.now();
      }
    }
  }
  window.pairResult = { a: best.a, b: best.b, firstDifference, userAgent: navigator.userAgent };
  report.textContent = `done: ${best.a.length} frames, ${runs} runs, first difference ${firstDifference}`;
})().catch((error) => {
  window.pairResult = { error: String(error && error.stack || error) };
  document.getElementById('report').textContent = window.pairResult.error;
});
