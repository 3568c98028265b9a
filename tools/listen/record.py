"""Records a PulseAudio source (normally a sink's monitor) with the moment each piece arrived,
until it gets SIGTERM or SIGINT: the frames (16-bit stereo, 44,100 Hz, raw) go to OUT, and one
line per piece to TIMES: the CLOCK_MONOTONIC nanoseconds at which it arrived and the frames
recorded so far. The moments let the analysis place every frame in time (see analyse.py).
Usage: record.py SOURCE OUT TIMES [LATENCY_MS]"""

import os
import signal
import subprocess
import sys
import time

RATE = 44100
FRAME_BYTES = 4
LATENCY_MS = 100


def main():
    source, out_path, times_path = sys.argv[1:4]
    latency = int(sys.argv[4]) if len(sys.argv) > 4 else LATENCY_MS
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(True))
    signal.signal(signal.SIGINT, lambda *_: stop.append(True))
    # The latency asked for decides the pieces: one server block each when it is no more than
    # the server's cycle, gathered over several cycles otherwise (timing.py tells them apart).
    # PipeWire runs its whole graph at the smallest latency any client asks for, so asking for
    # less than the player does changes how the server runs (10 ms made its cycle 256 frames).
    parec = subprocess.Popen(["parec", "--raw", "--format=s16le", f"--rate={RATE}", "--channels=2",
                              f"--latency-msec={latency}", f"--device={source}"], stdout=subprocess.PIPE)
    fd = parec.stdout.fileno()
    total = 0
    pending = b""
    with open(out_path, "wb") as out, open(times_path, "w") as times:
        while not stop:
            try:
                piece = os.read(fd, 1 << 16)
            except InterruptedError:
                continue
            if not piece:
                break
            now = time.monotonic_ns()
            pending += piece
            whole = len(pending) // FRAME_BYTES * FRAME_BYTES
            out.write(pending[:whole])
            pending = pending[whole:]
            total += whole // FRAME_BYTES
            times.write(f"{now} {total}\n")
            times.flush()
    parec.terminate()
    parec.wait()
    return 0 if total > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
