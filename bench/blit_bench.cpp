#include "canvas/bitmap.h"

#include <benchmark/benchmark.h>

namespace {

void fillPattern(OwnedBitmap& bitmap)
{
    for (int y = 0; y < bitmap.bitmap().height; ++y)
        for (int x = 0; x < bitmap.bitmap().width; ++x)
            bitmap.at(x, y) = makePixel(x * 7 & 255, y * 5 & 255, (x ^ y) & 255, (x + y) & 255);
}

// blitScaled(source 160x120 or 32x32, x, y, width, height, add, alpha) onto a 160x120
// canvas, again and again; items are the visible target pixels, so items per second compare
// across sizes.
void blit(benchmark::State& state, int sourceSize, int x, int y, int width, int height, int add, int alpha,
          int visiblePixels)
{
    OwnedBitmap source(sourceSize == 32 ? 32 : 160, sourceSize == 32 ? 32 : 120);
    OwnedBitmap target(160, 120);
    fillPattern(source);
    for (auto _ : state) {
        blitScaled(source.bitmap(), target.bitmap(), x, y, width, height, add, alpha);
        benchmark::DoNotOptimize(target.bitmap().pixels);
    }
    state.SetItemsProcessed(state.iterations() * visiblePixels);
}

// A full-canvas layer at scale 1, alpha-blended and additive (scenes 1, 8 and 9).
BENCHMARK_CAPTURE(blit, fullCanvasAlpha, 160, 0, 0, 160, 120, 0, 255, 19200);
BENCHMARK_CAPTURE(blit, fullCanvasAdd, 160, 0, 0, 160, 120, 128, 255, 19200);
// The metaballs layer: a canvas at twice its size, panned (scene 4).
BENCHMARK_CAPTURE(blit, doubleSizeAlpha, 160, -50, -40, 320, 240, 0, 255, 19200);
// A large sprite mostly outside the canvas: a 32x32 cell drawn 200x200 with its top-left
// corner at (-180, -170), so only a 20x30 corner is visible.
BENCHMARK_CAPTURE(blit, mostlyClippedSprite, 32, -180, -170, 200, 200, 64, 255, 600);
// The same cell wholly visible at the centre, 80x60.
BENCHMARK_CAPTURE(blit, visibleSprite, 32, 40, 30, 80, 60, 64, 255, 4800);

} // namespace
