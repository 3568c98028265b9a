#pragma once
// Metaballs: three colour fields (red, green, blue), each lit by eight points that circle on
// sine and cosine paths; where points crowd together a channel saturates, so blobs grow, merge
// and part, and a row- and column-wise wobble splits the channels into coloured fringes.
// Driven by time alone. Tables, inside the object: sqrt of 0..39999 and the capped amount one
// point adds at each squared distance. A 160x120 frame is 460,800 point evaluations.

#include "canvas/effect.h"

#include <cstdint>

class MetaballsEffect : public Effect {
public:
    static constexpr int SQRT_TABLE_SIZE = 40000;

    MetaballsEffect();

    // Overwrites every pixel of target with the fields at time t; an empty target is left alone.
    // Squared distances beyond the table (only on targets larger than 160x120) use the square
    // root a longer table would hold, float(sqrt(d2)).
    void render(Bitmap& target, float t) override;
    // The same pixels, but only those in area (clipped to the target); the rest of the target
    // is left as it was. For a picture that is blitted only in part (blitSourceArea).
    void renderArea(Bitmap& target, float t, SourceArea area);

    // sqrt(i) rounded to a float, i = 0..39999.
    float squareRoot(int i) const { return sqrtTable[i]; }
    // What one point adds at squared distance d2 = 0..39999, capped at 255:
    // 255 at d2 = 0, else min(255, trunc(4 / (sqrt(d2) * 0.915) * 255)).
    std::uint8_t cappedAmount(int d2) const { return amountTable[d2]; }

private:
    void renderTabled(Bitmap& target, float t, const SourceArea& area) const;
    void renderExact(Bitmap& target, float t, const SourceArea& area) const;

    float sqrtTable[SQRT_TABLE_SIZE];
    std::uint8_t amountTable[SQRT_TABLE_SIZE];
};

// A point's position in target pixels.
struct MetaballsPoint {
    std::int32_t x;
    std::int32_t y;
};

// The eight points of a channel (0 red, 1 green, 2 blue) on a width x height target at time t.
void metaballsPoints(int channel, std::int32_t width, std::int32_t height, float t, MetaballsPoint points[8]);
