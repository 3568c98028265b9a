/*
 * Draws text into a 160x120 pixel array and checks the result at two levels. The blending cases
 * call blendGlyph or a default BitmapFont and compare finished pixels with hand-worked integer
 * arithmetic, clipping included. The layout cases swap the font's blend function for a recorder,
 * so they compare positions, widths and colours without a pixel buffer. The last case feeds random
 * and extreme input through the real blend and relies on memory checking instead of expected
 * values.
 */
#include "data/font_image.h"
#include "text/font.h"
#include "glyph_calls.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr int W = TEXT_TARGET_WIDTH;
constexpr int H = TEXT_TARGET_HEIGHT;

// Starts as all zero, alpha included, while a blended pixel ends with alpha 255, so even black ink
// can be told from an untouched pixel. Coordinates are not checked by at().
struct Canvas {
    std::vector<Pixel> pixels = std::vector<Pixel>(W * H, 0);
    Pixel& at(int x, int y) { return pixels[y * W + x]; }
    void fill(Pixel p) { pixels.assign(W * H, p); }
};

// A glyph of the given width whose pixels all carry one alpha.
struct SolidGlyph {
    // Must stay declared before glyph: members are initialised in declaration order and glyph
    // takes pixels.data(). A copied SolidGlyph would still point into the original's buffer.
    std::vector<Pixel> pixels;
    Glyph glyph;
    SolidGlyph(int width, int height, std::uint32_t alpha)
        : pixels(static_cast<std::size_t>(width * height), makePixel(255, 255, 255, alpha)),
          glyph{width, height, pixels.data()}
    {
    }
};

TEST(TextDraw, BlendWorkedExamples)
{
    // Alpha 252 at opacity 255 gives a weight of 252 * 255 >> 8 = 251. White becomes 255 * 255 >>
    // 8 = 254, and 254 * 251 >> 8 = 249.
    SolidGlyph ink(1, 1, 252);
    Canvas canvas;
    blendGlyph(canvas.pixels.data(), ink.glyph, 3, 4, 255, 255, 255, 255);
    EXPECT_EQ(canvas.at(3, 4), makePixel(249, 249, 249, 255)) << "white at 255 over black: a = 251";

    canvas.fill(makePixel(255, 255, 255, 0));
    blendGlyph(canvas.pixels.data(), ink.glyph, 0, 0, 0, 0, 0, 128);
    EXPECT_EQ(canvas.at(0, 0), makePixel(128, 128, 128, 255)) << "black at 128 over white: a = 126";

    // The second blend starts from the first one's 249: its weight is 126, the canvas keeps 129,
    // and 249 * 129 >> 8 = 125.
    canvas.fill(0);
    blendGlyph(canvas.pixels.data(), ink.glyph, 7, 7, 255, 255, 255, 255);
    blendGlyph(canvas.pixels.data(), ink.glyph, 7, 7, 0, 0, 0, 128);
    EXPECT_EQ(canvas.at(7, 7), makePixel(125, 125, 125, 255)) << "white then its shadow";

    canvas.fill(makePixel(200, 100, 50, 0));
    blendGlyph(canvas.pixels.data(), ink.glyph, 0, 0, 255, 128, 0, 255);
    // c = 255*255>>8 = 254, 255*128>>8 = 127, 0; (c*251 + d*4) >> 8.
    EXPECT_EQ(canvas.at(0, 0), makePixel((254 * 251 + 200 * 4) >> 8, (127 * 251 + 100 * 4) >> 8, (50 * 4) >> 8, 255));
}

