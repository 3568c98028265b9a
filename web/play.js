// The demo as the viewer plays it: loads, shows the start screen as soon as the program and
// the pictures are in (saying so while the music still loads), starts on a gesture once the
// music is settled too, plays the music and draws one frame per requestAnimationFrame on the
// player's smoothed clock; after 128 s the screen stays black with "play again".
import { loadDemo, canvasBytes, DEMO_SECONDS, SAMPLE_RATE } from './program.js';
import { createMusicPlayer } from './music.js';
import { say, show, showProgress, takeGestures } from './interface.js';

// The browser's tick count: milliseconds, wrapping mod 2^32 like SDL_GetTicks.
const ticks = () => Math.floor(performance.now()) >>> 0;

// Returns the session at once: { run(), program(), time(), music }. run() resolves once the
// start screen is up; program() is the program instance in use, time() the demo time of the
// last frame drawn (undefined before the first), music the music player.
export function createSession({ presenter, startSeconds, onLoaded }) {
  let listed = false;
  const downloads = loadDemo({
    withMusic: true,
    onChange: () => { if (listed) showProgress(downloads.progress()); },
  });
  downloads.listed.then(() => { listed = true; showProgress(downloads.progress()); });
  const music = createMusicPlayer({ sampleRate: SAMPLE_RATE, say });
  let program = null;
  let time;
  let from = startSeconds;  // where the next start begins, in demo seconds
  let gestures = null;

  function frame() {
    const heard = music.follow();
    // The spectrum of the samples being heard now.
    if (heard !== null) program._webMusicAt(heard);
    time = program._webFrame(ticks());
    presenter.show(canvasBytes(program));
    if (time >= DEMO_SECONDS) gestures.ended();
    else requestAnimationFrame(frame);
  }

  // The music and the clock start together, as natively.
  function begin() {
    gestures.playing(true);
    music.start(performance.now() - from * 1000);
    program._webStart((ticks() - Math.round(from * 1000)) >>> 0);
    requestAnimationFrame(frame);
  }

  async function run() {
    program = await downloads.first();
    let settled = false;
    let wanted = false;
    downloads.music.then(({ buffer, problem }) => {
      if (problem) say(`No music (${problem}): the demo runs silently.`);
      music.setMusic(buffer);
      downloads.giveMusic(program);
      settled = true;
      if (wanted) begin();
    });
    gestures = takeGestures({
      onStart: () => {
        wanted = true;
        if (downloads.progress().musicState !== 'none') music.open();
        if (settled) begin();
        else gestures.waiting();
      },
      onAgain: async () => {
        from = 0;
        program = await downloads.another();
        begin();
      },
    });
    if (onLoaded) downloads.music.then(onLoaded);
  }

  return { run, program: () => program, time: () => time, music };
}
