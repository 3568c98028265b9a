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
    """Segments of a recording that only sounds like the music (resampled on the way). First
    each block of the recording is placed by normalised cross-correlation, near the last
    block's lag first (within a block), else anywhere in the music: runs of blocks at one lag
    are rough segments. Then each is checked window by window (FINE frames) at its lag, and
    split where the recording falls silent or stops following the music (a dropout that keeps
    the music in step). Last, every boundary is placed to the frame: between two segments,
    the split into "the first", "silence or anything else" and "the second" that leaves the
    least difference from the music; before the first and after the last, the same with
    silence on one side."""
    rec, ref = mono(rec_pcm), mono(ref_pcm)
    rough = _place_blocks(rec, ref, block)
    # The fine checks on the sound below about 5 kHz: a resampler delays by a fraction of a
    # frame, which the highest frequencies feel most.
    rec, ref = _low_pass(rec), _low_pass(ref)
    fine = []
    for segment in rough:
        fine.extend(s for s in _split_at_dropouts(rec, ref, segment) if s.length >= SHORTEST)
    fine = _drop_chance_matches(rec, ref, fine, 2 * block)
    if not fine:
        return []
    _place_boundaries(rec, ref, fine)
    return [s for s in fine if s.length > 0]


FINE = 64                   # frames per window of the fine check: 1.45 ms
MATCH = 0.25                # a window follows the music when the difference has at most this
                            # share of the music's energy (-6 dB)
AUDIBLE = 10 ** (-50 / 10)  # mean square below which music is too quiet to judge (-50 dBFS)
SHORTEST = 10 * FINE        # a shorter piece that resembles the music is taken for chance


def _place_blocks(rec, ref, block):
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
            # Near the last lag only when nearly certain: a block that straddles a break, or
            # a held note, can resemble the music a little way off.
            position, score = near(chunk, start + lag - block)
        if score < 0.97:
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


def _low_pass(x):
    kernel = np.array([1.0, 2.0, 3.0, 4.0, 3.0, 2.0, 1.0]) / 16.0
    return np.convolve(x, kernel, mode="same")


def _shifted(ref, lag, lo, hi):
    """ref[n + lag] for n in [lo, hi), silence outside the music."""
    out = np.zeros(hi - lo)
    a, b = max(lo, -lag), min(hi, len(ref) - lag)
    if b > a:
        out[a - lo:b - lo] = ref[a + lag:b + lag]
    return out


def _window_errors(rec, ref, lag, lo, hi):
    """Per FINE window of rec[lo:hi]: the difference's energy against the music's, and the
    music's mean square there."""
    count = (hi - lo) // FINE
    r = rec[lo:lo + count * FINE].reshape(count, FINE)
    m = _shifted(ref, lag, lo, lo + count * FINE).reshape(count, FINE)
    music = np.mean(m * m, axis=1)
    diff = np.mean((r - m) ** 2, axis=1)
    return diff / (music + 1e-15), music


def _best_lag(rec, ref, segment):
    """The whole-frame lag, within a few frames of the rough one, that the segment follows best."""
    lag0 = segment.ref - segment.rec
    best, best_error = lag0, None
    for lag in range(lag0 - 3, lag0 + 4):
        error, music = _window_errors(rec, ref, lag, segment.rec, segment.rec_end)
        judged = music > AUDIBLE
        total = float(np.mean(error[judged])) if judged.any() else 0.0
        if best_error is None or total < best_error:
            best, best_error = lag, total
    return best


def _split_at_dropouts(rec, ref, segment):
    lag = _best_lag(rec, ref, segment)
    lo, hi = segment.rec, segment.rec_end
    error, music = _window_errors(rec, ref, lag, lo, hi)
    bad = (error > MATCH) & (music > AUDIBLE)
    pieces = []
    start = None
    for k, b in enumerate(np.append(bad, True)):
        if not b and start is None:
            start = k
        elif b and start is not None:
            pieces.append(Segment(lo + start * FINE, lo + start * FINE + lag, (k - start) * FINE))
            start = None
    return pieces


