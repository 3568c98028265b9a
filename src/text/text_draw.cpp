/*
 * Measures strings, places them and composites their glyphs onto the canvas. drawText turns the
 * anchor and flags into a top-left pen position, using the same advance per byte as measureText,
 * and hands each glyph to the installed blend function. The default one, blendGlyph, clips the
 * glyph box once, then takes the shared row routine for byte-sized tints and its own loop for
 * others. A replacement receives unclipped positions and must do its own clipping.
 */
#include "text/font.h"

#include "canvas/pixel_rows.h"

#include <algorithm>
#include <limits>

namespace {

// A pen position handed to the blend function: far-off positions saturate (and stay far off).
std::int32_t saturate(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

} // namespace

std::int32_t BitmapFont::measureText(const char* text) const
{
    if (text == nullptr)
        return 0;
    std::uint32_t width = 0; // wraps instead of overflowing on absurdly long strings
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
        width += static_cast<std::uint32_t>(glyphForChar(*p).width + spacing);
    return static_cast<std::int32_t>(width);
}

void BitmapFont::drawText(Pixel* pixels, std::int32_t x, std::int32_t y, std::int32_t flags, const char* text,
                          std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t opacity) const
{
    if (text == nullptr)
        return;
    std::int64_t penX = x;
    std::int64_t penY = y;
    // The measured width includes the spacing after the last glyph: one glyph 10 wide with spacing
    // 1 measures 11, so an x of 80 puts the pen at 75.
    if (flags & TEXT_CENTER_X)
        penX -= measureText(text) / 2;
    else if (flags & TEXT_RIGHT)
        penX -= measureText(text);
    if (flags & TEXT_CENTER_Y)
        penY -= lineHeight / 2;
    else if (flags & TEXT_BOTTOM)
        penY -= lineHeight;

    // One top serves the whole string, since no byte starts a new line: a newline is looked up as
    // a glyph like the rest.
    const std::int32_t top = saturate(penY);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        const Glyph& glyph = glyphForChar(*p);
        blend(pixels, glyph, saturate(penX), top, r, g, b, opacity);
        penX += glyph.width + spacing;
    }
}

void blendGlyph(Pixel* pixels, const Glyph& glyph, std::int32_t x, std::int32_t y, std::int32_t r, std::int32_t g,
                std::int32_t b, std::int32_t opacity)
{
    if (glyph.pixels == nullptr)
        return;
    // Clip the glyph box to the 160x120 target once (64-bit, so no position overflows).
    std::int64_t left = x, top = y, w = glyph.width, h = glyph.height, sx = 0, sy = 0;
    // The part cut off on the left moves the source start: x = -5 with width 12 leaves w = 7, sx =
    // 5 and left = 0.
    if (left < 0) {
        w += left;
        sx = -left;
        left = 0;
    }
    if (top < 0) {
        h += top;
        sy = -top;
        top = 0;
    }
    if (left + w > TEXT_TARGET_WIDTH)
        w = TEXT_TARGET_WIDTH - left;
    if (top + h > TEXT_TARGET_HEIGHT)
        h = TEXT_TARGET_HEIGHT - top;
    // A box wholly outside ends with a size of zero or less: x = 200 gives w = -40, x = -20 with
    // width 12 gives -8.
    if (w <= 0 || h <= 0)
        return;

    const auto inByteRange = [](std::int32_t v) { return v >= 0 && v <= 255; };
    if (inByteRange(r) && inByteRange(g) && inByteRange(b) && inByteRange(opacity)) {
        const auto blendRow = pixelRows().blendTinted;
        const Pixel tint = makePixel(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(g),
                                     static_cast<std::uint32_t>(b), 0);
        // Source rows step by the full glyph width, not the clipped w, so the columns cut off are
        // skipped in each row.
        for (std::int64_t i = 0; i < h; ++i)
            blendRow(pixels + (top + i) * TEXT_TARGET_WIDTH + left, glyph.pixels + (sy + i) * glyph.width + sx,
                     static_cast<std::size_t>(w), tint, opacity);
        return;
    }

    // Tints and opacities beyond a byte: the same formula in unsigned 32-bit arithmetic.
    const auto tintR = static_cast<std::uint32_t>(r);
    const auto tintG = static_cast<std::uint32_t>(g);
    const auto tintB = static_cast<std::uint32_t>(b);
    const auto weight = static_cast<std::uint32_t>(opacity);
    for (std::int64_t i = 0; i < h; ++i) {
        const Pixel* source = glyph.pixels + (sy + i) * glyph.width + sx;
        Pixel* target = pixels + (top + i) * TEXT_TARGET_WIDTH + left;
        for (std::int64_t j = 0; j < w; ++j) {
            const Pixel s = source[j];
            const Pixel d = target[j];
            // An alpha of 252 at opacity 128 gives 32256 >> 8 = 126.
            const std::uint32_t a = (pixelA(s) * weight) >> 8;
            target[j] = makePixel(tintedChannel(pixelR(s), tintR, pixelR(d), a),
                                  tintedChannel(pixelG(s), tintG, pixelG(d), a),
                                  tintedChannel(pixelB(s), tintB, pixelB(d), a), 255);
        }
    }
}
