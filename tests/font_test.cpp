/*
 * Checks the embedded font image and the BitmapFont built from it. The helpers read the image
 * bytes directly and measure the inked box of a cell, which gives the tests a second reading to
 * hold the font's glyphs against. The data tests pin the layout, the character order and where the
 * ink may lie; the font tests then cover trimming, character mapping, the empty character string,
 * the blend function and the conversion from palette indices to pixels.
 */
#include "data/font_image.h"
#include "text/font.h"

#include "report_collector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr int SIDE = 32;
constexpr int CELLS = 95;
// Offset of the first index byte: 6 header bytes and a palette of 256 entries with 3 bytes each, 6
// + 768 = 774.
constexpr std::size_t INDICES = 774;

// The cells are stacked in one column 32 pixels wide, one byte per pixel. Cell 1, row 2, column 3
// is byte 774 + (1 * 32 + 2) * 32 + 3 = 1865.
std::uint8_t indexAt(int cell, int row, int column)
{
    return FontImage[INDICES + (static_cast<std::size_t>(cell) * SIDE + row) * SIDE + column];
}

// Gives the first position of c in the font's character string, which is also its cell number, or
// -1 when it is absent. strchr converts its argument to char, so Latin-1 codes above 127 match
// even where char is signed.
int cellOf(unsigned char c)
{
    const char* at = std::strchr(fontCharacters, c);
    return at != nullptr ? static_cast<int>(at - fontCharacters) : -1;
}

// The inked rectangle of a cell; right < left when the cell is blank.
struct InkBox {
    // The box starts inside out, so the first inked pixel sets all four sides through min and max,
    // and a blank cell keeps right at -1 and left at 32.
    int left = SIDE, right = -1, top = SIDE, bottom = -1;
};

InkBox inkOf(int cell)
{
    InkBox box;
    for (int r = 0; r < SIDE; ++r)
        for (int c = 0; c < SIDE; ++c)
            if (indexAt(cell, r, c) != 0) {
                box.left = std::min(box.left, c);
                box.right = std::max(box.right, c);
                box.top = std::min(box.top, r);
                box.bottom = std::max(box.bottom, r);
            }
    return box;
}

TEST(FontData, HeaderPaletteAndIndices)
{
    // The size is 774 + 95 * 32 * 32 = 98054. It is asserted because the loops below read up to
    // that length.
    ASSERT_EQ(FONT_IMAGE_BYTES, 98054u);
    EXPECT_EQ(FontImage[0] | FontImage[1] << 8, 32);
    // Both sizes are stored low byte first; 3040 rows are 95 cells of 32.
    EXPECT_EQ(FontImage[2] | FontImage[3] << 8, 3040);
    EXPECT_EQ(FontImage[4] | FontImage[5] << 8, 1);
    // The entries are greys in steps of 9, from 0 to 63. The glyph test relies on this: four times
    // the green value gives the alpha, 36 per index step.
    for (int k = 0; k < 8; ++k)
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(FontImage[6 + 3 * k + channel], 9 * k) << "palette entry " << k;
    // Indices stay within the eight entries checked above.
    for (std::size_t i = INDICES; i < FONT_IMAGE_BYTES; ++i)
        ASSERT_LE(FontImage[i], 7) << "byte " << i;
}

TEST(FontData, CharacterString)
{
    // The literals are split after the Latin-1 letters because a hex escape takes in every hex
    // digit that follows: \xD6 directly before "abcdef" would be read as one long escape.
    const std::string expected = std::string(" ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC5\xC4\xD6") +
                                 "abcdefghijklmnopqrstuvwxyz\xE5\xE4\xF6" + "0123456789" +
                                 "!\"$%&/()\\=+?'<>|.,:;-_*@^~";
    EXPECT_EQ(std::string(fontCharacters), expected);
    EXPECT_EQ(std::strlen(fontCharacters), 95u);
}

TEST(FontData, InkStaysInsideTheCellMargins)
{
    EXPECT_LT(inkOf(0).right, inkOf(0).left) << "the space cell has ink";
    // Cell 0 is the space and has to be blank, so the margins are checked from cell 1 on.
    for (int k = 1; k < CELLS; ++k) {
        const InkBox box = inkOf(k);
        SCOPED_TRACE(std::string("cell of '") + fontCharacters[k] + "'");
        ASSERT_LE(box.left, box.right) << "no ink";
        // Ink may use columns 5 to 28 and rows 1 to 31, so a trimmed glyph is at most 24 pixels
        // wide.
        EXPECT_GE(box.left, 5);
        EXPECT_LE(box.right, 28);
        EXPECT_GE(box.top, 1);
        EXPECT_LE(box.bottom, 31);
    }
}

TEST(FontData, BaselineDescendersAndMarks)
{
    // Q's tail and, in DejaVu Sans Bold, J dip below the baseline.
    for (const char* c = "ABCDEFGHIKLMNOPRSTUVWXYZ0123456789"; *c != 0; ++c) {
        // Rows count from 0 at the top of the cell, so the baseline lies at row 25 or 26, while
        // the descenders below reach the last row, 31.
        const int bottom = inkOf(cellOf(static_cast<unsigned char>(*c))).bottom;
        EXPECT_TRUE(bottom == 25 || bottom == 26) << *c << " ends on row " << bottom;
    }
    for (const char* c = "gjpqy"; *c != 0; ++c)
        EXPECT_EQ(inkOf(cellOf(static_cast<unsigned char>(*c))).bottom, 31) << *c;
    for (unsigned char c : {0xC5, 0xC4, 0xD6})
        EXPECT_EQ(inkOf(cellOf(c)).top, 1) << "Latin-1 " << int(c);
}

