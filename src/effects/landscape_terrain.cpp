#include "effects/landscape_terrain.h"

#include "canvas/numeric.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr int STEPS = 128;

std::uint8_t phase(std::int32_t ms, float rate)
{
    return static_cast<std::uint8_t>(truncToInt(ms * static_cast<double>(rate)));
}

// The tables a step reads, held in locals: the line's stores could otherwise alias them.
struct StepTables {
    explicit StepTables(const LandscapeTables& tables)
        : texture(tables.cloudTexture.data()), slopes(tables.slopeTable.data()), light(tables.lightMap.data()),
          field(tables.heightField.data()), shade(tables.shadeTable.data())
    {
    }

    // Colour of a step at texel p: the shade of its height under the light spot, which the
    // cloud slope at p moves (lightOffset = 256 * line + step, signed by the surface).
    Pixel colour(unsigned p, unsigned lightOffset) const
    {
        const unsigned level = light[(static_cast<unsigned>(slopes[p]) + lightOffset) & 0xFFFF];
        return shade[(level << 8) + field[p]];
    }

    const std::uint8_t* texture;
    const std::uint16_t* slopes;
    const std::uint8_t* light;
    const std::uint8_t* field;
    const Pixel* shade;
};

// The painting steps of one surface of one line, in order: texel + 65,536 * step number, and
// the far end of the run it paints relative to the horizon (the run starts where the previous
// one ended).
struct Runs {
    std::uint32_t texel[STEPS];
    std::int32_t end[STEPS];
};

// Runs are nearly always one to three entries long, so each is filled with one block of four
// entries and only longer ones loop. A block may reach past its run; those entries lie beyond
// the final painted span (which stays within 105..373) or in the next run, and are rewritten.
constexpr int RUN_BLOCK = 4;

inline void fillBlock(Pixel* block, Pixel colour)
{
    for (int k = 0; k < RUN_BLOCK; ++k)
        block[k] = colour;
}

int brightestTexel(const std::uint8_t* texture)
{
    std::uint8_t brightest = 0;
    for (int p = 0; p < LANDSCAPE_TABLE_SIZE; ++p)
        brightest = std::max(brightest, texture[p]);
    return brightest;
}

} // namespace

LandscapeFrame landscapeFrame(float t)
{
    LandscapeFrame frame;
    frame.frameMs = truncToInt(t * 1000.0);
    const std::int32_t ms = frame.frameMs;
    frame.phaseA = phase(ms, -0.015f);
    frame.phaseB = phase(ms, 0.045f);
    frame.phaseC = phase(ms, 0.08f);
    frame.phaseD = phase(ms, -0.02f);
    frame.backgroundShift = truncToInt((std::cos(ms * static_cast<double>(0.0005f)) + 1.0) * 30.0);
    return frame;
}

LandscapeLine landscapeLine(const LandscapeTables& tables, const LandscapeFrame& frame, std::int32_t i)
{
    const auto& sinT = tables.sinTable;
    const auto& cosT = tables.cosTable;
    const int horizon = ((cosT[(i - frame.phaseB) & 255] - sinT[((i >> 1) - frame.phaseA) & 255]) >> 12) + 240;
    const int shift = ((cosT[(frame.phaseB - (i >> 2)) & 255] - sinT[(i - frame.phaseD) & 255] +
                        sinT[((i >> 1) + frame.phaseA) & 255]) >> 11) + 128;
    return {horizon, static_cast<std::uint8_t>(shift)};
}

LandscapeSteps landscapeSteps(const LandscapeTables& tables, const LandscapeFrame& frame)
{
    LandscapeSteps steps;
    // A step's bump grows with its texel (the lower sines are >= 0, the upper ones <= 0), so
    // the brightest texel bounds every step's reach.
    const int brightest = brightestTexel(tables.cloudTexture.data());
    int lowerReach = INT_MIN;
    int upperReach = INT_MAX;
    for (int k = STEPS - 1; k >= 0; --k) {
        LandscapeStep& lower = steps.lower[k];
        const int lowerRow = tables.cosTable[((k >> 1) - frame.phaseC) & 255] + tables.sinTable[(frame.phaseA + k) & 255];
        lower.rowOffset = static_cast<std::uint32_t>((lowerRow >> 12) & 255) << 8;
        lower.wave = tables.waveTable[k];
        lower.sine = tables.sinTable[k];
        lowerReach = std::max(lowerReach, lower.wave + ((brightest * lower.sine) >> 18));
        lower.reach = lowerReach;

        LandscapeStep& upper = steps.upper[k];
        const int m = 255 - k;
        const int upperRow = tables.cosTable[-(frame.phaseC + (k >> 1)) & 255] + tables.sinTable[(frame.phaseA - k) & 255];
        upper.rowOffset = static_cast<std::uint32_t>((upperRow >> 12) & 255) << 8;
        upper.wave = 1 + tables.waveTable[m];
        upper.sine = tables.sinTable[m];
        upperReach = std::min(upperReach, upper.wave + ((brightest * upper.sine) >> 18));
        upper.reach = upperReach;
    }
    // After the last step: heights relative to the horizon stay far inside the int range.
    steps.lower[STEPS] = LandscapeStep{0, 0, 0, INT_MIN};
    steps.upper[STEPS] = LandscapeStep{0, 0, 0, INT_MAX};
    return steps;
}

