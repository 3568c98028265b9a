/*
 * Collects frame times per scene and leaves means and totals to the printing. add picks a row and
 * updates it; print walks the rows, merges them into an all-frames row and compares its time with
 * the length of demo those frames stand for. sceneLabel gives the same row names to other tables.
 */
#include "capture/scene_timing.h"

#include <algorithm>

namespace {
// print indexes this by row, so it needs ROWS entries in row order.
const char* const sceneNames[] = {
    "0 title landscape",
    "1 plasma, tunnel, image",
    "2 tunnel, heart sprites",
    "3 star sprites, greetings",
    "4 metaballs, greetings",
    "5 tunnel, greetings",
    "6 flame sprites, image",
    "7 particle swarm",
    "8 shaken image, plasma",
    "9 tunnel, sprites twice",
    "- after 128 s (black)",
};
} // namespace

const char* sceneLabel(int scene)
{
    return sceneNames[scene >= 0 && scene < 10 ? scene : 10];
}

void SceneTiming::add(int scene, double seconds)
{
    Row& row = rows[scene >= 0 && scene < ROWS - 1 ? scene : ROWS - 1];
    ++row.frames;
    row.total += seconds;
    row.worst = std::max(row.worst, seconds);
}

void SceneTiming::print(std::FILE* out, const FrameRate& rate) const
{
    std::fprintf(out, "%-27s %7s %9s %9s\n", "scene", "frames", "mean ms", "worst ms");
    Row all;
    for (int i = 0; i < ROWS; ++i) {
        const Row& row = rows[i];
        if (row.frames == 0)
            continue;
        std::fprintf(out, "%-27s %7lld %9.3f %9.3f\n", sceneNames[i], static_cast<long long>(row.frames),
                     1000.0 * row.total / static_cast<double>(row.frames), 1000.0 * row.worst);
        all.frames += row.frames;
        all.total += row.total;
        all.worst = std::max(all.worst, row.worst);
    }
    // With no frames at all the mean below would divide by zero.
    if (all.frames == 0)
        return;
    std::fprintf(out, "%-27s %7lld %9.3f %9.3f\n", "all", static_cast<long long>(all.frames),
                 1000.0 * all.total / static_cast<double>(all.frames), 1000.0 * all.worst);
    // A frame lasts den / num seconds: 600 frames at 60/1 cover 10 s, and if rendering them took 2
    // s the line ends in 5.00x.
    const double demoSeconds = static_cast<double>(all.frames) * static_cast<double>(rate.den) /
                               static_cast<double>(rate.num);
    std::fprintf(out, "renderScene: %.3f s for %.3f s of demo at %lld/%lld fps: %.2fx real time\n", all.total,
                 demoSeconds, static_cast<long long>(rate.num), static_cast<long long>(rate.den),
                 all.total > 0.0 ? demoSeconds / all.total : 0.0);
}