TEST(TextDraw, ClippingShowsTheRightColumns)
{
    // Column c of the glyph has alpha 20 c, so each drawn column tells where it came from.
    std::vector<Pixel> pixels(12 * 32);
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 12; ++c)
            pixels[r * 12 + c] = makePixel(255, 255, 255, 20 * c);
    const Glyph glyph{12, 32, pixels.data()};
    auto drawnColumn = [](Pixel p) { return static_cast<int>(pixelR(p)) ; };
    // The canvas term is left out because the canvas is 0. Column 5 has alpha 100: 100 * 255 >> 8
    // = 99, then 254 * 99 >> 8 = 98.
    auto valueOf = [](int c) { return static_cast<int>(((254u * ((20u * c * 255) >> 8)) >> 8)); };

    // At x = -5 glyph columns 5 to 11 land on canvas columns 0 to 6; at y = 100 only the first 20
    // of the 32 rows fit.
    Canvas canvas;
    blendGlyph(canvas.pixels.data(), glyph, -5, 100, 255, 255, 255, 255);
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(drawnColumn(canvas.at(x, 100)), valueOf(x + 5)) << "canvas column " << x;
    EXPECT_EQ(canvas.at(7, 100), 0u);
    EXPECT_EQ(canvas.at(0, 99), 0u);
    EXPECT_EQ(pixelA(canvas.at(0, 119)), 255u) << "clipped at the bottom row";

    canvas.fill(0);
    blendGlyph(canvas.pixels.data(), glyph, 155, -30, 255, 255, 255, 255);
    for (int x = 155; x < 160; ++x)
        EXPECT_EQ(drawnColumn(canvas.at(x, 0)), valueOf(x - 155));
    EXPECT_EQ(pixelA(canvas.at(159, 1)), 255u);
    EXPECT_EQ(canvas.at(159, 2), 0u) << "rows 30 and 31 of the glyph land on rows 0 and 1";
}

TEST(TextDraw, GlyphsOffTheCanvasTouchNothing)
{
    // The first four positions miss by exactly one edge: at x = -13 the 13-wide glyph ends just
    // left of column 0. With the INT32_MAX ones, a plain int x + width or y + height would
    // overflow.
    SolidGlyph ink(13, 32, 252);
    const struct {
        int x, y;
    } positions[] = {{160, 0}, {0, 120}, {-13, 0}, {0, -32}, {500, 500}, {-1000, 50}, {INT32_MIN, INT32_MIN},
                     {INT32_MAX, 0}, {0, INT32_MAX}, {INT32_MIN, 60}};
    Canvas canvas;
    // Alpha 4 makes even a blend of weight 0 visible, since that would still set alpha to 255.
    canvas.fill(makePixel(1, 2, 3, 4));
    for (const auto& p : positions)
        blendGlyph(canvas.pixels.data(), ink.glyph, p.x, p.y, 255, 255, 255, 255);
    for (Pixel p : canvas.pixels)
        ASSERT_EQ(p, makePixel(1, 2, 3, 4));
}

// A blend of weight 0 is not a no-op: white drops to 255 * 255 >> 8 = 254 and alpha becomes 255
// across the 10x32 box.
TEST(TextDraw, SpaceRewritesItsBox)
{
    const BitmapFont font;
    Canvas canvas;
    canvas.fill(makePixel(255, 255, 255, 0));
    font.drawText(canvas.pixels.data(), 20, 30, 0, " ", 255, 255, 255, 255);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool inside = x >= 20 && x < 30 && y >= 30 && y < 62;
            ASSERT_EQ(canvas.at(x, y), inside ? makePixel(254, 254, 254, 255) : makePixel(255, 255, 255, 0))
                << x << "," << y;
        }
}

class TextLayout : public testing::Test {
protected:
    void SetUp() override
    {
        // The recorded calls live outside the fixture, so those of an earlier test must be dropped
        // first.
        glyphCalls().clear();
        font.setGlyphBlend(recordGlyphCall);
    }
    int widthOf(char c) const { return font.glyphForChar(static_cast<unsigned char>(c)).width; }

    BitmapFont font;
};

