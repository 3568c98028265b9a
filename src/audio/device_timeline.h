#pragma once
// When the frames handed to a sound device are heard. The device plays what it is handed in
// order and without pause, so a buffer handed over in time is heard right after the one
// before it. A buffer handed over more than a buffer's length later than buffers usually come
// (a busy machine, a stopped process) finds the device run dry and is heard after a gap, once
// the device has started again: how long that takes
// depends on the device (a sound server fills its queue first), so it is first taken to be
// the queue the device kept before the gap, then measured: once the device has its queue
// back, the buffers that follow show how far ahead of being heard they arrive, and that must
// match what it was before the gap: the earliest of the first CALIBRATION_BUFFERS sets the
// timeline, and any of the REFERENCE_BUFFERS after them that comes earlier still moves it on
// (over as many buffers as the queue before the gap was taken from).
// A device may also lose a little time without running dry as far as the buffers tell: a sound
// server that misses one of its own cycles plays a few milliseconds of silence and then goes
// on that much later. Every later buffer then comes that much closer to being heard than
// before, so the earliest arrivals over SLIP_BUFFERS buffers, set against those of the buffers
// before, show the step; one seen in two windows in a row moves the timeline by it. The window
// is long (6 s) because a sound server answers on its own cycle: how early each buffer comes
// goes round a cycle's length as the two sizes beat against each other, and only over whole
// rounds is the earliest steady. Steps of up to SLIP_MS are left alone: a busy machine moves
// the earliest that much (5 ms seen beside `stress`), and a server's cycle is longer (PipeWire
// loses 21 ms at its usual 1024 frames; two losses of its smallest cycles add up to more).
// Times are milliseconds of one clock; frames count from the first frame handed over. The
// device's own clock is trusted between gaps and such steps: a slow drift moves nothing.

#include <array>
#include <cstdint>

class DeviceTimeline {
public:
    // Buffers before a gap over which the device's usual queue is taken, and after it that
    // measure how the device started again.
    static constexpr int REFERENCE_BUFFERS = 32;
    static constexpr int CALIBRATION_BUFFERS = 3;
    // Buffers over which the earliest arrival is taken, and the step in it that counts as the
    // device having lost time (ms).
    static constexpr int SLIP_BUFFERS = 64;
    static constexpr double SLIP_MS = 8.0;

    explicit DeviceTimeline(long rate) : rate(rate) {}

    // A buffer of frameCount frames handed over at now: returns when its first frame is heard.
    double handOver(double now, std::int64_t frameCount);
    // Frames handed over so far.
    std::int64_t framesHandedOver() const { return handedOver; }
    // When the frames handed over so far have all been heard.
    double end() const { return playedUntil; }
    // Time at which frame 0 would have been heard had there been no gap since: frame f is heard
    // at origin() + f * 1000 / rate, for the frames of the buffers since the last gap.
    double origin() const;
    // Gaps so far: buffers handed over after the device had run dry.
    int gaps() const { return gapCount; }
    // Steps so far: times the device lost a little time without running dry, and how much in all.
    int slips() const { return slipCount; }
    double slippedMs() const { return slipped; }

private:
    double queueBefore() const; // the largest queue of the last REFERENCE_BUFFERS buffers
    double usualQueue() const;  // their median

    long rate;
    bool started = false;
    double playedUntil = 0.0;           // when the last frame handed over ends
    std::int64_t handedOver = 0;
    int gapCount = 0;
    // How far ahead of being heard the recent buffers came (ms), oldest overwritten first.
    std::array<double, REFERENCE_BUFFERS> queues{};
    int queueCount = 0;
    // After a gap: the queue to come back to, the buffers measured so far and their largest.
    double referenceQueue = 0.0;
    // How long the device took to start again after the last gap (in this model's terms: the
    // model may be off by a constant, and so may this).
    double restartLatency = 0.0;
    bool restartKnown = false;
    double assumedRestart = 0.0;
    double refilledAt = 0.0;            // after a gap, the buffers before this refill the queue
    int calibrating = 0;
    double largestAfterGap = 0.0;
    int refining = 0;                   // after the calibration: buffers that may still move it
    // The earliest arrival (largest queue) of the buffers of this window and of the windows
    // before; the step seen at the end of the last window, waiting for the next to confirm it.
    void watchForSlip(double queue, double& heardAt);
    double windowLargest = 0.0;
    int windowCount = 0;
    double steadyQueue = 0.0;
    bool steadyKnown = false;
    double pendingStep = 0.0;
    int slipCount = 0;
    double slipped = 0.0;
};
