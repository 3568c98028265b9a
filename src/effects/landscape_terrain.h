#pragma once
// The landscape's terrain lines: each of 320 lines (a column of a 320x480 picture) shows a
// row of the height field as background, with two surfaces bulging down and up from a wavy
// horizon, drawn step by step with a running-maximum rule and lit through the light spot
// shifted by the cloud slopes.

#include "canvas/bitmap.h"
#include "effects/landscape_tables.h"

#include <cstdint>
#include <cstring>

constexpr int LANDSCAPE_LINE_COUNT = 320;  // terrain lines, two per screen column
constexpr int LANDSCAPE_LINE_LENGTH = 480; // entries per line, four per screen row

// Values that stay fixed for one frame.
struct LandscapeFrame {
    std::int32_t frameMs;         // trunc(t * 1000), saturated to int32 (NaN gives 0)
    std::uint8_t phaseA;          // trunc(ms * -0.015) mod 256
    std::uint8_t phaseB;          // trunc(ms * 0.045) mod 256
    std::uint8_t phaseC;          // trunc(ms * 0.08) mod 256
    std::uint8_t phaseD;          // trunc(ms * -0.02) mod 256
    std::int32_t backgroundShift; // trunc((cos(ms * 0.0005) + 1) * 30), 0..60
};
LandscapeFrame landscapeFrame(float t);

// Per line i (0..319): where the two surfaces meet (208..271) and the sideways shift of the
// line's texture lookups.
struct LandscapeLine {
    std::int32_t horizon;
    std::uint8_t textureShift;
};
LandscapeLine landscapeLine(const LandscapeTables& tables, const LandscapeFrame& frame, std::int32_t i);

// What a step of a surface shares across all lines of one frame. Its height on line i is
// horizon + wave + (T[p] * sine) >> 18, with texel p = ((rowOffset + 256 i) mod 65,536 rounded
// down to a row) + column; reach bounds that height minus the horizon for this step and all
// later ones (from above for the lower surface, from below for the upper), so a line stops
// once nothing further can paint.
struct LandscapeStep {
    std::uint32_t rowOffset; // 256 * height-field row (before adding the line)
    std::int32_t wave;       // wave offset (the upper surface's includes its + 1)
    std::int32_t sine;       // 16.16 fixed point
    std::int32_t reach;
};
struct LandscapeSteps {
    LandscapeStep lower[129]; // step l; entry 128 has a reach that ends every line's walk
    LandscapeStep upper[129]; // step e, reading the tables at m = 255 - e; entry 128 likewise
    // The same fields of the 128 steps side by side, for the walks that take several at once.
    struct Columns {
        std::int32_t rowOffset[128], wave[128], sine[128];
    } lowerColumns, upperColumns;
};
// Call after the frame's cloud texture is in place.
LandscapeSteps landscapeSteps(const LandscapeTables& tables, const LandscapeFrame& frame);

// The lower surface of line i: each step that reaches below everything painted so far paints
// from there down to its height. Returns the last painted position (at least the horizon).
// Up to three entries beyond the painted span may be overwritten too; the background
// rewrites them. One line at a time; the picture takes eight (walkLandscapeLines).
std::int32_t drawLowerSurface(const LandscapeTables& tables, const LandscapeSteps& steps,
                              const LandscapeLine& values, std::int32_t i, Pixel* line);
// The upper surface, mirrored: returns the first painted position (at most the horizon).
std::int32_t drawUpperSurface(const LandscapeTables& tables, const LandscapeSteps& steps,
                              const LandscapeLine& values, std::int32_t i, Pixel* line);

// Both surfaces' first passes for eight lines at once: which steps paint on each line, with
// their texels and where their runs end. Filled by walkLandscapeLines, read by
// drawWalkedSurfaces.
constexpr int LANDSCAPE_GROUP = 8;
struct LandscapeWalks {
    // [surface: 0 lower, 1 upper][step][line of the group]; read only where the step paints.
    std::uint32_t texel[2][128][LANDSCAPE_GROUP]; // p, as in LandscapeStep
    // Where the step's run ends on the line: the lower surface's runs take [previous end, end)
    // (the first from the horizon), the upper's [end, previous end) (the first to the horizon
    // + 1).
    std::int32_t end[2][128][LANDSCAPE_GROUP];
    // Bit l mod 64 of paints[s][l / 64][k]: step l of surface s paints on line k of the group.
    std::uint64_t paints[2][2][LANDSCAPE_GROUP];
    std::int32_t start[LANDSCAPE_GROUP]; // the lines' horizons
};

// The walks of lines first..first+7, whose values are values[0..7]. simd false takes each
// line on its own, one step at a time, even where the processor could take all eight lines
// a step at a time (the tests compare the two).
void walkLandscapeLines(const LandscapeTables& tables, const LandscapeSteps& steps, const LandscapeLine* values,
                        std::int32_t first, LandscapeWalks& walks, bool simd = true);

// The painted span of a line.
struct LandscapeSpan {
    std::int32_t first; // as drawUpperSurface returns
    std::int32_t last;  // as drawLowerSurface returns
};
// Paints line first + k of the walks' group as drawLowerSurface then drawUpperSurface would,
// with the same entries beyond the span overwritten.
LandscapeSpan drawWalkedSurfaces(const LandscapeTables& tables, const LandscapeWalks& walks, std::int32_t first, int k,
                                 Pixel* line);

// Background entries [from, to) of line i: height-field row ((ms >> 6) + i) mod 256 from
// column backgroundShift on, repeating every 256 entries.
void drawLineBackground(const LandscapeTables& tables, const LandscapeFrame& frame, std::int32_t i,
                        std::int32_t from, std::int32_t to, Pixel* line);

// As drawLineBackground for a short range next to a painted span, in one fixed-size copy of
// LANDSCAPE_BACKGROUND_BLOCK entries where it is at most that long: entries below the span,
// [from, to) with to the span's first entry, writing [min(from, to - 16), to); or entries
// above it, [from, to) with from just past its last entry, writing [from, max(to, from + 16)).
// The entries beyond the range get their own background colours too. Where the copy would
// leave the line (to < 16 below, from + 16 > LANDSCAPE_LINE_LENGTH above) or the range is
// longer, it writes [from, to) alone.
constexpr int LANDSCAPE_BACKGROUND_BLOCK = 16; // one copySixteenPixels
void drawBackgroundBelow(const LandscapeTables& tables, const LandscapeFrame& frame, std::int32_t i,
                         std::int32_t from, std::int32_t to, Pixel* line);
void drawBackgroundAbove(const LandscapeTables& tables, const LandscapeFrame& frame, std::int32_t i,
                         std::int32_t from, std::int32_t to, Pixel* line);

// Sixteen pixels copied, as std::memcpy would; in WebAssembly expanded in place, where the
// compiler could otherwise call its memcpy, which copies a word at a time.
inline void copySixteenPixels(Pixel* to, const Pixel* from)
{
#ifdef __wasm_simd128__
    __builtin_memcpy_inline(to, from, 16 * sizeof(Pixel));
#else
    std::memcpy(to, from, 16 * sizeof(Pixel));
#endif
}
