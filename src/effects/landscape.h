#pragma once
// The opening title: a thick, wavy band of lit, bump-textured teal terrain twisting across
// the middle over a slowly scrolling teal grid, swept by broad bands of changing colour, with
// the white title running leftward through it while it bobs. Driven by time alone. Tables:
// see landscape_tables.h. A frame recomposes the cloud texture and its slopes (65,536 texels
// each), draws the painted spans of 320 terrain lines of 480 entries and averages them 2x4
// down, the blocks of background alone coming from a table: about 0.1 ms (0.2 in a browser).

#include "canvas/effect.h"
#include "effects/landscape_tables.h"
#include "effects/landscape_terrain.h"

#include <array>
#include <cstdint>

class BitmapFont;

// The text that runs through the picture; its three trailing spaces part the copies.
extern const char* const landscapeTitleText;

// 0 for x < e0, 1 for x >= e1, else t^2 (3 - 2t) with t = (x - e0) / (e1 - e0), all in float.
float smoothStep(float x, float e0, float e1);
// smoothStep(x, a, b) - smoothStep(x, c, d), the first term rounded to float first.
float glowBand(float x, float a, float b, float c, float d);

// The glow band's right end: (ms / 2) rem 416, truncating (so negative for negative ms).
std::int32_t glowPosition(std::int32_t ms);
// The glow's colour for ms: trunc(sin(ms * f) * 96 + 159) for f = 0.0026, 0.0042, 0.0067.
std::array<std::int32_t, 3> glowColours(std::int32_t ms);
// Left end of the first title copy, (ms / -30) rem width with truncation; width must be > 0.
std::int32_t titleStartX(std::int32_t ms, std::int32_t width);
// Vertical centre of the title, trunc(sin(ms * 0.001) * 20 + 60), 40..80.
std::int32_t titleCentreY(std::int32_t ms);

class LandscapeEffect : public Effect {
public:
    // Builds the tables from random (see LandscapeTables).
    explicit LandscapeEffect(Random& random);

    // Draws a complete frame into a 160x120 target with the title in font (null: the picture
    // without the title); any other target is left alone.
    void render(Bitmap& target, float t, const BitmapFont* font);
    // The same without the title.
    void render(Bitmap& target, float t) override;

    const LandscapeTables& tables() const { return landscapeTables; }

private:
    void renderTerrain(const LandscapeFrame& frame, Pixel* pixels);
    static void drawTitle(const BitmapFont* font, const Bitmap& target, std::int32_t ms);

    LandscapeTables landscapeTables;
    bool tablesCold = true; // until the first frame has read its tables through
    volatile unsigned tablesReadSum = 0; // what it read: kept, so that the reads are not left out
};
