"""The listening report: a recording of what the sound server played, set against the decoded
music and against the player's frame log (DEMO_FRAME_LOG). It tells where the music starts,
every break in it (gap, jump, repeat) with its time and length, the level, the offset between
the demo time on screen and the music heard at that moment over the run, the start and the end.
With --check, it fails (status 1) unless the goals hold: no break before --until seconds of
music (but the one a deliberate stop makes), picture and sound in step within --window ms of
their typical offset, silence after the black screen, no click when the player quits.
Usage: analyse.py --reference PCM --recording RAW --times TIMES [--frames LOG] [--events EVENTS]
                  [--until SECONDS] [--check] [--window MS]"""

import argparse
import sys

import numpy as np

import align
import timing

RATE = align.RATE
# Frames after a late one in which the smoothed clock still makes up for the lost time:
# its weight falls as 0.75 per frame, below a tenth after eight.
CATCH_UP = 8


def db(value):
    return 20.0 * np.log10(max(float(value), 1e-10))


def rms_db(pcm):
    if len(pcm) == 0:
        return -200.0
    x = pcm.astype(np.float64) / 32768.0
    return db(np.sqrt(np.mean(x * x)))


def load_pcm(path):
    return np.fromfile(path, dtype="<i2").reshape(-1, 2)


class Listening:
    def __init__(self, args):
        self.args = args
        self.ref = load_pcm(args.reference)
        self.rec = load_pcm(args.recording)
        self.clock = timing.RecordingClock(np.loadtxt(args.times, dtype=np.int64, ndmin=2))
        self.frames = timing.FrameLog(args.frames) if args.frames else None
        self.events = timing.read_events(args.events) if args.events else {}
        self.failures = []
        self.lines = []
        self.segments = align.align_exact(self.rec, self.ref)
        self.exact = self.segments is not None
        if not self.exact:
            self.segments = align.align_approximate(self.rec, self.ref)

    def say(self, text=""):
        self.lines.append(text)

    def check(self, ok, text):
        if not ok:
            self.failures.append(text)

    # The moment (monotonic ns) by which launch-relative figures are told.
    def origin_ns(self):
        if "launch" in self.events:
            return self.events["launch"]
        if self.frames and self.frames.start_ns is not None:
            return self.frames.start_ns
        return self.clock.time_ns(0)

    def seconds(self, ns):
        return (ns - self.origin_ns()) / 1e9

    def music_at(self, rec_index):
        """Music frame heard at recording frame rec_index, or None in a break."""
        recs = [s.rec for s in self.segments]
        k = np.searchsorted(recs, rec_index, "right") - 1
        if k < 0:
            return None
        s = self.segments[k]
        return s.ref + (rec_index - s.rec) if rec_index < s.rec_end else None

    def quit_index(self):
        ns = self.frames.quit_ns if self.frames and self.frames.quit_ns else None
        return self.clock.index(ns) if ns else len(self.rec)

    def report_recording(self):
        c = self.clock
        self.say(f"recording: {len(self.rec) / RATE:.2f} s at {RATE} Hz, pieces of {c.piece_ms:.1f} ms, "
                 f"arrival spread {c.spread_ms:.1f} ms (99th percentile), device clock {c.ppm:+.1f} ppm; "
                 + ("bit-exact alignment" if self.exact else "approximate alignment (the server converts the sound)"))
        matched = sum(s.length for s in self.segments)
        if matched:
            pieces = [self.rec[s.rec:s.rec_end] for s in self.segments]
            self.say(f"level: {rms_db(np.concatenate(pieces)):.1f} dBFS RMS over the {matched / RATE:.1f} s of music "
                     f"recorded (the decoded music there: "
                     f"{rms_db(np.concatenate([self.ref[s.ref:s.ref_end] for s in self.segments])):.1f} dBFS)")

    def report_start(self):
        if not self.segments:
            self.say("music: none recorded")
            self.check(False, "no music in the recording")
            return
        first = self.segments[0]
        zero_ns = self.clock.time_ns(first.rec - first.ref)
        loud = np.flatnonzero(np.abs(self.rec.astype(np.int32)).max(axis=1) > 32768 * 10 ** (-60 / 20))
        sound_ns = self.clock.time_ns(int(loud[0])) if len(loud) else None
        self.say(f"music: frame {first.ref} first heard at {self.seconds(self.clock.time_ns(first.rec)):.3f} s "
                 f"after launch (frame 0 due at {self.seconds(zero_ns):.3f} s)")
        if not self.frames:
            return
        f = self.frames
        picture_ns = f.first_frame_ns
        self.say(f"start: black frame at {self.seconds(f.black_ns):.3f} s, clock started at "
                 f"{self.seconds(f.start_ns):.3f} s, first frame (t = {f.t[0]:.3f} s) on screen at "
                 f"{self.seconds(picture_ns):.3f} s, first sound at {self.seconds(sound_ns):.3f} s: "
                 f"{(sound_ns - picture_ns) / 1e6:+.0f} ms from the first picture")
        self.check(abs(sound_ns - picture_ns) <= 100e6, "first picture and first sound more than 100 ms apart")
        one = np.flatnonzero(f.t >= 1.0)
        if len(one):
            shown = (f.swap_ns[one[0]] - picture_ns) / 1e9
            self.say(f"start: the title's first second took {shown:.3f} s on screen, in {one[0]} frames")
            self.check(shown >= 0.9, "the title's first second flashed past")
        if f.latency_ms is not None:
            self.say(f"device: latency {f.latency_ms:.1f} ms, measured when the music started (what the device "
                     "held then, plus one buffer); the clock started once frame 0 was heard")

    def breaks(self):
        """Breaks between segments, before the player quits, within the music checked."""
        found = []
        quit_at = self.quit_index()
        for a, b in zip(self.segments, self.segments[1:]):
            if b.rec >= quit_at or a.ref_end > self.args.until * RATE:
                break
            gap = b.rec - a.rec_end
            moved = (b.ref - a.ref_end) - gap  # how far the music moved against the recording
            # Digital silence; through a server that converts the sound (its filter rings a
            # little at the edges), below -40 dBFS RMS.
            between = self.rec[a.rec_end:b.rec]
            silent = gap == 0 or (np.abs(between.astype(np.int32)).max() <= 1 if self.exact
                                  else rms_db(between) < -40.0)
            # Approximate boundaries may be a few frames off: half a millisecond is no repeat.
            slack = 0 if self.exact else RATE // 2000
            kind = ("repeat" if b.ref < a.ref_end - slack else "jump" if moved > slack else "gap" if silent
                    else "glitch")
            found.append((a, b, gap, moved, kind))
        return found

    def report_breaks(self):
        stop = self.events.get("stop")
        cont = self.events.get("cont")
        unexpected = 0
        found = self.breaks()
        self.say(f"breaks in the music up to {self.args.until:g} s: {len(found)}")
        for a, b, gap, moved, kind in found:
            at_ns = self.clock.time_ns(a.rec_end)
            by_stop = stop is not None and stop - 0.1e9 <= at_ns <= cont + self.args.settle * 1e9
            unexpected += 0 if by_stop else 1
            self.say(f"  {kind} at {self.seconds(at_ns):.3f} s (music {a.ref_end / RATE:.3f} s): "
                     f"{gap / RATE * 1000:.1f} ms {'silent ' if kind != 'glitch' else ''}in the recording, "
                     f"music moved {moved / RATE * 1000:+.1f} ms" + (" (the stop)" if by_stop else ""))
        self.check(unexpected == 0, f"{unexpected} break(s) in the music")

    def report_offsets(self):
        """Per frame on screen while music was heard: the offset (demo time shown minus music
        heard at the swap), split into the picture's lag (time since the clock started, at the
        swap, minus the demo time shown: the smoothed clock trails by design, and a frame takes
        its time to draw) and the sound's (the same time minus the music heard)."""
        f = self.frames
        if not f:
            return
        until = min(self.args.until, f.t.max())
        rows = []
        for ns, t, elapsed in zip(f.swap_ns, f.t, f.elapsed_ms):
            if t > until:
                break
            index = self.clock.index(ns)
            music = self.music_at(index) if index >= 0 else None
            if music is not None:
                rows.append((ns, t, elapsed - t * 1000.0, elapsed - music / RATE * 1000.0))
        if not rows:
            self.check(False, "no frame shown while music was heard")
            return
        rows = np.array(rows)
        picture, sound = rows[:, 2], rows[:, 3]
        offset = sound - picture
        typical, typical_picture, typical_sound = (float(np.median(x)) for x in (offset, picture, sound))
        settled = np.ones(len(rows), bool)
        if "stop" in self.events:
            settled = (rows[:, 0] < self.events["stop"]) | (rows[:, 0] > self.events["cont"] + self.args.settle * 1e9)
        self.say(f"offset (demo time on screen minus music heard): typical {typical:+.1f} ms over {len(rows)} frames = "
                 f"the sound's lag behind the clock ({typical_sound:+.1f} ms) minus the picture's "
                 f"({typical_picture:+.1f} ms: the smoothed clock trails by about three frame intervals, "
                 f"median frame {np.median(np.diff(f.swap_ns)) / 1e6:.1f} ms, plus the time to draw a frame)")
        self.say("  seconds   frames   offset: median    min     max   sound lag: median  min    max (ms)")
        for lo in range(0, int(until) + 1, 10):
            part = (rows[:, 1] >= lo) & (rows[:, 1] < lo + 10)
            if part.any():
                o, b = offset[part], sound[part]
                self.say(f"  {lo:3d}-{lo + 10:<3d} {part.sum():7d}  {np.median(o):+14.1f} {o.min():+7.1f} {o.max():+7.1f}"
                         f"  {np.median(b):+16.1f} {b.min():+6.1f} {b.max():+6.1f}")
        window = self.args.window
        sound_off = np.abs(sound - typical_sound)
        self.say(f"  the sound against the clock: within {sound_off[settled].max():.1f} ms of its typical lag"
                 + ("" if settled.all() else f" ({sound_off.max():.1f} ms in the {self.args.settle:g} s after the stop)"))
        off = np.abs(offset - typical) > window
        steady = settled & ~self.held_back(rows[:, 0])
        share = 1.0 - float((off & steady).sum()) / max(1, int(steady.sum()))
        self.say(f"  picture and sound: {100.0 * (1.0 - off[settled].mean()):.1f} % of the frames within {window:g} ms "
                 f"of the typical offset, at most {np.abs(offset - typical)[settled].max():.1f} ms off; leaving out the "
                 f"{int((settled & ~steady).sum())} frames the machine held back (and the clock's catch-up after "
                 f"them), {100.0 * share:.2f} %, at most {np.abs(offset - typical)[steady].max():.1f} ms off")
        self.check(sound_off[settled].max() <= window, f"the sound moved more than {window:g} ms against the clock")
        self.check(share >= self.args.share, f"fewer than {100.0 * self.args.share:g} % of the frames in step")

    def held_back(self, swap_ns):
        """Frames the machine held back: each that reached the screen more than twice the usual
        frame interval (and 10 ms more) after the one before, and the smoothed clock's catch-up
        over the CATCH_UP frames after it (the weight of the lost time falls below a tenth)."""
        interval = np.diff(swap_ns, prepend=swap_ns[0]) / 1e6
        usual = np.array([np.median(interval[max(0, k - 100):k + 101]) for k in range(0, len(interval), 50)])
        usual = np.repeat(usual, 50)[:len(interval)]
        late = interval > np.maximum(2.0 * usual, usual + 10.0)
        marked = late.copy()
        for k in range(1, CATCH_UP + 1):
            marked[k:] |= late[:-k]
        return marked

    def report_end(self):
        f = self.frames
        if not f:
            return
        black = np.flatnonzero(f.t >= 128.0)
        quit_at = self.quit_index()
        if len(black):
            black_ns = f.swap_ns[black[0]]
            start = self.clock.index(black_ns)
            window = RATE // 100
            levels = [rms_db(self.rec[i:i + window]) for i in range(max(0, start - RATE), quit_at - window, window)]
            first = max(0, start - RATE)
            quiet_from = None
            for k in range(len(levels)):
                if all(level < -60.0 for level in levels[k:]):
                    quiet_from = first + k * window
                    break
            if quiet_from is None:
                self.say("end: no silence after the black screen")
                self.check(False, "the music goes on after the black screen")
            else:
                late = (self.clock.time_ns(quiet_from) - black_ns) / 1e6
                self.say(f"end: black screen at {self.seconds(black_ns):.3f} s; silent (below -60 dBFS) "
                         f"{late:+.0f} ms from it, until the player quit")
                self.check(late <= 100.0, "silence came more than 100 ms after the black screen")
        if f.quit_ns is not None:
            self.report_quit(quit_at)

    def report_quit(self, quit_at):
        """How the sound ends after the player quits: it must fall to digital silence, and the
        last millisecond before that tells a fade (a trace) from a cut (the full level)."""
        ms = RATE // 1000
        tail = np.abs(self.rec[quit_at:].astype(np.int32)).max(axis=1)
        sounding = np.flatnonzero(tail > 1)
        if len(sounding) == 0:
            self.say("quit: silent already")
            return
        end = int(sounding[-1]) + 1
        if end >= len(tail) - ms:
            self.say("quit: the recording ends before the sound does")
            self.check(False, "the sound did not end after the player quit")
            return
        level = db(tail[:min(end, 10 * ms)].max() / 32768.0)
        edge = db(tail[max(0, end - ms):end].max() / 32768.0)
        self.say(f"quit: the sound ends {end / RATE * 1000.0:.0f} ms after the player quit (peak {level:.1f} dBFS "
                 f"then); its last millisecond peaks at {edge:.1f} dBFS")
        self.check(edge < -40.0, "a click when the player quit")

    def run(self):
        self.report_recording()
        self.report_start()
        self.report_breaks()
        self.report_offsets()
        self.report_end()
        print("\n".join(self.lines))
        if self.args.check:
            for failure in self.failures:
                print(f"FAIL: {failure}")
            return 1 if self.failures else 0
        return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--reference", required=True)
    parser.add_argument("--recording", required=True)
    parser.add_argument("--times", required=True)
    parser.add_argument("--frames")
    parser.add_argument("--events")
    parser.add_argument("--until", type=float, default=128.0)
    parser.add_argument("--window", type=float, default=20.0)
    parser.add_argument("--settle", type=float, default=1.0,
                        help="seconds after a stop in which the smoothed clock and the music may still catch up")
    # The picture's lag follows the frame rate (three frame intervals): on a busy machine frames
    # take 5 to 15 ms by turns and the lag moves by as much as 30 ms without any frame being
    # held back outright. The margin is for that; a quiet machine keeps them all in step.
    parser.add_argument("--share", type=float, default=0.95,
                        help="least share of the frames in step, of those the machine did not hold back")
    parser.add_argument("--check", action="store_true")
    return Listening(parser.parse_args()).run()


if __name__ == "__main__":
    sys.exit(main())
