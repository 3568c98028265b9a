/*
 * Measures drawing one frame of four effects on a 160x120 canvas, and separately the construction
 * of three of them. The frame benchmarks build the effect and canvas before the loop, so only
 * rendering is timed, and all but the noise one move their time forward on each iteration. The
 * construction benchmarks build a new object on each iteration instead.
 */
#include "canvas/random.h"
#include "effects/metaballs.h"
#include "effects/noise.h"
#include "effects/plasma.h"
#include "effects/tunnel.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times step through a scene's span so the per-frame trigonometry and table reads vary.
float nextTime(float& t, float first, float span)
{
    // About one frame at 60 fps, added before the test: with first 8 and span 8, the first call
    // returns 8.0167, and after roughly 480 calls the time returns to exactly 8.
    t += 0.0167f;
    if (t >= first + span)
        t = first;
    return t;
}

OwnedBitmap texture()
{
    OwnedBitmap texels(256, 256);
    // The low byte of k is the column and the next byte the row, so k = 515 is column 3, row 2,
    // with channels 3, 2 and 21 (3605 & 255).
    for (int k = 0; k < 65536; ++k)
        texels.bitmap().pixels[k] = makePixel(k & 255, (k >> 8) & 255, (k * 7) & 255, 255);
    return texels;
}

// One 160x120 tunnel frame: 19,200 table lookups.
void tunnelFrame(benchmark::State& state)
{
    TunnelEffect tunnel;
    const OwnedBitmap slot = texture();
    OwnedBitmap canvas(160, 120);
    float t = 56.0f;
    for (auto _ : state) {
        tunnel.renderWithImage(canvas.bitmap(), slot.bitmap(), nextTime(t, 56.0f, 16.0f));
        benchmark::DoNotOptimize(canvas.bitmap().pixels);
        // Makes the compiler treat the pixels as read, so it cannot drop writes that the next
        // frame overwrites.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(tunnelFrame);

// One 160x120 plasma frame: 19,200 table lookups and shades.
void plasmaFrame(benchmark::State& state)
{
    Random random;
    PlasmaEffect plasma(random);
    OwnedBitmap canvas(160, 120);
    float t = 8.0f;
    for (auto _ : state) {
        plasma.render(canvas.bitmap(), nextTime(t, 8.0f, 8.0f));
        benchmark::DoNotOptimize(canvas.bitmap().pixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(plasmaFrame);

// One 160x120 metaballs frame: 460,800 point evaluations.
void metaballsFrame(benchmark::State& state)
{
    const auto metaballs = std::make_unique<MetaballsEffect>();
    OwnedBitmap canvas(160, 120);
    float t = 48.0f;
    for (auto _ : state) {
        metaballs->render(canvas.bitmap(), nextTime(t, 48.0f, 8.0f));
        benchmark::DoNotOptimize(canvas.bitmap().pixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(metaballsFrame);

// One 160x120 noise frame (never shown by the demo): 307,200 generator draws.
void noiseFrame(benchmark::State& state)
{
    Random random;
    NoiseEffect noise(random);
    OwnedBitmap canvas(160, 120);
    for (auto _ : state) {
        // The time stays at 0 here, unlike in the other frame benchmarks.
        noise.render(canvas.bitmap(), 0.0f);
        benchmark::DoNotOptimize(canvas.bitmap().pixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(noiseFrame);

// Start-up costs, paid once before the first frame.
void plasmaConstruction(benchmark::State& state)
{
    Random random;
    for (auto _ : state) {
        // Reseeding gives each construction the same starting state; its small cost is part of the
        // measured time.
        random.srand(1);
        PlasmaEffect plasma(random);
        benchmark::DoNotOptimize(plasma.texture());
    }
}
BENCHMARK(plasmaConstruction)->Unit(benchmark::kMicrosecond);

void tunnelConstruction(benchmark::State& state)
{
    for (auto _ : state) {
        // The object is also destroyed within the iteration, so the time covers both ends of its
        // life.
        TunnelEffect tunnel;
        benchmark::DoNotOptimize(&tunnel);
    }
}
BENCHMARK(tunnelConstruction)->Unit(benchmark::kMicrosecond);

void metaballsConstruction(benchmark::State& state)
{
    for (auto _ : state) {
        // The heap allocation and its release are timed along with the constructor.
        const auto metaballs = std::make_unique<MetaballsEffect>();
        benchmark::DoNotOptimize(metaballs.get());
    }
}
BENCHMARK(metaballsConstruction)->Unit(benchmark::kMicrosecond);

} // namespace
