#pragma once
// A glyph compositor for tests that records where and how each glyph would be drawn.

#include "text/font.h"

#include <cstdint>
#include <vector>

struct GlyphCall {
    std::int32_t width, x, y, r, g, b, opacity;
    bool operator==(const GlyphCall& o) const
    {
        return width == o.width && x == o.x && y == o.y && r == o.r && g == o.g && b == o.b && opacity == o.opacity;
    }
};

// The calls recorded since the last clear.
inline std::vector<GlyphCall>& glyphCalls()
{
    static std::vector<GlyphCall> calls;
    return calls;
}

// A GlyphBlendFn that draws nothing and appends to glyphCalls().
inline void recordGlyphCall(const PixelView&, const Glyph& glyph, std::int32_t x, std::int32_t y, std::int32_t r,
                            std::int32_t g, std::int32_t b, std::int32_t opacity)
{
    glyphCalls().push_back({glyph.width, x, y, r, g, b, opacity});
}
