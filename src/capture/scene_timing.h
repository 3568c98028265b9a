#pragma once
// --bench: the cost of renderScene per scene, measured with a monotonic clock around the
// very call a capture makes, and the table printed at the end.

#include "capture/frame_clock.h"

#include <cstdint>
#include <cstdio>

// The name of a scene (0..9) in the tables; anything else is the time after the timeline.
const char* sceneLabel(int scene);

class SceneTiming {
public:
    // One frame of scene (0..9, or -1 when nothing is drawn) took seconds.
    void add(int scene, double seconds);
    // Mean and worst per scene in milliseconds, then all frames together and the speed as a
    // multiple of real time for the demo time they cover (frames / fps).
    void print(std::FILE* out, const FrameRate& rate) const;

private:
    static constexpr int ROWS = 11; // scenes 0..9, then frames after the timeline
    struct Row {
        std::int64_t frames = 0;
        double total = 0.0; // seconds
        double worst = 0.0; // seconds
    };
    Row rows[ROWS];
};
