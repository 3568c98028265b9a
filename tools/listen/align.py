"""Where each stretch of a recording comes from in the music: the recording is cut into
segments, each a run of frames that follows the decoded music without a break, and the rest
(silence, a fade, anything else) lies between them.

Exact mode, for a bit-exact recording (a null sink at 44,100 Hz keeps every bit): every run of
16 frames is looked up in a hash table of the music and the match is extended frame by frame,
so every break is found to the frame. Approximate mode, for a server that converts the sound
(a desktop's sink at 48 kHz): blocks of 46 ms are placed by cross-correlation, to a frame or
two, and a segment is a run of blocks at the same lag."""

import numpy as np

RATE = 44100
GRAM = 16                                 # frames per looked-up run
MULTIPLIER = np.uint64(0x9E3779B97F4A7C15)


class Segment:
    """Recording frames [rec, rec + length) are music frames [ref, ref + length)."""

    def __init__(self, rec, ref, length):
        self.rec, self.ref, self.length = int(rec), int(ref), int(length)

    @property
    def rec_end(self):
        return self.rec + self.length

    @property
    def ref_end(self):
        return self.ref + self.length

    def __repr__(self):
        return f"Segment(rec={self.rec}, ref={self.ref}, length={self.length})"


def frames_as_words(pcm):
    """16-bit stereo frames as one 32-bit word each, so a frame compares in one operation."""
    return pcm.view(np.uint32).reshape(-1)


def gram_hashes(words):
    """A hash of every run of GRAM frames, by its first frame; runs of digital silence get 0."""
    count = len(words) - GRAM + 1
    if count <= 0:
        return np.zeros(0, np.uint64), np.zeros(0, bool)
    hashes = np.zeros(count, np.uint64)
    loud = np.zeros(count, bool)
    with np.errstate(over="ignore"):
        for j in range(GRAM):
            column = words[j:j + count]
            hashes = hashes * MULTIPLIER + column.astype(np.uint64)
            loud |= column != 0
    hashes[~loud] = 0
    return hashes, loud


def matching_length(rec_words, ref_words, i, p):
    """How many frames rec_words[i:] and ref_words[p:] have in common from their start."""
    n = 0
    step = 1 << 16
    while True:
        a = rec_words[i + n:i + n + step]
        b = ref_words[p + n:p + n + step]
        m = min(len(a), len(b))
        if m == 0:
            return n
        differ = np.flatnonzero(a[:m] != b[:m])
        if len(differ):
            return n + int(differ[0])
        n += m


def align_exact(rec_pcm, ref_pcm, give_up_after=RATE * 5):
    """Segments of a bit-exact recording; None when long stretches of sound match nothing, or
    more than a tenth of it does not (the recording is not bit-exact)."""
    rec_words, ref_words = frames_as_words(rec_pcm), frames_as_words(ref_pcm)
    ref_hashes, ref_loud = gram_hashes(ref_words)
    positions = np.flatnonzero(ref_loud)
    order = np.argsort(ref_hashes[positions], kind="stable")
    sorted_hashes = ref_hashes[positions][order]
    sorted_positions = positions[order]
    rec_hashes, rec_loud = gram_hashes(rec_words)
    starts = np.flatnonzero(rec_loud & np.isin(rec_hashes, sorted_hashes))
    loud_frames = np.flatnonzero(rec_words != 0)

    segments = []
    i = 0
    while True:
        k = np.searchsorted(starts, i)
        if k == len(starts):
            break
        j = int(starts[k])
        # Sound that matches nothing for this long: not a bit-exact recording.
        first_loud = loud_frames[np.searchsorted(loud_frames, i)] if i < len(rec_words) else j
        if j - first_loud > give_up_after and (not segments or first_loud > segments[-1].rec_end):
            return None
        lo = np.searchsorted(sorted_hashes, rec_hashes[j], "left")
        hi = np.searchsorted(sorted_hashes, rec_hashes[j], "right")
        expected = segments[-1].ref_end + (j - segments[-1].rec_end) if segments else 0
        best = None
        for p in sorted(sorted_positions[lo:hi], key=lambda q: abs(int(q) - expected)):
            if np.array_equal(rec_words[j:j + GRAM], ref_words[p:p + GRAM]):
                best = int(p)
                break
        if best is None:
            i = j + 1
            continue
        # Back through equal frames (silence the run lookup skipped) and on to the first difference.
        floor = segments[-1].rec_end if segments else 0
        back = 0
        while j - back > floor and best - back > 0 and rec_words[j - back - 1] == ref_words[best - back - 1]:
            back += 1
        start, ref_start = j - back, best - back
        length = matching_length(rec_words, ref_words, start, ref_start)
        segments.append(Segment(start, ref_start, length))
        i = start + length
    matched = sum(s.length for s in segments)
    return segments if matched >= 0.9 * len(loud_frames) else None


def mono(pcm):
    return (pcm[:, 0].astype(np.float64) + pcm[:, 1]) / 65536.0


def align_approximate(rec_pcm, ref_pcm, block=2048):
    """Segments of a recording that only sounds like the music: each block of the recording
    is placed by normalised cross-correlation, near the last block's lag first (within a
    block), else anywhere in the music; a segment is a run of blocks at the same lag."""
    rec, ref = mono(rec_pcm), mono(ref_pcm)
    energy = np.concatenate(([0.0], np.cumsum(ref * ref)))
    size = 1 << int(np.ceil(np.log2(len(ref) + block)))
    whole = None  # the music's spectrum, made the first time the whole music is searched

    def normalised(scores, starts, chunk):
        norm = np.sqrt((energy[starts + block] - energy[starts]) * float(np.dot(chunk, chunk))) + 1e-12
        return scores / norm

    def near(chunk, lo):
        """Best lag in ref[lo:lo + 3 * block]: lags lo .. lo + 2 * block."""
        lo = max(0, min(lo, len(ref) - 3 * block))
        part = ref[lo:lo + 3 * block]
        n = 4 * block
        scores = np.fft.irfft(np.fft.rfft(part, n) * np.conj(np.fft.rfft(chunk, n)), n)[:len(part) - block + 1]
        starts = np.arange(lo, lo + len(scores))
        scores = normalised(scores, starts, chunk)
        best = int(np.argmax(scores))
        return int(starts[best]), float(scores[best])

    def anywhere(chunk):
        nonlocal whole
        if whole is None:
            whole = np.fft.rfft(ref, size)
        scores = np.fft.irfft(whole * np.conj(np.fft.rfft(chunk, size)), size)[:len(ref) - block]
        scores = normalised(scores, np.arange(len(scores)), chunk)
        best = int(np.argmax(scores))
        return best, float(scores[best])

    placed = []
    lag = None
    for start in range(0, len(rec) - block, block):
        chunk = rec[start:start + block]
        if len(ref) < 3 * block or np.sqrt(np.mean(chunk * chunk)) < 10 ** (-45 / 20):
            continue
        position, score = (None, 0.0)
        if lag is not None:
            position, score = near(chunk, start + lag - block)
        if score < 0.9:
            position, score = anywhere(chunk)
        if score < 0.9:
            continue
        lag = position - start
        placed.append((start, lag))

    segments = []
    for start, lag in placed:
        last = segments[-1] if segments else None
        if last and abs((last.ref - last.rec) - lag) <= 4 and start - last.rec_end <= block:
            last.length = start + block - last.rec
        else:
            segments.append(Segment(start, start + lag, block))
    return segments
