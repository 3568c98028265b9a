/*
 * Averages elapsed milliseconds with integer arithmetic and converts the result to demo seconds.
 */
#include "runtime/clock.h"

void SmoothedClock::start(std::uint32_t now)
{
    startTicks = now;
    smoothedMs = 0;
}

float SmoothedClock::advance(std::uint32_t now)
{
    // With 100 ms elapsed at two calls running, 0 becomes 25, then 43 (175 / 4, truncated).
    smoothedMs = (now - startTicks + 3u * smoothedMs) >> 2;
    return demoTimeFromMs(smoothedMs);
}

float demoTimeFromMs(std::uint32_t ms)
{
    return static_cast<float>(static_cast<double>(ms) * static_cast<double>(0.001f));
}
