"""Records a PulseAudio source (normally a sink's monitor) with the moment each piece arrived,
until it gets SIGTERM or SIGINT: the frames (16-bit stereo, 44,100 Hz, raw) go to OUT, and one
line per piece to TIMES: the CLOCK_MONOTONIC nanoseconds at which it arrived and the frames
recorded so far. The moments let the analysis place every frame in time (see analyse.py).
Usage: record.py SOURCE OUT TIMES"""

import os
import signal
import subprocess
import sys
import time

RATE = 44100
FRAME_BYTES = 4
LATENCY_MS = 25


def main():
    source, out_path, times_path = sys.argv[1:4]
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(True))
    signal.signal(signal.SIGINT, lambda *_: stop.append(True))
    # Pieces of about a desktop's usual cycle (1024 frames at 48 kHz is 21 ms): PipeWire runs its
    # whole graph at the smallest latency any client asks for, and the player's stream asks for
    # about this much, so recording does not make the server cycle faster than it would for
    # the player alone (10 ms made it 256 frames). Pieces of one cycle each arrive as the
    # server makes them, which places them in time (timing.py); much larger ones are gathered
    # over several cycles and arrive late by up to one.
    parec = subprocess.Popen(["parec", "--raw", "--format=s16le", f"--rate={RATE}", "--channels=2",
                              f"--latency-msec={LATENCY_MS}", f"--device={source}"], stdout=subprocess.PIPE)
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
