"""The listening report against recordings with faults put in at known places: silent gaps
that leave the music late, dropouts that keep it in step, skips and repeats, each of 5, 10 and
50 ms, in a recording taken bit for bit (a null sink at 44,100 Hz) and in one resampled to
48 kHz and back on the way (a desktop's server), with a fractional delay. Every fault must be
found, of its kind, at its place and with its length; frame 0 must be found first heard; no
other break may be reported. The music is synthesised here: notes over noise, 12 seconds.
Usage: report_faults.py (exit status 0 when every case holds)"""

import os
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "listen"))

import analyse  # noqa: E402

RATE = 44100
LEAD = int(0.3 * RATE)     # silence before the music in the recording
MS = RATE / 1000.0


def synthetic_music(seconds, seed=11):
    """Notes with envelopes over a quiet noise floor: every stretch is unlike the others."""
    rng = np.random.default_rng(seed)
    n = int(seconds * RATE)
    t = np.arange(n) / RATE
    out = 0.02 * rng.standard_normal(n)
    note = int(0.12 * RATE)
    for start in range(0, n - note, note // 2):
        f = 110.0 * 2 ** (rng.integers(0, 36) / 12.0)
        env = np.sin(np.linspace(0, np.pi, note)) ** 2
        out[start:start + note] += 0.15 * env * np.sin(2 * np.pi * f * t[start:start + note] + rng.uniform(0, 6.28))
    # A fade-in, as music starts: the first frames are quiet.
    out[:int(0.01 * RATE)] *= np.linspace(0, 1, int(0.01 * RATE))
    stereo = np.stack([out, 0.8 * out + 0.1 * np.roll(out, 17)], axis=1)
    return np.clip(np.round(stereo * 32767), -32768, 32767).astype(np.int16)


# Each fault: at music second AT, of LENGTH ms; the kinds the report uses.
FAULTS = [
    ("gap", 1.5, 5), ("gap", 2.5, 10), ("gap", 3.5, 50),           # silence, then on late
    ("dropout", 4.5, 5), ("dropout", 5.5, 10), ("dropout", 6.5, 50),  # silence in step
    ("jump", 7.5, 5), ("jump", 8.0, 10), ("jump", 8.5, 50),        # frames skipped
    ("repeat", 9.0, 5), ("repeat", 9.5, 10), ("repeat", 10.0, 50),  # frames played twice
]


def faulty_recording(music):
    """The recording (lead-in silence, the music with FAULTS, silence after) and, per fault,
    the recording frame where it begins."""
    parts = [np.zeros((LEAD, 2), np.int16)]
    at_rec = []
    pos = 0
    length = LEAD
    for kind, at, ms in FAULTS:
        f = int(at * RATE)
        n = int(ms * MS)
        parts.append(music[pos:f])
        length += f - pos
        at_rec.append(length)
        if kind == "gap":
            parts.append(np.zeros((n, 2), np.int16))
            length += n
            pos = f
        elif kind == "dropout":
            parts.append(np.zeros((n, 2), np.int16))
            length += n
            pos = f + n
        elif kind == "jump":
            pos = f + n
        elif kind == "repeat":
            parts.append(music[f - n:f])
            length += n
            pos = f
    parts.append(music[pos:])
    parts.append(np.zeros((RATE // 2, 2), np.int16))
    return np.concatenate(parts), at_rec


def resample(pcm, rate_from, rate_to, delay=0.0):
    """Band-limited resampling (through the spectrum), with a delay in output frames."""
    x = pcm.astype(np.float64)
    n_out = int(round(len(x) * rate_to / rate_from))
    spectrum = np.fft.rfft(x, axis=0)
    keep = min(spectrum.shape[0], n_out // 2 + 1)
    out_spectrum = np.zeros((n_out // 2 + 1, 2), complex)
    out_spectrum[:keep] = spectrum[:keep]
    freqs = np.arange(n_out // 2 + 1) / n_out
    out_spectrum *= np.exp(-2j * np.pi * freqs * delay)[:, None]
    y = np.fft.irfft(out_spectrum, n_out, axis=0) * (n_out / len(x))
    return np.clip(np.round(y), -32768, 32767).astype(np.int16)


def report(music, recording, work):
    ref, rec, times = (os.path.join(work, name) for name in ("ref.pcm", "rec.raw", "rec.times"))
    music.astype("<i2").tofile(ref)
    recording.astype("<i2").tofile(rec)
    with open(times, "w") as f:
        for k in range(1024, len(recording), 1024):  # pieces of 1024 frames, on time
            f.write(f"{int(10**9 + k * 1e9 / RATE)} {k}\n")
    args = type("Args", (), dict(reference=ref, recording=rec, times=times, frames=None, events=None,
                                 until=128.0, window=20.0, settle=1.0, share=0.95, check=False))
    listening = analyse.Listening(args)
    return listening, listening.breaks()


def check_case(name, music, recording, at_rec, exact):
    failures = []
    with tempfile.TemporaryDirectory() as work:
        listening, found = report(music, recording, work)
    if listening.exact != exact:
        failures.append(f"alignment {'exact' if listening.exact else 'approximate'}, expected the other")
    first = listening.segments[0] if listening.segments else None
    if first is None or first.ref > 0.5 * MS:
        failures.append(f"first heard: frame {first.ref if first else None}, not frame 0")
    elif abs(first.rec - LEAD) > 0.5 * MS:
        failures.append(f"first heard at recording frame {first.rec}, not {LEAD}")
    tolerance = 0.5 if exact else 1.0  # ms
    expected_kind = {"gap": "gap", "dropout": "gap", "jump": "jump", "repeat": "repeat"}
    left = list(found)
    for (kind, at, ms), rec_at in zip(FAULTS, at_rec):
        match = None
        for item in left:
            a, b, gap, moved, got = item
            if abs(a.rec_end - rec_at) <= 2 * tolerance * MS:
                match = item
                break
        if match is None:
            failures.append(f"{kind} of {ms} ms at {at} s not found")
            continue
        left.remove(match)
        a, b, gap, moved, got = match
        gap_ms, moved_ms = gap / MS, moved / MS
        want_gap = ms if kind in ("gap", "dropout") else 0.0
        want_moved = {"gap": -ms, "dropout": 0.0, "jump": ms, "repeat": -ms}[kind]
        if got != expected_kind[kind] or abs(gap_ms - want_gap) > tolerance or abs(moved_ms - want_moved) > tolerance:
            failures.append(f"{kind} of {ms} ms at {at} s reported as {got}: {gap_ms:.1f} ms in the recording, "
                            f"music moved {moved_ms:+.1f} ms")
    for a, b, gap, moved, got in left:
        failures.append(f"a {got} reported at recording frame {a.rec_end} where none was put")
    for failure in failures:
        print(f"FAIL: {name}: {failure}")
    if not failures:
        print(f"ok: {name}: frame 0 first, {len(FAULTS)} faults found with their kinds, places and lengths")
    return not failures


def main():
    music = synthetic_music(12.0)
    recording, at_rec = faulty_recording(music)
    ok = check_case("bit-exact at 44,100 Hz", music, recording, at_rec, exact=True)
    through_48k = resample(resample(recording, RATE, 48000, delay=0.37), 48000, RATE)
    ok = check_case("resampled to 48 kHz and back", music, through_48k, at_rec, exact=False) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
