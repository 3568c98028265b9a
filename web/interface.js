// What the viewer sees around the picture and how they steer it: the loading screen with its
// byte count, the start screen (a click, a tap or a key starts), full screen (F, a double-click
// or the button), the pointer hidden while the demo plays, the credits, "play again".

export const $ = (id) => document.getElementById(id);
export const shown = (id) => !$(id).classList.contains('hidden');
export const show = (id, visible) => $(id).classList.toggle('hidden', !visible);
export const say = (text) => { $('note').textContent = text; };
const percent = (part) => Math.floor((100 * part.received) / Math.max(1, part.expected));

// The loading screen counts the bytes of everything; the start screen, while the music is the
// one thing still missing, those of the music. `state` is what loadDemo's progress() gives.
export function showProgress({ all, music, musicState }) {
  if (all.expected > 0) {
    $('progress').value = all.received / all.expected;
    $('loading-text').textContent = `loading… ${percent(all)} %`;
  }
  if (musicState === 'loading') {
    $('music-status').textContent = `loading the music… ${percent(music)} %`;
  } else {
    $('music-status').textContent = musicState === 'decoding' ? 'preparing the music…' : '';
  }
}

// The loading screen with a sentence in place of the byte count.
export function setLoadingText(text) {
  $('loading-text').textContent = text;
  $('progress').classList.add('hidden');
}

export function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else if (document.fullscreenEnabled) document.documentElement.requestFullscreen().catch(() => {});
}

// Space, Enter and the printable keys start; Tab, modifiers, arrows and function keys do not.
const plainKey = (event) => !event.ctrlKey && !event.altKey && !event.metaKey;
const startsDemo = (event) => plainKey(event) && (event.key === 'Enter' || [...event.key].length === 1);
const activatesButton = (event) => event.key === ' ' || event.key === 'Enter';
const touchFirst = () => window.matchMedia('(pointer: coarse)').matches;
const focusQuietly = (element) => element.focus({ preventScroll: true });

// The credits (CREDITS.txt beside the page, fetched when first asked for) over the start
// screen, until closed with its button, Escape, or a click outside the text. Returns close().
function setUpCredits() {
  let text = null;
  const close = () => {
    show('credits', false);
    focusQuietly($('start'));
  };
  $('credits-button').addEventListener('click', async (event) => {
    event.stopPropagation();
    show('credits', true);
    focusQuietly($('credits-close'));
    if (text === null) {
      try {
        const response = await fetch('CREDITS.txt');
        if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
        text = await response.text();
      } catch (error) {
        text = `The credits could not be read (${error.message}).`;
      }
      $('credits-text').textContent = text;
    }
  });
  $('credits').addEventListener('click', (event) => {
    event.stopPropagation();
    if (event.target === $('credits') || event.target === $('credits-close')) close();
  });
  return close;
}

// The pointer hides while the demo plays and shows again for a while when moved.
function hidePointerWhileStill() {
  let pointerTimer = 0;
  document.addEventListener('mousemove', () => {
    document.body.classList.add('pointer');
    clearTimeout(pointerTimer);
    pointerTimer = setTimeout(() => document.body.classList.remove('pointer'), 2000);
  });
}

// The full-screen button and the double-click. A button clicked with the pointer gives its
// focus back, so that Space or Enter pressed later does not press it again; reached with Tab,
// it keeps the focus and its keys. On the start screen the focus goes back to the start
// button, the next thing to press.
function setUpFullScreenButton() {
  document.addEventListener('dblclick', toggleFullscreen);
  $('fullscreen').addEventListener('click', (event) => {
    event.stopPropagation();
    if (shown('start')) focusQuietly($('start'));
    else if (event.detail > 0) event.currentTarget.blur();
    toggleFullscreen();
  });
  if (!document.fullscreenEnabled) show('fullscreen', false);
}

// Shows the start screen and takes the viewer's gestures from then on. onStart runs once, in
// the first gesture that starts the demo (a click, a tap or a starting key); onAgain on "play
// again". Returns { waiting(), playing(on), ended() }: waiting() says the demo starts once the
// music is in, playing(on) marks the demo as running or not, ended() shows "play again".
export function takeGestures({ onStart, onAgain }) {
  let started = false;
  const start = () => {
    if (!shown('start') || shown('credits') || started) return;
    started = true;
    onStart();
  };

  const prompt = () => {
    if (!started) $('action').textContent = touchFirst() ? 'tap to start' : 'click or press a key to start';
  };
  prompt();
  window.matchMedia('(pointer: coarse)').addEventListener('change', prompt);
  show('loading', false);
  show('start', true);
  show('credits-button', true);
  focusQuietly($('start'));
  const closeCredits = setUpCredits();

  document.addEventListener('keydown', (event) => {
    if (event.repeat) return;
    // The credits take no key but Escape, which closes them, and Tab.
    if (shown('credits')) {
      if (event.key === 'Escape') closeCredits();
      else if (event.key !== 'Tab' && !(event.target === $('credits-close') && activatesButton(event))) {
        event.preventDefault();
      }
      return;
    }
    // A key meant for another focused button (the keyboard's way to it) stays with it.
    const onButton = event.target instanceof HTMLButtonElement && event.target !== $('start');
    if (onButton && activatesButton(event)) return;
    // The start (which opens the audio) comes first: a full-screen request may use up the key
    // press's activation, and an audio context made after it stays suspended.
    if (shown('start') && startsDemo(event)) {
      event.preventDefault();
      start();
    }
    if ((event.key === 'f' || event.key === 'F') && plainKey(event)) toggleFullscreen();
  });
  document.addEventListener('click', start);
  hidePointerWhileStill();
  setUpFullScreenButton();
  const again = $('again').querySelector('button');
  again.addEventListener('click', (event) => {
    event.stopPropagation();
    event.currentTarget.blur();
    show('again', false);
    onAgain();
  });

  return {
    waiting: () => { $('action').textContent = 'the demo starts when the music is in'; },
    playing(on) {
      if (on) {
        show('start', false);
        show('credits-button', false);
        show('again', false);
      }
      document.body.classList.toggle('playing', on);
    },
    ended() {
      document.body.classList.remove('playing');
      show('again', true);
      focusQuietly(again);
    },
  };
}
