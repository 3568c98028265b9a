#include "effects/landscape.h"

#include "canvas/canvas_size.h"
#include "canvas/numeric.h"
#include "canvas/pixel_rows.h"
#include "canvas/simd.h"
#include "text/font.h"

#include <algorithm>
#include <cmath>

#ifdef DEMO_SSE2
#include <emmintrin.h>
#endif

const char* const landscapeTitleText = "KILL ALL AUDIO AND LIGHTS !!!11   ";

namespace {


// Screen column x from lines 2x and 2x+1: each channel is the mean (sum >> 3) of a block of
// two lines by four entries, alpha 255. The sums (at most 8 * 255) are taken in 16 bits.
void reducePair(const Pixel* first, const Pixel* second, int x, Pixel* pixels)
{
#ifdef DEMO_SSE2
    // Per block: the two lines' four pixels widened to 16-bit lanes and summed, then the two
    // pixel halves of the sum added, leaving the block's R, G, B, A sums in lanes 0-3.
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (int y = 0; y < CANVAS_HEIGHT; ++y) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 4 * y));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 4 * y));
        const __m128i pairs = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpackhi_epi8(a, zero)),
                                            _mm_add_epi16(_mm_unpacklo_epi8(b, zero), _mm_unpackhi_epi8(b, zero)));
        const __m128i sums = _mm_srli_epi16(_mm_add_epi16(pairs, _mm_srli_si128(pairs, 8)), 3);
        const __m128i pixel = _mm_or_si128(_mm_packus_epi16(sums, zero), opaque);
        pixels[y * CANVAS_WIDTH + x] = static_cast<Pixel>(_mm_cvtsi128_si32(pixel));
    }
#else
    for (int y = 0; y < CANVAS_HEIGHT; ++y) {
        std::uint32_t sums[4] = {};
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 4; ++c)
                sums[c] += ((first[4 * y + k] >> (8 * c)) & 0xFF) + ((second[4 * y + k] >> (8 * c)) & 0xFF);
        pixels[y * CANVAS_WIDTH + x] = makePixel(sums[0] >> 3, sums[1] >> 3, sums[2] >> 3, 255);
    }
#endif
}

// Adds the sweeping colour band: column x gains A = trunc(255 * band) of each glow colour,
// (A * c) >> 8, saturating per channel. The reduction has set every alpha to 255 already, so
// the whole picture is one byte-wise saturating add of a row of per-column amounts, zero
// outside the band.
void applyGlow(Pixel* pixels, std::int32_t ms)
{
    const std::int32_t q = glowPosition(ms);
    const std::array<std::int32_t, 3> colour = glowColours(ms);
    const float a = static_cast<float>(q - 256);
    const float b = static_cast<float>(q - 128);
    const float d = static_cast<float>(q);
    Pixel amounts[CANVAS_WIDTH] = {};
    bool glows = false;
    for (int x = 0; x < CANVAS_WIDTH; ++x) {
        const float v = glowBand(static_cast<float>(x), a, b, b, d);
        if (!(v > 0.0f))
            continue;
        const std::int32_t strength = truncToInt(v * 255.0);
        const auto part = [strength](std::int32_t c) { return static_cast<std::uint32_t>((strength * c) >> 8) & 0xFF; };
        amounts[x] = makePixel(part(colour[0]), part(colour[1]), part(colour[2]), 0);
        glows = true;
    }
    if (!glows)
        return;
    for (int y = 0; y < CANVAS_HEIGHT; ++y)
        addSaturatedRow(pixels + y * CANVAS_WIDTH, amounts, CANVAS_WIDTH);
}

} // namespace

float smoothStep(float x, float e0, float e1)
{
    if (x < e0)
        return 0.0f;
    if (x >= e1)
        return 1.0f;
    const float t = static_cast<float>((static_cast<double>(x) - e0) / (static_cast<double>(e1) - e0));
    return static_cast<float>(static_cast<double>(t) * t * (3.0 - 2.0 * t));
}

float glowBand(float x, float a, float b, float c, float d)
{
    const float rising = smoothStep(x, a, b);
    return static_cast<float>(static_cast<double>(rising) - smoothStep(x, c, d));
}

std::int32_t glowPosition(std::int32_t ms)
{
    return (ms / 2) % 416;
}

std::array<std::int32_t, 3> glowColours(std::int32_t ms)
{
    auto colour = [ms](float rate) { return truncToInt(std::sin(ms * static_cast<double>(rate)) * 96.0 + 159.0); };
    return {colour(0.0026f), colour(0.0042f), colour(0.0067f)};
}

std::int32_t titleStartX(std::int32_t ms, std::int32_t width)
{
    return (ms / -30) % width;
}

std::int32_t titleCentreY(std::int32_t ms)
{
    return truncToInt(std::sin(ms * static_cast<double>(0.001f)) * 20.0 + 60.0);
}

LandscapeEffect::LandscapeEffect(Random& random) : landscapeTables(random) {}

void LandscapeEffect::render(Bitmap& target, float t)
{
    render(target, t, nullptr);
}

void LandscapeEffect::render(Bitmap& target, float t, const BitmapFont* font)
{
    if (target.pixels == nullptr || target.width != CANVAS_WIDTH || target.height != CANVAS_HEIGHT)
        return;
    const LandscapeFrame frame = landscapeFrame(t);
    animateCloudTexture(landscapeTables, landscapeTables.cloudTexture.data(), frame.frameMs);
    buildSlopeTable(landscapeTables.cloudTexture.data(), landscapeTables.slopeTable.data());
    renderTerrain(frame, target.pixels);
    applyGlow(target.pixels, frame.frameMs);
    drawTitle(font, target, frame.frameMs);
}

// Two terrain lines at a time: background outside the painted span, the surfaces inside,
// then straight down to one screen column, so the lines never leave the cache.
void LandscapeEffect::renderTerrain(const LandscapeFrame& frame, Pixel* pixels)
{
    const LandscapeSteps steps = landscapeSteps(landscapeTables, frame);
    Pixel lines[2][LANDSCAPE_LINE_LENGTH];
    for (int x = 0; x < LANDSCAPE_LINE_COUNT / 2; ++x) {
        for (int k = 0; k < 2; ++k) {
            const int i = 2 * x + k;
            const LandscapeLine values = landscapeLine(landscapeTables, frame, i);
            const int last = drawLowerSurface(landscapeTables, steps, values, i, lines[k]);
            const int first = drawUpperSurface(landscapeTables, steps, values, i, lines[k]);
            drawLineBackground(landscapeTables, frame, i, 0, first, lines[k]);
            drawLineBackground(landscapeTables, frame, i, last + 1, LANDSCAPE_LINE_LENGTH, lines[k]);
        }
        reducePair(lines[0], lines[1], x, pixels);
    }
}

// Copies of the title side by side from x = -((ms / 30) mod W) until the screen's right edge,
// so the text runs one pixel to the left every 30 ms. Without a font, or with a title that
// measures nothing, the picture goes without it.
void LandscapeEffect::drawTitle(const BitmapFont* font, const Bitmap& target, std::int32_t ms)
{
    if (font == nullptr)
        return;
    const std::int32_t width = font->measureText(landscapeTitleText);
    if (width <= 0)
        return;
    const std::int32_t y = titleCentreY(ms);
    for (std::int64_t x = titleStartX(ms, width); x < CANVAS_WIDTH; x += width)
        font->drawText(target, static_cast<std::int32_t>(x), y, TEXT_CENTER_Y, landscapeTitleText, 255, 255, 255, 255);
}
