// Glowing filigree: the corner frames (cornerleiska01..05, 160x120, transparent in the
// middle) and a small horizontal flourish (koenaeleiska). Light pictures: alpha carries
// the brightness, since scene 1 adds the corners at full strength.

#include "artwork.h"

#include <cmath>

namespace {

constexpr float PI = 3.14159265f;

struct OrnamentStyle {
    Colour line;   // the strokes' core colour
    Colour glow;   // the halo around them
    Colour gem;    // the jewel in the corner
    float reach;   // length of the outer bars, in pixels
};

// 01..05: gold and cyan is the one the demo shows; the rest are spare colourings.
const OrnamentStyle styles[] = {
    {{1.0f, 0.85f, 0.45f, 1}, {1.0f, 0.45f, 0.1f, 1}, {0.4f, 1.0f, 1.0f, 1}, 50.0f},
    {{0.6f, 1.0f, 0.7f, 1}, {0.1f, 0.6f, 0.3f, 1}, {1.0f, 0.9f, 0.4f, 1}, 44.0f},
    {{1.0f, 0.6f, 0.9f, 1}, {0.6f, 0.1f, 0.7f, 1}, {1.0f, 1.0f, 1.0f, 1}, 56.0f},
    {{1.0f, 0.86f, 0.5f, 1}, {1.0f, 0.4f, 0.08f, 1}, {0.35f, 0.95f, 1.0f, 1}, 58.0f},
    {{0.7f, 0.85f, 1.0f, 1}, {0.2f, 0.3f, 1.0f, 1}, {1.0f, 0.5f, 0.8f, 1}, 48.0f},
};

// Draws the top-left corner's filigree into a mask.
void drawCorner(Mask& lines, Mask& gem, float reach)
{
    const float tall = reach * 0.72f;
    // Outer bars along the edges, each ending in a curl that turns inwards.
    strokeLine(lines, 4.0f, 4.0f, reach, 4.0f, 1.6f);
    strokeSpiral(lines, reach, 9.0f, 5.0f, -0.22f, -PI / 2.0f, PI * 1.3f, 1.4f);
    strokeLine(lines, 4.0f, 4.0f, 4.0f, tall, 1.6f);
    strokeSpiral(lines, 9.0f, tall, 5.0f, -0.22f, PI, -PI * 0.8f, 1.4f);
    // Thin inner bars.
    strokeLine(lines, 8.0f, 8.0f, reach * 0.62f, 8.0f, 1.0f);
    strokeLine(lines, 8.0f, 8.0f, 8.0f, tall * 0.6f, 1.0f);
    // A quarter arc with beads, and three leaves along the diagonal.
    const float arc = reach * 0.42f;
    for (int i = 0; i <= 24; ++i) {
        const float a0 = PI / 2.0f * i / 25.0f;
        const float a1 = PI / 2.0f * (i + 1) / 25.0f;
        strokeLine(lines, 4.0f + arc * std::cos(a0), 4.0f + arc * std::sin(a0), 4.0f + arc * std::cos(a1),
                   4.0f + arc * std::sin(a1), 1.0f);
    }
    for (int i = 1; i < 6; ++i) {
        const float a = PI / 2.0f * i / 6.0f;
        fillDisc(lines, 4.0f + (arc + 3.5f) * std::cos(a), 4.0f + (arc + 3.5f) * std::sin(a), 1.1f);
    }
    for (int i = 0; i < 3; ++i) {
        const float d = 13.0f + 6.5f * i;
        const float size = 3.8f - 0.8f * i;
        fillEllipse(lines, d + 2.5f, d - 2.5f, size, size * 0.45f, -PI / 4.0f);
        fillEllipse(lines, d - 2.5f, d + 2.5f, size, size * 0.45f, -PI / 4.0f);
    }
    // The jewel: a diamond in the corner.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const float d = std::fabs(x + 0.5f - 4.5f) + std::fabs(y + 0.5f - 4.5f);
            gem.at(x, y) = std::max(gem.at(x, y), coverage(d - 3.5f));
        }
}

} // namespace

bool paintCornerOrnament(Picture& out, int variant)
{
    const OrnamentStyle& style = styles[(variant - 1) % 5];
    const int w = 160;
    const int h = 120;
    Mask lines(w, h);
    Mask gem(w, h);
    drawCorner(lines, gem, style.reach);
    Mask halo = lines;
    blur(halo, 2);
    Mask gemHalo = gem;
    blur(gemHalo, 3);

    out = Picture(w, h);
    addMaskLight(out, halo, style.glow, 1.4f);
    addMaskLight(out, lines, style.line, 0.95f);
    addMaskLight(out, gemHalo, style.gem, 1.6f);
    addMaskLight(out, gem, mix(style.gem, {1, 1, 1, 1}, 0.5f), 1.0f);
    mirrorQuadrants(out);
    lightToAlpha(out);
    return true;
}

bool paintSideOrnament(Picture& out, std::string&)
{
    const int w = 64;
    const int h = 16;
    Mask lines(w, h);
    strokeLine(lines, 12.0f, 8.0f, 52.0f, 8.0f, 1.0f);
    strokeSpiral(lines, 10.0f, 8.0f, 4.0f, -0.25f, 0.0f, PI * 1.6f, 1.2f);
    strokeSpiral(lines, 54.0f, 8.0f, 4.0f, -0.25f, PI, PI * 2.6f, 1.2f);
    fillEllipse(lines, 32.0f, 8.0f, 5.0f, 3.0f, 0.0f);
    Mask halo = lines;
    blur(halo, 1);
    out = Picture(w, h);
    addMaskLight(out, halo, {1.0f, 0.45f, 0.1f, 1}, 1.2f);
    addMaskLight(out, lines, {1.0f, 0.85f, 0.45f, 1}, 0.95f);
    lightToAlpha(out);
    return true;
}
