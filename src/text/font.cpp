/*
 * Cuts square cells, stacked in one column of the embedded image, into trimmed glyphs and maps
 * text bytes to them. The constructor maps the bytes first, because the number of characters
 * limits how many cells are cut, then installs the default compositor and builds the glyphs. Each
 * glyph record borrows its pixels from the array at the same index of glyphPixels, so both must be
 * replaced together. Without a cell to cut, the font shows a message and stays not ready.
 */
#include "text/font.h"

#include "base/report.h"
#include "data/font_image.h"

#include <algorithm>
#include <cstring>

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
            // Only the middle byte of the palette triple counts, and the mask keeps eight bits: 63
            // becomes 252, while 64 would wrap to 0.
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
    buildCharMap(characters);
    setGlyphBlend(blendGlyph);
    buildGlyphs();
}

BitmapFont::~BitmapFont() = default;

void BitmapFont::buildCharMap(const char* characters)
{
    const std::size_t length = characters != nullptr ? std::strlen(characters) : 0;
    charCount = static_cast<std::uint32_t>(std::min<std::size_t>(length, UINT32_MAX));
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
    // The image is one cell wide, so its width is the cell side. A side of 32 and a height of 3050
    // give 95 cells; the last 10 rows are ignored.
    const std::uint32_t cells = side != 0 ? readU16(FontImage + 2) / side : 0;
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
        // These start values mark a blank cell: only without ink does left stay above right. Ink
        // in column 0 alone leaves both at 0, a width of 1.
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
        // Ink in columns 5 to 12 gives 8 columns starting at cell + 5; the stride stays the full
        // side, so the rows keep lining up.
        glyphPixels[k] = glyphFromIndexed(cell + first, palette, static_cast<std::int32_t>(width),
                                          static_cast<std::int32_t>(side), static_cast<std::int32_t>(side));
        glyphs[k] = {static_cast<std::int32_t>(width), static_cast<std::int32_t>(side), glyphPixels[k].get()};
    }
    ready = 1;
}

void BitmapFont::setGlyphBlend(GlyphBlendFn fn)
{
    if (fn != nullptr)
        blend = fn;
}
