// The greetings scroller over a full canvas: one frame with the line across the whole canvas,
// and every frame of its 40 seconds at 60 fps.

#include "text/font.h"
#include "text/greetings.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

struct GreetingsCanvas {
    BitmapFont font;
    OwnedBitmap canvas{160, 120};

    GreetingsCanvas()
    {
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                canvas.at(x, y) = makePixel(x, y, (x ^ y) & 255, 255);
    }
};

// At 10 s the line covers the canvas from edge to edge.
void greetingsFrame(benchmark::State& state)
{
    GreetingsCanvas g;
    for (auto _ : state) {
        drawGreetings(g.canvas.bitmap(), g.font, greetingsText, 10.0f);
        benchmark::DoNotOptimize(g.canvas.bitmap().pixels);
    }
}
BENCHMARK(greetingsFrame)->Unit(benchmark::kMicrosecond);

// The 2,400 frames the greetings are drawn in (32 s to 72 s at 60 fps); time per frame.
void greetingsWholeRun(benchmark::State& state)
{
    GreetingsCanvas g;
    for (auto _ : state)
        for (int k = 0; k < 2400; ++k) {
            drawGreetings(g.canvas.bitmap(), g.font, greetingsText, static_cast<float>(k / 60.0));
            benchmark::DoNotOptimize(g.canvas.bitmap().pixels);
        }
    state.SetItemsProcessed(state.iterations() * 2400);
}
BENCHMARK(greetingsWholeRun)->Unit(benchmark::kMillisecond);

} // namespace
