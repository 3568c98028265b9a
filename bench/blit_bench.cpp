#include "canvas/bitmap.h"

#include <benchmark/benchmark.h>

namespace {

void fillPattern(OwnedBitmap& bitmap)
{
    for (int y = 0; y < bitmap.bitmap().height; ++y)
        for (int x = 0; x < bitmap.bitmap().width; ++x)
            bitmap.at(x, y) = makePixel(x * 7 & 255, y * 5 & 255, (x ^ y) & 255, (x + y) & 255);
}

// A full-canvas layer: 160x120 onto 160x120, alpha-blended.
void fullCanvasBlit(benchmark::State& state)
{
    OwnedBitmap source(160, 120);
    OwnedBitmap target(160, 120);
    fillPattern(source);
    for (auto _ : state) {
        blitScaled(source.bitmap(), target.bitmap(), 0, 0, 160, 120, 0, 255);
        benchmark::DoNotOptimize(target.bitmap().pixels);
    }
}
BENCHMARK(fullCanvasBlit);

// A large sprite mostly outside the canvas: a 32x32 cell drawn 200x200 with its
// top-left corner at (-180, -170), so only a 20x30 corner is visible.
void mostlyClippedSpriteBlit(benchmark::State& state)
{
    OwnedBitmap source(32, 32);
    OwnedBitmap target(160, 120);
    fillPattern(source);
    for (auto _ : state) {
        blitScaled(source.bitmap(), target.bitmap(), -180, -170, 200, 200, 64, 255);
        benchmark::DoNotOptimize(target.bitmap().pixels);
    }
}
BENCHMARK(mostlyClippedSpriteBlit);

// The same sprite wholly visible at the centre, for comparison.
void visibleSpriteBlit(benchmark::State& state)
{
    OwnedBitmap source(32, 32);
    OwnedBitmap target(160, 120);
    fillPattern(source);
    for (auto _ : state) {
        blitScaled(source.bitmap(), target.bitmap(), 40, 30, 80, 60, 64, 255);
        benchmark::DoNotOptimize(target.bitmap().pixels);
    }
}
BENCHMARK(visibleSpriteBlit);

} // namespace
