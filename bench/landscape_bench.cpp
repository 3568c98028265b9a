#include "canvas/bitmap.h"
#include "effects/landscape.h"
#include "text/font.h"

#include <benchmark/benchmark.h>

namespace {

LandscapeEffect& landscape()
{
    static Random random;
    static LandscapeEffect effect(random);
    return effect;
}

// One frame of the title scene as the schedule draws it, title included, at times spread
// over its 8 seconds.
void landscapeFrame(benchmark::State& state)
{
    LandscapeEffect& effect = landscape();
    const BitmapFont font;
    OwnedBitmap screen(160, 120);
    int frame = 0;
    for (auto _ : state) {
        effect.render(screen.bitmap(), static_cast<float>(frame % 480) / 60.0f, &font);
        benchmark::DoNotOptimize(screen.bitmap().pixels);
        ++frame;
    }
}
BENCHMARK(landscapeFrame)->Unit(benchmark::kMicrosecond);

// The per-frame texture steps alone: recomposing the clouds and their slopes.
void landscapeCloudTexture(benchmark::State& state)
{
    const LandscapeTables& tables = landscape().tables();
    std::vector<std::uint8_t> texture(tables.cloudTexture);
    std::vector<std::uint16_t> slopes(tables.slopeTable);
    int ms = 0;
    for (auto _ : state) {
        animateCloudTexture(tables, texture.data(), ms);
        buildSlopeTable(texture.data(), slopes.data());
        benchmark::DoNotOptimize(slopes.data());
        ms += 17;
    }
}
BENCHMARK(landscapeCloudTexture)->Unit(benchmark::kMicrosecond);

} // namespace
