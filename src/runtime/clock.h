#pragma once
// The demo clock: an exponential moving average of elapsed SDL ticks that smooths frame
// jitter; demo time trails real time by about three frame intervals.

#include <cstdint>

struct SmoothedClock {
    std::uint32_t startTicks = 0; // milliseconds, unsigned, wraps mod 2^32
    std::uint32_t smoothedMs = 0; // milliseconds, unsigned, wraps mod 2^32

    // Starts counting from the tick reading now.
    void start(std::uint32_t now);
    // smoothedMs = (now - startTicks + 3 * smoothedMs) >> 2, all mod 2^32; returns the demo time.
    float advance(std::uint32_t now);

    // How far the smoothed time trails the elapsed time at now: now - startTicks - smoothedMs,
    // 0 when that is negative (mod 2^32: above 2^31).
    std::uint32_t lagMs(std::uint32_t now) const;
    // Goes on from ms at now, trailing by lag as before (after a pause or a seek): smoothedMs =
    // ms, startTicks = now - ms - lag, so the next advance continues without a jump.
    void restartAt(std::uint32_t now, std::uint32_t ms, std::uint32_t lag);
};

// Demo time of a millisecond count: ms (exact) times the float 0.001, rounded once to float.
float demoTimeFromMs(std::uint32_t ms);
