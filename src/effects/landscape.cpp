#include "effects/landscape.h"

#include "canvas/numeric.h"
#include "text/font.h"

#include <algorithm>
#include <cmath>

const char* const landscapeTitleText = "KILL ALL AUDIO AND LIGHTS !!!11   ";

namespace {

constexpr int CANVAS_WIDTH = 160;
constexpr int CANVAS_HEIGHT = 120;

// Screen column x from lines 2x and 2x+1: each channel is the mean of a 2x4 block, alpha 255.
// Red and blue are summed side by side in one word (at most 8 * 255 per half), green alone.
void reducePair(const Pixel* first, const Pixel* second, int x, Pixel* pixels)
{
    for (int y = 0; y < CANVAS_HEIGHT; ++y) {
        std::uint32_t redBlue = 0;
        std::uint32_t green = 0;
        for (int k = 0; k < 4; ++k) {
            const Pixel a = first[4 * y + k];
            const Pixel b = second[4 * y + k];
            redBlue += (a & 0x00FF00FFu) + (b & 0x00FF00FFu);
            green += ((a >> 8) & 0xFFu) + ((b >> 8) & 0xFFu);
        }
        const std::uint32_t red = (redBlue & 0xFFFFu) >> 3;
        const std::uint32_t blue = (redBlue >> 16) >> 3;
        pixels[y * CANVAS_WIDTH + x] = makePixel(red, green >> 3, blue, 255);
    }
}

// Adds the sweeping colour band: column x gains A = trunc(255 * band) of each glow colour,
// saturating per channel.
void applyGlow(Pixel* pixels, std::int32_t ms)
{
    const std::int32_t q = glowPosition(ms);
    const std::array<std::int32_t, 3> colour = glowColours(ms);
    const float a = static_cast<float>(q - 256);
    const float b = static_cast<float>(q - 128);
    const float d = static_cast<float>(q);
    for (int x = 0; x < CANVAS_WIDTH; ++x) {
        const float v = glowBand(static_cast<float>(x), a, b, b, d);
        if (!(v > 0.0f))
            continue;
        const std::int32_t strength = truncToInt(v * 255.0);
        const std::uint32_t addRed = static_cast<std::uint32_t>((strength * colour[0]) >> 8);
        const std::uint32_t addGreen = static_cast<std::uint32_t>((strength * colour[1]) >> 8);
        const std::uint32_t addBlue = static_cast<std::uint32_t>((strength * colour[2]) >> 8);
        for (int y = 0; y < CANVAS_HEIGHT; ++y) {
            Pixel& p = pixels[y * CANVAS_WIDTH + x];
            p = makePixel(std::min(pixelR(p) + addRed, 255u), std::min(pixelG(p) + addGreen, 255u),
                          std::min(pixelB(p) + addBlue, 255u), 255);
        }
    }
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

LandscapeEffect::LandscapeEffect() = default;

void LandscapeEffect::render(Bitmap& target, float t)
{
    if (target.pixels == nullptr || target.width != CANVAS_WIDTH || target.height != CANVAS_HEIGHT)
        return;
    const LandscapeFrame frame = landscapeFrame(t);
    animateCloudTexture(landscapeTables.cloudTexture.data(), frame.frameMs);
    buildSlopeTable(landscapeTables.cloudTexture.data(), landscapeTables.slopeTable.data());
    renderTerrain(frame, target.pixels);
    applyGlow(target.pixels, frame.frameMs);
    drawTitle(target.pixels, frame.frameMs);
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
void LandscapeEffect::drawTitle(Pixel* pixels, std::int32_t ms) const
{
    if (font == nullptr)
        return;
    const std::int32_t width = font->measureText(landscapeTitleText);
    if (width <= 0)
        return;
    const std::int32_t y = titleCentreY(ms);
    for (std::int64_t x = titleStartX(ms, width); x < CANVAS_WIDTH; x += width)
        font->drawText(pixels, static_cast<std::int32_t>(x), y, TEXT_CENTER_Y, landscapeTitleText, 255, 255, 255, 255);
}