TEST_F(TextLayout, AlignmentFlags)
{
    // Each glyph advances by its width plus 1, and the gap after the last one counts too.
    // Vertically the 32-pixel height gives 40 - 16 = 24 centred and 40 - 32 = 8 at the bottom.
    // Centring wins when both flags of an axis are set, and bits 16 and 256 change nothing.
    const int w = widthOf('W') + widthOf('i') + 2;
    const struct {
        int flags, x, y;
    } cases[] = {
        {0, 50, 40},
        {TEXT_CENTER_X, 50 - w / 2, 40},
        {TEXT_RIGHT, 50 - w, 40},
        {TEXT_CENTER_X | TEXT_RIGHT, 50 - w / 2, 40},
        {TEXT_CENTER_Y, 50, 24},
        {TEXT_BOTTOM, 50, 8},
        {TEXT_CENTER_Y | TEXT_BOTTOM, 50, 24},
        {TEXT_RIGHT | TEXT_BOTTOM | 16 | 256, 50 - w, 8},
    };
    for (const auto& c : cases) {
        glyphCalls().clear();
        font.drawText(nullptr, 50, 40, c.flags, "Wi", 1, 2, 3, 4);
        ASSERT_EQ(glyphCalls().size(), 2u);
        EXPECT_EQ(glyphCalls()[0], (GlyphCall{widthOf('W'), c.x, c.y, 1, 2, 3, 4})) << "flags " << c.flags;
        EXPECT_EQ(glyphCalls()[1], (GlyphCall{widthOf('i'), c.x + widthOf('W') + 1, c.y, 1, 2, 3, 4})) << "flags " << c.flags;
    }
}

// An odd width shows whether the trailing gap is counted before halving: (13 + 1) / 2 = 7 puts the
// glyph at 73, whereas 13 / 2 = 6 would give 74.
TEST_F(TextLayout, CentringAGlyphThirteenWide)
{
    const char* c = fontCharacters;
    while (*c != 0 && widthOf(*c) != 13)
        ++c;
    ASSERT_NE(*c, 0) << "no glyph is 13 wide";
    const char text[2] = {*c, 0};
    EXPECT_EQ(font.measureText(text), 14);
    font.drawText(nullptr, 80, 60, TEXT_CENTER_X, text, 255, 255, 255, 255);
    ASSERT_EQ(glyphCalls().size(), 1u);
    EXPECT_EQ(glyphCalls()[0].x, 73);
}

TEST_F(TextLayout, NullAndEmptyText)
{
    font.drawText(nullptr, 0, 0, TEXT_CENTER_X, nullptr, 255, 255, 255, 255);
    font.drawText(nullptr, 0, 0, TEXT_CENTER_X, "", 255, 255, 255, 255);
    EXPECT_TRUE(glyphCalls().empty());
    EXPECT_EQ(font.measureText(nullptr), 0);
    EXPECT_EQ(font.measureText(""), 0);
}

TEST_F(TextLayout, MeasureText)
{
    EXPECT_EQ(font.measureText("AB"), widthOf('A') + widthOf('B') + 2);
    EXPECT_EQ(font.measureText("#\t\xE9[}"), 5 * 11) << "unknown characters measure as the blank glyph";
    EXPECT_EQ(font.measureText("W W"), 2 * widthOf('W') + 10 + 3);
}

// Any position, string and byte values: nothing outside the glyphs and the 160x120 array is
// touched (the sanitizer build checks the reads and writes of the heap buffer).
TEST(TextDraw, RandomTextStaysInsideTheCanvas)
{
    const BitmapFont font;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> position(-400, 560);
    // Zero is left out because it would end the C string early.
    std::uniform_int_distribution<int> byte(1, 255);
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> level(0, 255);
    auto canvas = std::make_unique<Pixel[]>(W * H);
    for (int round = 0; round < 3000; ++round) {
        std::string text(static_cast<std::size_t>(length(random)), ' ');
        for (char& c : text)
            c = static_cast<char>(byte(random));
        const int flags = round & 15;
        font.drawText(canvas.get(), position(random), position(random), flags, text.c_str(), level(random),
                      level(random), level(random), level(random));
    }
    // Offsets for alignment or glyph advance would overflow int at either end of the range; -33
    // puts a 32-row glyph just above the canvas, and 159 is the last column.
    const int extremes[] = {INT32_MIN, INT32_MIN + 1, -33, 159, INT32_MAX - 1, INT32_MAX};
    for (int x : extremes)
        for (int y : extremes)
            for (int flags = 0; flags < 16; ++flags)
                font.drawText(canvas.get(), x, y, flags, "W\xFF~ Wq", 255, 255, 255, 255);
    // Nothing is compared here: getting this far without a crash or sanitizer report is the pass
    // condition.
    SUCCEED();
}

} // namespace