// Texel p = 256 * ((row + i) mod 256) + column; heights h = horizon + wave + (T[p] * sine) >> 18
// stay within 105..373, inside the line. Each surface runs in two passes: the first finds the
// steps that paint (about a third) and where their runs end, without branching on it; the
// second looks up their colours and fills the runs.
std::int32_t drawLowerSurface(const LandscapeTables& tables, const LandscapeSteps& steps,
                              const LandscapeLine& values, std::int32_t i, Pixel* line)
{
    const StepTables t(tables);
    const unsigned lineRow = static_cast<unsigned>(i) << 8;
    const unsigned shift = values.textureShift;
    Runs runs;
    int count = 0;
    int top = -1; // relative to the horizon
    for (int l = 0; top < steps.lower[l].reach; ++l) { // the entry after the last step ends it
        const LandscapeStep& step = steps.lower[l];
        const unsigned p = ((step.rowOffset + lineRow) & 0xFF00) | ((l + shift) & 255);
        const int h = step.wave + ((t.texture[p] * step.sine) >> 18);
        runs.texel[count] = p | static_cast<unsigned>(l) << 16;
        runs.end[count] = h;
        count += h > top;
        top = std::max(top, h);
    }

    int from = values.horizon;
    for (int k = 0; k < count; ++k) {
        const unsigned p = runs.texel[k] & 0xFFFF;
        const Pixel colour = t.colour(p, lineRow + (runs.texel[k] >> 16));
        const int to = values.horizon + runs.end[k] + 1;
        fillBlock(line + from, colour);
        if (to > from + RUN_BLOCK)
            std::fill(line + from + RUN_BLOCK, line + to, colour);
        from = to;
    }
    return values.horizon + top;
}

std::int32_t drawUpperSurface(const LandscapeTables& tables, const LandscapeSteps& steps,
                              const LandscapeLine& values, std::int32_t i, Pixel* line)
{
    const StepTables t(tables);
    const unsigned lineRow = static_cast<unsigned>(i) << 8;
    const unsigned shift = values.textureShift;
    Runs runs;
    int count = 0;
    int bottom = 1; // relative to the horizon
    for (int e = 0; bottom > steps.upper[e].reach; ++e) {
        const LandscapeStep& step = steps.upper[e];
        const unsigned p = ((step.rowOffset + lineRow) & 0xFF00) | ((shift - e) & 255);
        const int h = step.wave + ((t.texture[p] * step.sine) >> 18);
        runs.texel[count] = p | static_cast<unsigned>(e) << 16;
        runs.end[count] = h;
        count += h < bottom;
        bottom = std::min(bottom, h);
    }

    int to = values.horizon + 1;
    for (int k = 0; k < count; ++k) {
        const unsigned p = runs.texel[k] & 0xFFFF;
        const Pixel colour = t.colour(p, lineRow - (runs.texel[k] >> 16));
        const int from = values.horizon + runs.end[k];
        fillBlock(line + to - RUN_BLOCK, colour);
        if (from < to - RUN_BLOCK)
            std::fill(line + from, line + to - RUN_BLOCK, colour);
        to = from;
    }
    return values.horizon + bottom;
}

void drawLineBackground(const LandscapeTables& tables, const LandscapeFrame& frame, std::int32_t i,
                        std::int32_t from, std::int32_t to, Pixel* line)
{
    // The grid moves one line every 64 ms; the row wraps mod 256 whatever the sign of ms.
    const unsigned row = (static_cast<unsigned>(frame.frameMs >> 6) + static_cast<unsigned>(i)) & 255;
    const Pixel* colours = tables.heightColours.data() + row * 256;
    for (int x = from; x < to;) {
        const int column = (frame.backgroundShift + x) & 255;
        const int count = std::min(256 - column, to - x);
        std::memcpy(line + x, colours + column, static_cast<std::size_t>(count) * sizeof(Pixel));
        x += count;
    }
}
