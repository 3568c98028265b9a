// A new demo value: the effect tables, the font, the canvases and the swarm's pool, over
// pictures another value already holds (as the player makes one to seek), then its first
// frame.

#include "audio/spectrum.h"
#include "runtime/demo.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void demoConstruction(benchmark::State& state)
{
    const auto pictures = std::make_shared<const ImageTable>();
    for (auto _ : state) {
        Demo demo(pictures);
        benchmark::DoNotOptimize(demo.screen().pixels);
    }
}
BENCHMARK(demoConstruction)->Unit(benchmark::kMillisecond);

void demoConstructionAndFirstFrame(benchmark::State& state)
{
    const auto pictures = std::make_shared<const ImageTable>();
    const float silence[FSOUND_SPECTRUM_SIZE] = {};
    for (auto _ : state) {
        Demo demo(pictures);
        renderFrame(demo, 0.0f, silence);
        benchmark::DoNotOptimize(demo.screen().pixels);
    }
}
BENCHMARK(demoConstructionAndFirstFrame)->Unit(benchmark::kMillisecond);

} // namespace
