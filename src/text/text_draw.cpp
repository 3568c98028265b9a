/*
 * Composites one tinted glyph onto a picture, clipping its box once so that the row loops need no
 * bounds tests. Byte-sized tints and opacities go to the row routine that pixelRows supplies;
 * other values take the scalar loop below, which handles one pixel at a time.
 */
#include "text/text_draw.h"

#include "canvas/pixel_rows.h"

void blendGlyph(const PixelView& target, const Glyph& glyph, std::int32_t x, std::int32_t y, std::int32_t r,
                std::int32_t g, std::int32_t b, std::int32_t opacity)
{
    if (glyph.pixels == nullptr)
        return;
    // The glyph box clipped to the target once: source column sx and row sy go to target
    // column left and row top, w x h of them.
    const VisibleRect visible = visibleRect(target, x, y, glyph.width, glyph.height);
    if (visible.empty())
        return;
    // With x = -5 the first visible glyph column is 5, so reading starts at column 5 and writing
    // at target column 0.
    const std::int64_t sx = visible.firstColumn, sy = visible.firstRow;
    const std::int64_t left = x + sx, top = y + sy;
    const std::int64_t w = visible.endColumn - sx, h = visible.endRow - sy;

    const auto inByteRange = [](std::int32_t v) { return v >= 0 && v <= 255; };
    if (inByteRange(r) && inByteRange(g) && inByteRange(b) && inByteRange(opacity)) {
        const auto blendRow = pixelRows().blendTinted;
        // The tint's alpha is left 0 because the opacity travels as its own argument.
        const Pixel tint = makePixel(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(g),
                                     static_cast<std::uint32_t>(b), 0);
        for (std::int64_t i = 0; i < h; ++i)
            blendRow(target.row(top + i) + left, glyph.pixels + (sy + i) * glyph.width + sx,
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
        Pixel* out = target.row(top + i) + left;
        for (std::int64_t j = 0; j < w; ++j) {
            const Pixel s = source[j];
            const Pixel d = out[j];
            // Ink 252 at opacity 128 gives 32256 >> 8 = 126.
            const std::uint32_t a = (pixelA(s) * weight) >> 8;
            out[j] = makePixel(tintedChannel(pixelR(s), tintR, pixelR(d), a),
                                  tintedChannel(pixelG(s), tintG, pixelG(d), a),
                                  tintedChannel(pixelB(s), tintB, pixelB(d), a), 255);
        }
    }
}
