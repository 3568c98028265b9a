#pragma once
// The progress line on standard error: frames rendered of all the run renders, demo time,
// frames per second and the time left. Frames before the first written one cost only their
// drawing, so the rate and the time left are measured over the written frames alone; until
// the first is reached the line says where writing starts. On a terminal the line is
// rewritten in place a few times a second; otherwise one line every five seconds. The last
// frame is always shown.

#include <chrono>
#include <cstdint>

class Progress {
public:
    // Frames 0 .. end - 1 are rendered, from first on they are written; enabled false prints
    // nothing.
    Progress(bool enabled, std::int64_t first, std::int64_t end);
    // After frame k (demo time t) has been rendered.
    void update(std::int64_t k, float t);
    // Ends the in-place line, if any, so that later output starts on a fresh line.
    void finish();

private:
    using Clock = std::chrono::steady_clock;
    bool enabled;
    bool terminal;
    bool lineOpen = false;
    std::int64_t first;
    std::int64_t end;
    Clock::time_point started;
    Clock::time_point writingStarted; // when frame first was reached
    Clock::time_point lastShown;
};
