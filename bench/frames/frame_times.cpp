// demo-frame-times: the cost of every frame's drawing, one line per frame, for comparing two
// builds frame by frame (bench/compare_frames.py takes the minimum of each frame over runs
// of both, interleaved). The same start-up, spectrum and frame loop as vook-capture --bench.
// Usage: demo-frame-times [FPS]   (run where media/ and demo.mp3 are; default 60)
// Output: "frame scene microseconds" per line.

#include "audio/fsound.h"
#include "audio/offline_spectrum.h"
#include "capture/frame_clock.h"
#include "runtime/data_files.h"
#include "runtime/demo.h"
#include "runtime/scenes.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

int main(int argc, char** argv)
{
    const int fps = argc > 1 ? std::atoi(argv[1]) : 60;
    if (fps <= 0) {
        std::fprintf(stderr, "usage: %s [FPS]\n", argv[0]);
        return 2;
    }
    constexpr double SAMPLE_RATE = 44100.0;
    constexpr double TIMELINE_SECONDS = SCENE_SLOT_COUNT * 4.0;
    const long long frames = static_cast<long long>(TIMELINE_SECONDS * fps) + 1;

    std::unique_ptr<Demo> demo;
    const DataPaths data = locateDataFiles(true);
    OfflineSpectrum music;
    bool haveMusic = false;
    DemoSteps steps;
    steps.startMusic = [&] {
        haveMusic = music.open(data.music.c_str(), std::llround(TIMELINE_SECONDS * SAMPLE_RATE));
    };
    if (bringUpDemo(data.media, demo, steps) != BringUp::Ready)
        return 1;
    std::vector<float> bins(FSOUND_SPECTRUM_SIZE, 0.0f);
    std::vector<double> cost(static_cast<std::size_t>(frames));
    std::vector<int> scene(static_cast<std::size_t>(frames));
    using Clock = std::chrono::steady_clock;
    for (long long k = 0; k < frames; ++k) {
        const float t = frameTime(k, FrameRate{fps, 1});
        if (haveMusic)
            music.spectrumAt(std::llround(static_cast<double>(t) * SAMPLE_RATE), bins.data());
        const Clock::time_point before = Clock::now();
        renderFrame(*demo, t, bins.data());
        cost[static_cast<std::size_t>(k)] = std::chrono::duration<double, std::micro>(Clock::now() - before).count();
        scene[static_cast<std::size_t>(k)] = sceneForSlot(sceneSlot(t));
    }
    for (long long k = 0; k < frames; ++k)
        std::printf("%lld %d %.3f\n", k, scene[static_cast<std::size_t>(k)], cost[static_cast<std::size_t>(k)]);
    return 0;
}
