// The demo's program (vook.wasm, through emscripten's vook.js) and the files it runs on: the
// program, media/*.png and demo.mp3, fetched from beside the page all at once and counted as
// they arrive. Each program instance is set up on the same fetched data, so "play again" loads
// nothing new.
import createVook from './vook.js';
import { createLoader, siteFiles } from './loader.js';
import { CANVAS_WIDTH, CANVAS_HEIGHT } from './presenter.js';

export const SAMPLE_RATE = 44100;
export const DEMO_SECONDS = 128;
const CANVAS_BYTES = CANVAS_WIDTH * CANVAS_HEIGHT * 4;
const PROGRAM_FILE = 'vook.wasm';
const MUSIC_FILE = 'demo.mp3';

// The screen canvas of a program instance: 76,800 bytes in Pixel order, a view into its heap.
export function canvasBytes(program) {
  const at = program._webScreenPixels();
  return program.HEAPU8.subarray(at, at + CANVAS_BYTES);
}

// The spectrum bin the scenes read now.
export function spectrumBin(program, bin) {
  return program.HEAPF32[program._webSpectrum() / 4 + bin];
}

// Hands the decoded music to a program instance, which mixes it to mono for its spectrum.
function giveMusic(program, music) {
  const count = music.length;
  const at = program._webMusicChannels(count);
  if (!at) return;
  const left = music.getChannelData(0);
  const right = music.numberOfChannels > 1 ? music.getChannelData(1) : left;
  program.HEAPF32.set(left, at / 4);
  program.HEAPF32.set(right, at / 4 + count);
  program._webMusicMix();
}

// The browser decodes the MP3; an offline context resamples it to 44,100 Hz, so the spectrum's
// bins mean what they mean natively, whatever rate the output device runs at.
async function decodeMusic(bytes) {
  return new OfflineAudioContext(2, 1, SAMPLE_RATE).decodeAudioData(bytes.buffer);
}

// Starts fetching everything (the music only when withMusic) and returns at once:
//   first()      a promise of the first program instance, set up on the pictures;
//   another()    a promise of a fresh instance on the same data (after the first);
//   giveMusic(p) hands the music, once decoded, to an instance made before it was;
//   music        a promise of { buffer, problem }: the AudioBuffer, or null and why not;
//   progress()   { all, music, musicState }: the bytes of everything and of the music as
//                { received, expected }, and 'loading', 'decoding', 'ready' or 'none';
//   listed       a promise that resolves once the site's list of files has come.
// onChange runs whenever a count moves or the music's state changes.
export function loadDemo({ withMusic, onChange }) {
  const loader = createLoader(onChange);
  const media = new Map();  // path -> Uint8Array
  let programBytes = null;
  let music = null;         // the decoded AudioBuffer, once it is
  let musicState = withMusic ? 'loading' : 'none';
  const withTheMusic = new WeakSet();  // the instances given the music
  const handMusic = (program) => {
    if (!music || withTheMusic.has(program)) return;
    withTheMusic.add(program);
    giveMusic(program, music);
  };

  // The program first, the pictures, then the music: the browser serves the small files first
  // and the start screen comes early.
  const programLoaded = loader.fetch(PROGRAM_FILE, 'high');
  const listed = siteFiles().then((list) => { loader.know(list); return list; });

  // A missing picture leaves its slot empty, as natively.
  const loadPicture = (path) => loader.fetch(path).then(
    (bytes) => { media.set(path, bytes); },
    (error) => { console.warn(`${error.message}: that picture stays empty`); });
  const asked = new Set();
  const pictures = listed.then((list) => {
    const paths = list.map(([path]) => path).filter((path) => path.startsWith('media/'));
    for (const path of paths) asked.add(path);
    return paths.map(loadPicture);
  });

  const musicLoaded = !withMusic ? Promise.resolve({ buffer: null, problem: null }) : (async () => {
    await pictures;
    try {
      const bytes = await loader.fetch(MUSIC_FILE, 'low');
      musicState = 'decoding';
      onChange();
      music = await decodeMusic(bytes);
      musicState = 'ready';
      return { buffer: music, problem: null };
    } catch (error) {
      musicState = 'none';
      return { buffer: null, problem: error.message || error.name };
    } finally {
      onChange();
    }
  })();

  // The program's start-up on the fetched data: the image table reads media/ as natively.
  const setUp = (program) => {
    program.FS.mkdir('media');
    for (const [path, bytes] of media) program.FS.writeFile(path, bytes);
    program._webInit();
    handMusic(program);
    return program;
  };

  const first = (async () => {
    programBytes = await programLoaded;
    const program = await createVook({ wasmBinary: programBytes });
    // The program's own list decides; it names the pictures a missing or stale list left out.
    const loading = await pictures;
    for (let i = 0; i < program._webMediaFileCount(); ++i) {
      const path = program.UTF8ToString(program._webMediaFilePath(i));
      if (!asked.has(path)) {
        asked.add(path);
        loading.push(loadPicture(path));
      }
    }
    await Promise.all(loading);
    return setUp(program);
  })();

  return {
    first: () => first,
    another: async () => setUp(await createVook({ wasmBinary: programBytes })),
    music: musicLoaded,
    // An instance made before the music was decoded gets it now.
    giveMusic: handMusic,
    listed,
    progress: () => ({ all: loader.progress(), music: loader.progress([MUSIC_FILE]), musicState }),
  };
}
