// The music and its clock. The music follows the demo clock, as natively: when what is heard
// is off by more than MUSIC_TOLERANCE_S (a slow start of the audio, a suspended context, the
// device's clock against the page's), it starts again where it should be. What is heard when
// comes from the browser's clocks, each checked before it is believed: some engines report
// output timestamps in the future, and the music heard would then never seem to advance.

const MUSIC_TOLERANCE_S = 0.03;
const MUSIC_SETTLE_MS = 500;  // after a (re)start, the music is left alone this long
const MAX_STAMP_AGE_MS = 500;
const MAX_LATENCY_S = 1;

// Whether an output timestamp { contextTime, performanceTime } can be believed, taken at
// performance.now() `now` with the context's currentTime `rendered`, after `previous` (the last
// one seen, or null): finite; its moment not in the future and at most MAX_STAMP_AGE_MS old (a
// suspended context keeps its last one); its context time not past what the context has
// rendered, nor more than MAX_LATENCY_S behind it; neither time going back.
export function soundStamp(stamp, now, rendered, previous) {
  if (!stamp || !Number.isFinite(stamp.contextTime) || !Number.isFinite(stamp.performanceTime)) return false;
  const { contextTime, performanceTime } = stamp;
  return performanceTime > 0 && performanceTime <= now && now - performanceTime <= MAX_STAMP_AGE_MS &&
    contextTime >= 0 && contextTime <= rendered && rendered - contextTime <= MAX_LATENCY_S &&
    (!previous || (contextTime >= previous.contextTime && performanceTime >= previous.performanceTime));
}

// The latency the context reports for what it renders, in seconds: a figure that is missing or
// not a plausible latency counts as 0.
export function reportedLatency(outputLatency, baseLatency) {
  const plausible = (value) => (Number.isFinite(value) && value >= 0 && value <= MAX_LATENCY_S ? value : 0);
  return Math.min(MAX_LATENCY_S, plausible(outputLatency) + plausible(baseLatency));
}

// Returns the music player: open() in a gesture, setMusic(buffer), start(clockZero) when the
// demo clock starts (clockZero: the performance.now() at which it reads 0), then follow() once
// a frame, which returns the music's sample position heard now (for the spectrum), or null
// while none plays. say(text) tells the viewer when the demo runs silently.
export function createMusicPlayer({ sampleRate, say }) {
  let audio = null;      // AudioContext, made on the first start gesture
  let music = null;      // AudioBuffer, or null
  let source = null;     // the music's AudioBufferSourceNode playing now
  let musicStart = 0;    // audio clock time at which the music's position 0 is (or would be) heard
  let clockZero = 0;     // performance.now() at which the demo clock reads 0
  let nextCheck = 0;     // performance.now() from which the music is checked against the clock
  let lastStamp = null;  // the last output timestamp seen

  // The output timestamp when it can be believed, else null.
  function stamp() {
    if (!audio.getOutputTimestamp) return null;
    const taken = audio.getOutputTimestamp();
    const previous = lastStamp;
    if (taken) lastStamp = { contextTime: taken.contextTime, performanceTime: taken.performanceTime };
    return soundStamp(taken, performance.now(), audio.currentTime, previous) ? lastStamp : null;
  }

  // When audio clock time c is heard, in performance.now() milliseconds: a sound output
  // timestamp pairs the audio clock time being heard with the moment it is, so the device's
  // latency counts; without one, what the context renders is heard after its reported latency.
  function heardAt(c) {
    const sound = stamp();
    if (sound) return sound.performanceTime + (c - sound.contextTime) * 1000;
    return performance.now() + (c - audio.currentTime + reportedLatency(audio.outputLatency, audio.baseLatency)) * 1000;
  }

  // The music position heard now, in seconds: never past what the context has rendered.
  function heard() {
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

  const silent = (error) => {
    audio = null;
    say(`No audio (${error.message}): the demo runs silently.`);
  };

  return {
    // Browsers let sound start only from a gesture: the context is made and resumed in it,
    // even when the music is still loading and starts later.
    open() {
      try {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!audio) {
          try {
            audio = new Context({ sampleRate });
          } catch (error) {
            audio = new Context();
          }
        }
        audio.resume();
      } catch (error) {
        silent(error);
      }
    },

    setMusic(buffer) { music = buffer; },

    // The music itself starts in the first frame in which the audio runs (follow).
    start(zero) {
      clockZero = zero;
      if (!music || !audio) return;
      try {
        audio.resume();
        if (source) source.stop();
        source = null;
        nextCheck = 0;
        setTimeout(() => {
          if (audio && audio.state !== 'running') say('The browser did not start the audio: the demo runs silently.');
        }, 2000);
      } catch (error) {
        silent(error);
      }
    },

    // Starts the music once the audio runs, and again whenever it is off.
    follow() {
      if (!audio || !music) return null;
      if (audio.state === 'running' && performance.now() >= nextCheck) {
        const due = (performance.now() - clockZero) / 1000;
        if (!source || (due < music.duration && Math.abs(heard() - due) > MUSIC_TOLERANCE_S)) playFromClock();
      }
      return source ? Math.round(heard() * sampleRate) : null;
    },

    context: () => audio,
    state: () => (audio ? audio.state : 'none'),
    // How far the music heard trails the clock, in milliseconds (null without music).
    lag: () => (audio && source ? (performance.now() - clockZero) - heard() * 1000 : null),
  };
}
