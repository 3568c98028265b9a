#pragma once
// The progress line on standard error: frame, demo time, frames per second and the time
// left. On a terminal it is rewritten in place a few times a second; otherwise one line
// every five seconds.

#include <chrono>
#include <cstdint>

class Progress {
public:
    // frames: how many frames the run renders in all; enabled false prints nothing.
    Progress(bool enabled, std::int64_t frames);
    // After frame k (demo time t) has been rendered.
    void update(std::int64_t k, float t);
    // Ends the in-place line, if any, so that later output starts on a fresh line.
    void finish();

private:
    using Clock = std::chrono::steady_clock;
    bool enabled;
    bool terminal;
    bool lineOpen = false;
    std::int64_t frames;
    Clock::time_point started;
    Clock::time_point lastShown;
};
