/*
 * Turns raw millisecond ticks into demo time that trails them smoothly, evening out jumps between
 * calls.
 */
#include "runtime/clock.h"

void SmoothedClock::start(std::uint32_t now)
{
    startTicks = now;
    smoothedMs = 0;
}

float SmoothedClock::advance(std::uint32_t now)
{
    // Closes a quarter of the gap, rounded down: 100 with 200 elapsed gives 125.
    smoothedMs = (now - startTicks + 3u * smoothedMs) >> 2;
    return demoTimeFromMs(smoothedMs);
}

std::uint32_t SmoothedClock::lagMs(std::uint32_t now) const
{
    const std::uint32_t lag = now - startTicks - smoothedMs;
    // The upper half means smoothed time is ahead.
    return lag < 0x80000000u ? lag : 0u;
}

void SmoothedClock::restartAt(std::uint32_t now, std::uint32_t ms, std::uint32_t lag)
{
    smoothedMs = ms;
    // Chosen so that lagMs(now) gives lag back.
    startTicks = now - ms - lag;
}

float demoTimeFromMs(std::uint32_t ms)
{
    return static_cast<float>(static_cast<double>(ms) * static_cast<double>(0.001f));
}