TEST(FontData, GlyphWidthsAreNearTheDesign)
{
    const BitmapFont font;
    struct Width {
        char c;
        int low, high;
    };
    // Widths are those of the trimmed ink, given as ranges; the space has no ink to measure and is
    // exactly 10.
    const Width widths[] = {{'W', 22, 24}, {'M', 17, 22}, {'m', 18, 22}, {'I', 3, 5}, {'.', 3, 6}, {' ', 10, 10}};
    for (const Width& w : widths) {
        const int width = font.glyphForChar(static_cast<unsigned char>(w.c)).width;
        EXPECT_GE(width, w.low) << w.c;
        EXPECT_LE(width, w.high) << w.c;
    }
}

TEST(Font, GlyphsAreTheTrimmedCells)
{
    const BitmapFont font;
    ASSERT_TRUE(font.isReady());
    EXPECT_EQ(font.lineHeightPixels(), 32);
    EXPECT_EQ(font.glyphSpacing(), 1);
    EXPECT_EQ(font.characterCount(), 95u);
    for (int k = 0; k < CELLS; ++k) {
        const Glyph& glyph = font.glyph(static_cast<std::uint8_t>(k));
        const InkBox box = inkOf(k);
        // A glyph starts at its cell's first inked column, so ink in columns 5 to 28 gives width
        // 24. The blank space cell is read from column 0 with its fixed width of 10. Only the
        // sides are trimmed: the height stays 32.
        const int first = k == 0 ? 0 : box.left;
        ASSERT_EQ(glyph.width, k == 0 ? 10 : box.right - box.left + 1) << "glyph " << k;
        ASSERT_EQ(glyph.height, 32);
        for (int r = 0; r < glyph.height; ++r)
            for (int c = 0; c < glyph.width; ++c) {
                const Pixel p = glyph.pixels[r * glyph.width + c];
                // Every pixel is white, even a fully transparent one; the shape is in the alpha
                // alone, where index 7 gives 252.
                ASSERT_EQ(p & 0xFFFFFFu, 0xFFFFFFu);
                ASSERT_EQ(pixelA(p), 36u * indexAt(k, r, first + c)) << "glyph " << k;
            }
    }
    EXPECT_FALSE(font.glyph(95).pixels) << "glyphs past the cells stay unbuilt";
}

TEST(Font, CharacterMap)
{
    const BitmapFont font;
    // Codes that are not in the character string, among them '#', tab and 0, fall back to glyph 0,
    // the space.
    const struct {
        unsigned char c;
        int glyph;
    } cases[] = {{' ', 0},  {'A', 1},  {'Z', 26},  {0xC5, 27}, {0xD6, 29}, {'a', 30},  {0xF6, 58}, {'0', 59},
                 {'!', 69}, {'~', 94}, {'#', 0},   {'\t', 0},  {0xE9, 0},  {'[', 0},   {'`', 0},  {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(font.glyphIndex(c.c), c.glyph) << "code " << int(c.c);
}

TEST(Font, OtherCharacterStrings)
{
    // Cells go by position in the string, not by character: here 'B' gets cell 1, which holds the
    // A of the full string.
    BitmapFont font("ABA");
    EXPECT_EQ(font.characterCount(), 3u);
    EXPECT_EQ(font.glyphIndex('A'), 0) << "the first position wins";
    EXPECT_EQ(font.glyphIndex('B'), 1);
    EXPECT_EQ(font.glyphIndex('C'), 0);
    EXPECT_EQ(font.glyph(1).width, inkOf(1).right - inkOf(1).left + 1) << "position 1 is cell 1";

    const BitmapFont other("xyz");
    EXPECT_EQ(other.glyphIndex('z'), 2);
    EXPECT_EQ(other.glyphIndex('A'), 0);
}

// The program cannot go on without glyphs: the font says so and main ends the program.
TEST(Font, NoCharactersIsReportedAndLeavesTheFontNotReady)
{
    // The collector has to exist before the font, because the error is reported during
    // construction.
    ReportCollector collector;
    const BitmapFont font("");
    EXPECT_FALSE(font.isReady());
    EXPECT_FALSE(font.glyph(0).pixels);
    EXPECT_EQ(collector.lines(), std::vector<std::string>{"Error|No characters in font|48"});
}

// Matches the blend function's signature; only its address is used, to tell it from blendGlyph.
void recordNothing(const PixelView&, const Glyph&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                   std::int32_t)
{
}

TEST(Font, SetGlyphBlendIgnoresNull)
{
    BitmapFont font;
    EXPECT_EQ(font.blendFunction(), &blendGlyph);
    font.setGlyphBlend(nullptr);
    EXPECT_EQ(font.blendFunction(), &blendGlyph);
    font.setGlyphBlend(recordNothing);
    EXPECT_EQ(font.blendFunction(), &recordNothing);
}

TEST(Font, GlyphFromIndexed)
{
    // Two rows of three indices inside a 4-wide image; green bytes 0, 63, 64, 10.
    const std::uint8_t indices[] = {0, 1, 2, 9, 3, 3, 0, 9};
    std::uint8_t palette[768] = {};
    palette[3 * 1 + 1] = 63;
    palette[3 * 2 + 1] = 64;
    palette[3 * 3 + 1] = 10;
    palette[3 * 3 + 0] = 200; // red and blue are never read
    // Width 3, height 2, stride 4: the 9 that ends each row is padding and is skipped. Alpha is
    // four times the green byte, kept to 8 bits: 63 gives 252, 10 gives 40, and 64 gives 256,
    // which wraps to 0.
    const std::unique_ptr<Pixel[]> pixels = glyphFromIndexed(indices, palette, 3, 2, 4);
    const std::uint32_t alphas[] = {0, 252, 0, 40, 40, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pixels[i], makePixel(255, 255, 255, alphas[i])) << i;
}

} // namespace
