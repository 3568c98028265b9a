"""Time for the listening report: when each recorded frame was played, and what the player's
frame log and the test's event file say happened when, all on CLOCK_MONOTONIC nanoseconds."""

import numpy as np

RATE = 44100
GATHERED_MS = 40.0


class RecordingClock:
    """The moment the server played each recorded frame. The server plays in blocks and hands
    each block to the recorder as it starts playing it; the recorder notes when each piece
    arrived and how many frames it had then. A whole block's first frame was played no later
    than its arrival, so the earliest arrivals, against the frame count, trace the server's
    clock: a line fitted under them (one point per two seconds, the stragglers dropped) gives
    frame 0's moment and the device's rate against CLOCK_MONOTONIC. Pieces that are not one
    whole block (the recorder fell behind, or a block came in two) do not count. Pieces much
    longer than a cycle are gathered: their last frame counts instead of their first."""

    def __init__(self, rows):
        arrival = rows[:, 0].astype(np.float64)
        total = rows[:, 1].astype(np.float64)
        sizes = np.diff(np.concatenate(([0.0], total)))
        values, counts = np.unique(sizes, return_counts=True)
        whole = sizes == values[np.argmax(counts)]
        # A piece much longer than a server's cycle (over 40 ms) is gathered over several
        # cycles and sent in the cycle that made its last frame: that frame, not the first, was
        # played no later than the piece arrived.
        gathered = values[np.argmax(counts)] > GATHERED_MS * RATE / 1000.0
        arrival, frames, sizes = arrival[whole], (total if gathered else total - sizes)[whole], sizes[whole]
        lead = arrival - frames * 1e9 / RATE
        buckets = (frames // (2 * RATE)).astype(np.int64)
        xs, ys = [], []
        for b in np.unique(buckets):
            part = buckets == b
            k = np.argmin(lead[part])
            xs.append(frames[part][k])
            ys.append(lead[part][k])
        xs, ys = np.array(xs), np.array(ys)
        slope, intercept = 0.0, float(ys.min())
        if len(xs) >= 3:
            slope, intercept = np.polyfit(xs, ys, 1)
            keep = ys <= slope * xs + intercept + 1e6
            if keep.sum() >= 3:
                slope, intercept = np.polyfit(xs[keep], ys[keep], 1)
        self.slope, self.intercept = float(slope), float(intercept)
        self.ppm = -self.slope / (1e9 / RATE) * 1e6
        self.piece_ms = float(np.median(sizes)) / RATE * 1000.0 if len(sizes) else 0.0
        late = lead - (self.slope * frames + self.intercept)
        self.spread_ms = float(np.percentile(late, 99)) / 1e6 if len(late) else 0.0

    def time_ns(self, index):
        return self.intercept + index * (1e9 / RATE + self.slope)

    def index(self, ns):
        return int((ns - self.intercept) / (1e9 / RATE + self.slope))


class FrameLog:
    """The player's DEMO_FRAME_LOG (see src/runtime/frame_log.h)."""

    def __init__(self, path):
        self.black_ns = self.start_ns = self.quit_ns = self.latency_ms = None
        self.start_ticks = None
        ticks, t, ns = [], [], []
        with open(path) as log:
            for line in log:
                kind, first, second, when = line.split()
                if kind == "frame":
                    ticks.append(int(first))
                    t.append(float(second))
                    ns.append(int(when))
                elif kind == "black":
                    self.black_ns = int(when)
                elif kind == "start":
                    self.start_ns, self.start_ticks = int(when), int(first)
                elif kind == "quit":
                    self.quit_ns = int(when)
                elif kind == "latency":
                    self.latency_ms = float(first)
        self.ticks = np.array(ticks, np.int64)
        self.t = np.array(t)
        self.swap_ns = np.array(ns, np.int64)
        self.first_frame_ns = int(self.swap_ns[0]) if len(ns) else None
        # Milliseconds since the clock started, when each frame reached the screen.
        self.elapsed_ms = (self.swap_ns - self.start_ns) / 1e6 if self.start_ns is not None else self.t * 1000.0


def read_events(path):
    """The test's own moments: "launch NS", "stop NS", "cont NS", one per line."""
    events = {}
    with open(path) as lines:
        for line in lines:
            parts = line.split()
            if len(parts) == 2:
                events[parts[0]] = int(parts[1])
    return events
