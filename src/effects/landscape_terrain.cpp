#include "effects/landscape_terrain.h"

#include "canvas/numeric.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int STEPS = 128;

std::uint8_t phase(std::int32_t ms, float rate)
{
    return static_cast<std::uint8_t>(truncToInt(ms * static_cast<double>(rate)));
}

// Colour of a step at texel p: the shade of its height under the light spot, which the
// cloud slope at p moves (lightOffset = 256 * line + step, signed by the surface).
Pixel stepColour(const LandscapeTables& tables, unsigned p, unsigned lightOffset)
{
    const unsigned level = tables.lightMap[(static_cast<unsigned>(tables.slopeTable[p]) + lightOffset) & 0xFFFF];
    return tables.shadeTable[(level << 8) + tables.heightField[p]];
}

// Runs are nearly always one to three entries long, and whether a step paints at all is
// random, so the steps do not branch on it: every step writes a block of four entries, at
// its run when it paints and at entries 0..3 when it does not, and only longer runs loop.
// Entries 0..3 and entries a block reaches past its run lie outside the final painted span
// (which stays within 105..373), where a later run or the background rewrites them.
constexpr int RUN_BLOCK = 4;

inline void fillBlock(Pixel* block, Pixel colour)
{
    for (int k = 0; k < RUN_BLOCK; ++k)
        block[k] = colour;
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

LandscapeStepRows landscapeStepRows(const LandscapeTables& tables, const LandscapeFrame& frame)
{
    LandscapeStepRows rows;
    for (int l = 0; l < STEPS; ++l) {
        const int sum = tables.cosTable[((l >> 1) - frame.phaseC) & 255] + tables.sinTable[(frame.phaseA + l) & 255];
        rows.lower[l] = static_cast<std::uint8_t>(sum >> 12);
    }
    for (int e = 0; e < STEPS; ++e) {
        const int sum = tables.cosTable[-(frame.phaseC + (e >> 1)) & 255] + tables.sinTable[(frame.phaseA - e) & 255];
        rows.upper[e] = static_cast<std::uint8_t>(sum >> 12);
    }
    return rows;
}

// Texel p = 256 * ((row + i) mod 256) + column; heights h = horizon + wave + (T[p] * sine) >> 18
// stay within 105..373, inside the line.
std::int32_t drawLowerSurface(const LandscapeTables& tables, const LandscapeStepRows& rows,
                              const LandscapeLine& values, std::int32_t i, Pixel* line)
{
    const std::uint8_t* texture = tables.cloudTexture.data();
    const unsigned shift = values.textureShift;
    const unsigned lineOffset = static_cast<unsigned>(i) << 8;
    int top = values.horizon - 1;
    for (int l = 0; l < STEPS; ++l) {
        const unsigned p = ((static_cast<unsigned>(rows.lower[l] + i) & 255) << 8) | ((l + shift) & 255);
        const int h = values.horizon + tables.waveTable[l] + ((texture[p] * tables.sinTable[l]) >> 18);
        const Pixel colour = stepColour(tables, p, lineOffset + l);
        const int paints = -static_cast<int>(h > top);
        fillBlock(line + ((top + 1) & paints), colour);
        if (h > top + RUN_BLOCK)
            std::fill(line + top + 1 + RUN_BLOCK, line + h + 1, colour);
        top = std::max(top, h);
    }
    return top;
}

std::int32_t drawUpperSurface(const LandscapeTables& tables, const LandscapeStepRows& rows,
                              const LandscapeLine& values, std::int32_t i, Pixel* line)
{
    const std::uint8_t* texture = tables.cloudTexture.data();
    const unsigned shift = values.textureShift;
    const unsigned lineOffset = static_cast<unsigned>(i) << 8;
    int bottom = values.horizon + 1;
    for (int e = 0; e < STEPS; ++e) {
        const int m = 255 - e;
        const unsigned p = ((static_cast<unsigned>(rows.upper[e] + i) & 255) << 8) | ((shift - e) & 255);
        const int h = values.horizon + 1 + tables.waveTable[m] + ((texture[p] * tables.sinTable[m]) >> 18);
        const Pixel colour = stepColour(tables, p, lineOffset - e);
        const int paints = -static_cast<int>(h < bottom);
        fillBlock(line + ((bottom - RUN_BLOCK) & paints), colour);
        if (h < bottom - RUN_BLOCK)
            std::fill(line + h, line + bottom - RUN_BLOCK, colour);
        bottom = std::min(bottom, h);
    }
    return bottom;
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