def _matching_windows(rec, ref, lag, segment):
    error, music = _window_errors(rec, ref, lag, segment.rec, segment.rec_end)
    return int(np.sum((error <= MATCH) & (music > AUDIBLE)))


def _drop_chance_matches(rec, ref, segments, short):
    """A segment at a lag of its own that the music at a neighbour's lag explains as well (a
    block across a break that resembled the music elsewhere, or a held note that repeats every
    few milliseconds) is the neighbour's."""
    kept = []
    for k, segment in enumerate(segments):
        lag = segment.ref - segment.rec
        neighbours = [n.ref - n.rec for n in (segments[k - 1] if k > 0 else None,
                                              segments[k + 1] if k + 1 < len(segments) else None)
                      if n is not None and abs((n.ref - n.rec) - lag) > 4]
        if neighbours:
            own = _matching_windows(rec, ref, lag, segment)
            if any(_matching_windows(rec, ref, other, segment) >= own for other in neighbours):
                continue
        kept.append(segment)
    return kept


def _costs(rec, ref, lag, lo, hi):
    """Cumulative squared difference from the music at lag over rec[lo:hi], from 0."""
    d = rec[lo:hi] - _shifted(ref, lag, lo, hi)
    return np.concatenate(([0.0], np.cumsum(d * d)))


def _place_boundaries(rec, ref, segments):
    margin = 2 * FINE
    # Before the first: silence, then the music.
    first = segments[0]
    lo, hi = 0, min(first.rec + margin, first.rec_end)
    silence = np.concatenate(([0.0], np.cumsum(rec[lo:hi] ** 2)))
    music = _costs(rec, ref, first.ref - first.rec, lo, hi)
    cut = _split_two(silence, music, lo, hi, earliest=max(lo, first.rec - first.ref))
    first.ref -= first.rec - cut
    first.length += first.rec - cut
    first.rec = cut
    for a, b in zip(segments, segments[1:]):
        lo = max(a.rec, a.rec_end - margin)
        hi = min(b.rec_end, b.rec + margin)
        ca = _costs(rec, ref, a.ref - a.rec, lo, hi)
        cs = np.concatenate(([0.0], np.cumsum(rec[lo:hi] ** 2)))
        cb = _costs(rec, ref, b.ref - b.rec, lo, hi)
        # cost(s1, s2) = ca[s1] + cs[s2] - cs[s1] + cb[end] - cb[s2], s1 <= s2: for each s2 the
        # best s1 is where ca - cs is least up to it.
        left = ca - cs
        best_s1 = np.minimum.accumulate(left)
        where_s1 = np.maximum.accumulate(np.where(left <= best_s1, np.arange(len(left)), 0))
        total = best_s1 + cs - cb
        s2 = int(np.argmin(total))
        s1 = int(where_s1[s2])
        a.length = lo + s1 - a.rec
        shift = lo + s2 - b.rec
        b.rec += shift
        b.ref += shift
        b.length -= shift
    # After the last: the music, then silence.
    last = segments[-1]
    lo, hi = max(last.rec, last.rec_end - margin), len(rec)
    hi = min(hi, len(ref) - (last.ref - last.rec))
    if hi > lo:
        music = _costs(rec, ref, last.ref - last.rec, lo, hi)
        silence = np.concatenate(([0.0], np.cumsum(rec[lo:hi] ** 2)))
        # music then silence: cost(s) = music[s] + silence[end] - silence[s]
        total = music - silence
        cut = lo + int(np.argmin(total))
        last.length = cut - last.rec


def _split_two(silence, music, lo, hi, earliest):
    """Silence over [lo, s), the music over [s, hi): the s with the least cost, the latest of
    equals, no earlier than earliest."""
    total = silence + (music[-1] - music)
    total[:max(0, earliest - lo)] = np.inf
    best = np.flatnonzero(total <= total.min() + 1e-12)
    return lo + int(best[-1])
