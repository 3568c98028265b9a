/*
 * Turns the embedded indexed image into trimmed glyphs and lays out strings with them. The
 * constructor maps each byte to a glyph number, then cuts and measures the glyphs. Drawing looks
 * every byte up in that map, moves a pen by glyph width plus spacing, and hands each glyph to the
 * blend function. The glyph table only borrows its pixels from arrays the font owns, so glyphs
 * must not outlive it.
 */
#include "text/font.h"

#include "base/report.h"
#include "data/font_image.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Offsets into FontImage: header {width, height, reserved} as little-endian 16-bit words,
// then the 768-byte palette, then the indices.
constexpr std::size_t PALETTE_OFFSET = 6;
constexpr std::size_t INDICES_OFFSET = PALETTE_OFFSET + 768;
constexpr std::uint32_t MAX_GLYPHS = 256;

std::uint32_t readU16(const std::uint8_t* bytes)
{
    return bytes[0] | (static_cast<std::uint32_t>(bytes[1]) << 8);
}

// A pen position handed to the blend function: far-off positions saturate (and stay far off).
std::int32_t saturate(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

} // namespace

std::unique_ptr<Pixel[]> glyphFromIndexed(const std::uint8_t* indices, const std::uint8_t* palette,
                                          std::int32_t width, std::int32_t height, std::int32_t stride)
{
    const std::int32_t w = std::max(width, 0);
    const std::int32_t h = std::max(height, 0);
    std::unique_ptr<Pixel[]> pixels(new Pixel[static_cast<std::size_t>(w) * h]());
    for (std::int32_t r = 0; r < h; ++r) {
        const std::uint8_t* row = indices + static_cast<std::ptrdiff_t>(r) * stride;
        for (std::int32_t c = 0; c < w; ++c) {
            // The ink is the second byte of the palette triple, scaled by 4: 63 gives 252, the
            // highest step, while 64 would wrap to 0.
            const std::uint32_t alpha = (4u * palette[3 * row[c] + 1]) & 0xFF;
            pixels[static_cast<std::size_t>(r) * w + c] = makePixel(255, 255, 255, alpha);
        }
    }
    return pixels;
}

BitmapFont::BitmapFont() : BitmapFont(fontCharacters) {}

BitmapFont::BitmapFont(const char* characters)
{
    spacing = 1;
    ready = 0;
    charCount = 0;
    // Must run before buildGlyphs, which limits the number of glyphs by the charCount set here.
    buildCharMap(characters);
    setGlyphBlend(blendGlyph);
    buildGlyphs();
}

BitmapFont::~BitmapFont() = default;

void BitmapFont::buildCharMap(const char* characters)
{
    const std::size_t length = characters != nullptr ? std::strlen(characters) : 0;
    charCount = static_cast<std::uint32_t>(std::min<std::size_t>(length, UINT32_MAX));
    // Bytes that are not in the string share glyph 0, so they still draw and measure as the first
    // character.
    std::fill(std::begin(charToGlyph), std::end(charToGlyph), 0);
    // Backwards, so the first position of a repeated byte wins. A glyph number is a byte:
    // positions from 256 on cannot be named and their bytes stay on the space.
    const std::size_t named = std::min<std::size_t>(length, MAX_GLYPHS);
    for (std::size_t p = named; p-- > 0;)
        charToGlyph[static_cast<unsigned char>(characters[p])] = static_cast<std::uint8_t>(p);
}

void BitmapFont::buildGlyphs()
{
    const std::uint32_t side = readU16(FontImage);
    // Cells are squares stacked downwards, and an incomplete last one is dropped: side 32 and
    // height 100 give 3.
    const std::uint32_t cells = side != 0 ? readU16(FontImage + 2) / side : 0;
    // Characters past the last cell keep their number but get an empty glyph of width 0, so they
    // advance the pen by the spacing alone.
    const std::uint32_t count = std::min({charCount, cells, MAX_GLYPHS});
    if (count == 0) {
        showMessage("Error", "No characters in font");
        return;
    }
    lineHeight = static_cast<std::int32_t>(side);

    const std::uint8_t* palette = FontImage + PALETTE_OFFSET;
    const std::uint8_t* indices = FontImage + INDICES_OFFSET;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint8_t* cell = indices + static_cast<std::size_t>(k) * side * side;
        // Starting values that cross over: if no pixel is inked, left stays at side and right at
        // 0, which marks the cell as blank.
        std::uint32_t left = side;
        std::uint32_t right = 0;
        for (std::uint32_t j = 0; j < side; ++j) {
            for (std::uint32_t r = 0; r < side; ++r) {
                if (cell[r * side + j] != 0) {
                    right = std::max(right, j);
                    left = std::min(left, j);
                }
            }
        }
        const bool blank = left > right;
        const std::uint32_t width = blank ? side / 3 : right - left + 1;
        const std::uint32_t first = blank ? 0 : left;
        // Starting at the first inked column while still stepping a whole cell per row cuts out
        // the trimmed box. Ink in columns 5 to 12 gives width 8 read from column 5.
        glyphPixels[k] = glyphFromIndexed(cell + first, palette, static_cast<std::int32_t>(width),
                                          static_cast<std::int32_t>(side), static_cast<std::int32_t>(side));
        glyphs[k] = {static_cast<std::int32_t>(width), static_cast<std::int32_t>(side), glyphPixels[k].get()};
        widest = std::max(widest, glyphs[k].width);
    }
    ready = 1;
}

void BitmapFont::setGlyphBlend(GlyphBlendFn fn)
{
    if (fn != nullptr)
        blend = fn;
}

std::int32_t BitmapFont::measureText(const char* text) const
{
    if (text == nullptr)
        return 0;
    std::uint32_t width = 0; // wraps instead of overflowing on absurdly long strings
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
        width += static_cast<std::uint32_t>(glyphForChar(*p).width + spacing);
    return static_cast<std::int32_t>(width);
}

void BitmapFont::drawText(const PixelView& target, std::int32_t x, std::int32_t y, std::int32_t flags,
                          const char* text, std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t opacity) const
{
    if (text == nullptr)
        return;
    // 64 bits wide, so alignment and a long string cannot overflow the pen; it is narrowed only
    // when handed to the blend function.
    std::int64_t penX = x;
    std::int64_t penY = y;
    // The measured width includes the spacing after the last glyph. One glyph 10 wide with spacing
    // 1 measures 11, so the pen moves 5 left.
    if (flags & TEXT_CENTER_X)
        penX -= measureText(text) / 2;
    else if (flags & TEXT_RIGHT)
        penX -= measureText(text);
    if (flags & TEXT_CENTER_Y)
        penY -= lineHeight / 2;
    else if (flags & TEXT_BOTTOM)
        penY -= lineHeight;

    const std::int32_t top = saturate(penY);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        const Glyph& glyph = glyphForChar(*p);
        blend(target, glyph, saturate(penX), top, r, g, b, opacity);
        penX += glyph.width + spacing;
    }
}
