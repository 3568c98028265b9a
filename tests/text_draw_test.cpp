/*
 * Checks text drawing at two levels. The pixel tests blend glyphs or whole strings into real
 * pictures and compare the results with values worked out by hand, with a guard band, or with a
 * second drawing. The layout tests install a recording callback in the font and look only at which
 * glyphs were requested, at what positions and in what colour. That callback writes to a list
 * outside the fixture, so the list has to be cleared before a drawing is checked.
 */
#include "canvas/canvas_size.h"
#include "data/font_image.h"
#include "text/font.h"
#include "glyph_calls.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr int W = CANVAS_WIDTH;
constexpr int H = CANVAS_HEIGHT;

// Pixels lie row after row without gaps, which lets view() hand them on as a W x H Bitmap. The
// view borrows the vector's storage, so the Canvas must outlive it. at() has no range check;
// callers keep x and y on the canvas.
struct Canvas {
    std::vector<Pixel> pixels = std::vector<Pixel>(W * H, 0);
    Pixel& at(int x, int y) { return pixels[y * W + x]; }
    void fill(Pixel p) { pixels.assign(W * H, p); }
    PixelView view() { return Bitmap{W, H, pixels.data()}; }
};

// A glyph of the given width whose pixels all carry one alpha.
struct SolidGlyph {
    // Must stay declared before glyph: members are initialised in declaration order and glyph
    // takes pixels.data(). Do not copy a SolidGlyph, since the copy's glyph would still point into
    // the source's pixels.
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
    SolidGlyph ink(1, 1, 252);
    Canvas canvas;
    // The ink's alpha is scaled first, a = 252 * 255 >> 8 = 251, and so is the colour, 255 * 255
    // >> 8 = 254. Over black this gives 254 * 251 >> 8 = 249. The weights a and 255 - a add up to
    // 255 but the shift divides by 256, so results come out slightly dark.
    blendGlyph(canvas.view(), ink.glyph, 3, 4, 255, 255, 255, 255);
    EXPECT_EQ(canvas.at(3, 4), makePixel(249, 249, 249, 255)) << "white at 255 over black: a = 251";

    canvas.fill(makePixel(255, 255, 255, 0));
    // Black contributes nothing, which leaves the background's share: 255 * (255 - 126) >> 8 =
    // 128. The background's alpha of 0 becomes 255 in the result.
    blendGlyph(canvas.view(), ink.glyph, 0, 0, 0, 0, 0, 128);
    EXPECT_EQ(canvas.at(0, 0), makePixel(128, 128, 128, 255)) << "black at 128 over white: a = 126";

    canvas.fill(0);
    blendGlyph(canvas.view(), ink.glyph, 7, 7, 255, 255, 255, 255);
    // Blends over the 249 left by the call before it: 249 * 129 >> 8 = 125.
    blendGlyph(canvas.view(), ink.glyph, 7, 7, 0, 0, 0, 128);
    EXPECT_EQ(canvas.at(7, 7), makePixel(125, 125, 125, 255)) << "white then its shadow";

    canvas.fill(makePixel(200, 100, 50, 0));
    blendGlyph(canvas.view(), ink.glyph, 0, 0, 255, 128, 0, 255);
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
    // The expected red over a background of 0, whose term is therefore left out. Column 5 has
    // alpha 100, so a = 100 * 255 >> 8 = 99 and the value is 254 * 99 >> 8 = 98.
    auto valueOf = [](int c) { return static_cast<int>(((254u * ((20u * c * 255) >> 8)) >> 8)); };

    Canvas canvas;
    // Columns 0 to 4 fall off the left edge, so columns 5 to 11 land on x = 0 to 6 and x = 7 stays
    // untouched. Of the 32 rows only the first 20 fit, on y = 100 to 119.
    blendGlyph(canvas.view(), glyph, -5, 100, 255, 255, 255, 255);
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(drawnColumn(canvas.at(x, 100)), valueOf(x + 5)) << "canvas column " << x;
    EXPECT_EQ(canvas.at(7, 100), 0u);
    EXPECT_EQ(canvas.at(0, 99), 0u);
    EXPECT_EQ(pixelA(canvas.at(0, 119)), 255u) << "clipped at the bottom row";

    canvas.fill(0);
    blendGlyph(canvas.view(), glyph, 155, -30, 255, 255, 255, 255);
    for (int x = 155; x < 160; ++x)
        EXPECT_EQ(drawnColumn(canvas.at(x, 0)), valueOf(x - 155));
    EXPECT_EQ(pixelA(canvas.at(159, 1)), 255u);
    EXPECT_EQ(canvas.at(159, 2), 0u) << "rows 30 and 31 of the glyph land on rows 0 and 1";
}

TEST(TextDraw, GlyphsOffTheCanvasTouchNothing)
{
    SolidGlyph ink(13, 32, 252);
    // The first four positions are the nearest misses on each side: a 13 wide glyph at x = -13
    // ends at column -1, and a 32 high one at y = -32 ends at row -1. The INT32 limits catch
    // clipping that adds the glyph's size to the position in int and overflows.
    const struct {
        int x, y;
    } positions[] = {{160, 0}, {0, 120}, {-13, 0}, {0, -32}, {500, 500}, {-1000, 50}, {INT32_MIN, INT32_MIN},
                     {INT32_MAX, 0}, {0, INT32_MAX}, {INT32_MIN, 60}};
    Canvas canvas;
    canvas.fill(makePixel(1, 2, 3, 4));
    for (const auto& p : positions)
        blendGlyph(canvas.view(), ink.glyph, p.x, p.y, 255, 255, 255, 255);
    for (Pixel p : canvas.pixels)
        ASSERT_EQ(p, makePixel(1, 2, 3, 4));
}

TEST(TextDraw, SpaceRewritesItsBox)
{
    const BitmapFont font;
    Canvas canvas;
    canvas.fill(makePixel(255, 255, 255, 0));
    font.drawText(canvas.view(), 20, 30, 0, " ", 255, 255, 255, 255);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The blank glyph is 10 x 32 with alpha 0, yet its pixels are still blended: a = 0
            // gives 255 * 255 >> 8 = 254 and alpha 255. Skipping transparent pixels as a shortcut
            // would change the picture and fail here.
            const bool inside = x >= 20 && x < 30 && y >= 30 && y < 62;
            ASSERT_EQ(canvas.at(x, y), inside ? makePixel(254, 254, 254, 255) : makePixel(255, 255, 255, 0))
                << x << "," << y;
        }
}

class TextLayout : public testing::Test {
protected:
    // Runs before each test of the fixture. The font is new each time but the call list is shared,
    // so calls left by an earlier test have to go.
    void SetUp() override
    {
        glyphCalls().clear();
        font.setGlyphBlend(recordGlyphCall);
    }
    // The cast keeps bytes above 127 from turning negative where char is signed.
    int widthOf(char c) const { return font.glyphForChar(static_cast<unsigned char>(c)).width; }

    BitmapFont font;
};

TEST_F(TextLayout, AlignmentFlags)
{
    // Each glyph advances by its width plus 1, the last one included, hence + 2 for two glyphs.
    // The vertical cases use the glyph height of 32: 40 - 16 = 24 centred and 40 - 32 = 8 at the
    // bottom. Centring wins when both flags of an axis are set, and the extra bits 16 and 256
    // change nothing.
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
        // An empty view will do, because the recorder stands in for the blending and only the call
        // arguments matter.
        font.drawText(PixelView{}, 50, 40, c.flags, "Wi", 1, 2, 3, 4);
        ASSERT_EQ(glyphCalls().size(), 2u);
        EXPECT_EQ(glyphCalls()[0], (GlyphCall{widthOf('W'), c.x, c.y, 1, 2, 3, 4})) << "flags " << c.flags;
        EXPECT_EQ(glyphCalls()[1], (GlyphCall{widthOf('i'), c.x + widthOf('W') + 1, c.y, 1, 2, 3, 4})) << "flags " << c.flags;
    }
}

TEST_F(TextLayout, CentringAGlyphThirteenWide)
{
    // Searches the font's own character list, so the test does not depend on which character has
    // this width. The odd width shows whether the trailing gap is counted: 14 / 2 = 7 puts the
    // glyph at 73, while 13 / 2 = 6 would put it at 74.
    const char* c = fontCharacters;
    while (*c != 0 && widthOf(*c) != 13)
        ++c;
    ASSERT_NE(*c, 0) << "no glyph is 13 wide";
    const char text[2] = {*c, 0};
    EXPECT_EQ(font.measureText(text), 14);
    font.drawText(PixelView{}, 80, 60, TEXT_CENTER_X, text, 255, 255, 255, 255);
    ASSERT_EQ(glyphCalls().size(), 1u);
    EXPECT_EQ(glyphCalls()[0].x, 73);
}

TEST_F(TextLayout, NullAndEmptyText)
{
    font.drawText(PixelView{}, 0, 0, TEXT_CENTER_X, nullptr, 255, 255, 255, 255);
    font.drawText(PixelView{}, 0, 0, TEXT_CENTER_X, "", 255, 255, 255, 255);
    EXPECT_TRUE(glyphCalls().empty());
    EXPECT_EQ(font.measureText(nullptr), 0);
    EXPECT_EQ(font.measureText(""), 0);
}

TEST_F(TextLayout, MeasureText)
{
    EXPECT_EQ(font.measureText("AB"), widthOf('A') + widthOf('B') + 2);
    // The blank glyph is 10 wide plus the gap of 1, so each of the five bytes counts 11.
    EXPECT_EQ(font.measureText("#\t\xE9[}"), 5 * 11) << "unknown characters measure as the blank glyph";
    EXPECT_EQ(font.measureText("W W"), 2 * widthOf('W') + 10 + 3);
}

// Any position, string and byte values: nothing outside the glyphs and the canvas is touched.
// The canvas is a window in the middle of a larger picture whose guard band all around must
// keep its pixels, so a stray write fails here, and the sanitizer build checks the reads.
TEST(TextDraw, RandomTextStaysInsideTheCanvas)
{
    constexpr int GUARD = 64;
    constexpr int STRIDE = W + 2 * GUARD;
    constexpr Pixel SENTINEL = 0xA5C3E10Fu;
    std::vector<Pixel> picture(static_cast<std::size_t>(STRIDE) * (H + 2 * GUARD), SENTINEL);
    const PixelView canvas = PixelView(STRIDE, H + 2 * GUARD, STRIDE, picture.data()).window(GUARD, GUARD, W, H);
    auto guardIntact = [&] {
        for (int y = 0; y < H + 2 * GUARD; ++y)
            for (int x = 0; x < STRIDE; ++x) {
                const bool inCanvas = x >= GUARD && x < GUARD + W && y >= GUARD && y < GUARD + H;
                if (!inCanvas && picture[static_cast<std::size_t>(y) * STRIDE + x] != SENTINEL)
                    return false;
            }
        return true;
    };

    const BitmapFont font;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> position(-400, 560);
    // Starts at 1 because a zero byte would end the string early at c_str().
    std::uniform_int_distribution<int> byte(1, 255);
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> level(0, 255);
    bool drewInside = false;
    for (int round = 0; round < 3000; ++round) {
        std::string text(static_cast<std::size_t>(length(random)), ' ');
        for (char& c : text)
            c = static_cast<char>(byte(random));
        // Cycles through all 16 combinations of the low four flag bits.
        const int flags = round & 15;
        font.drawText(canvas, position(random), position(random), flags, text.c_str(), level(random),
                      level(random), level(random), level(random));
        // Samples the canvas's middle pixel after each round and remembers a hit. Without it the
        // test would also pass if nothing were drawn at all.
        drewInside = drewInside || canvas.row(H / 2)[W / 2] != SENTINEL;
    }
    ASSERT_TRUE(guardIntact()) << "random text wrote outside the canvas";
    // At these positions, subtracting an alignment offset or adding glyph widths can leave the int
    // range, so the layout arithmetic is tested as well as the clipping.
    const int extremes[] = {INT32_MIN, INT32_MIN + 1, -33, 159, INT32_MAX - 1, INT32_MAX};
    for (int x : extremes)
        for (int y : extremes)
            for (int flags = 0; flags < 16; ++flags)
                font.drawText(canvas, x, y, flags, "W\xFF~ Wq", 255, 255, 255, 255);
    EXPECT_TRUE(guardIntact()) << "text at extreme positions wrote outside the canvas";
    EXPECT_TRUE(drewInside) << "the random text should reach the canvas";
}

// Text draws into any picture: into a window of the canvas it changes exactly the pixels that
// drawing into the whole canvas changes inside that window, and nothing outside it.
TEST(TextDraw, AWindowGetsItsPartOfTheText)
{
    const BitmapFont font;
    // Besides the whole canvas these cover an inner part, a window smaller than a glyph, a strip
    // below the text and a strip at the right edge.
    const struct {
        int left, top, width, height;
    } windows[] = {{0, 0, W, H}, {30, 20, 80, 60}, {100, 50, 7, 9}, {0, 100, W, 20}, {150, 0, 10, H}};
    for (const auto& w : windows) {
        SCOPED_TRACE(std::to_string(w.left) + "," + std::to_string(w.top));
        Canvas whole;
        whole.fill(makePixel(10, 20, 30, 40));
        font.drawText(whole.view(), 25, 40, 0, "Wide text, well past the edge", 200, 255, 120, 230);
        Canvas windowed;
        windowed.fill(makePixel(10, 20, 30, 40));
        // The position is relative to the window's corner, so it may be negative: for the window
        // at top 100 the text starts at y = 40 - 100 = -60, ends above the window and must change
        // nothing.
        font.drawText(windowed.view().window(w.left, w.top, w.width, w.height), 25 - w.left, 40 - w.top, 0,
                      "Wide text, well past the edge", 200, 255, 120, 230);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool inside = x >= w.left && x < w.left + w.width && y >= w.top && y < w.top + w.height;
                ASSERT_EQ(windowed.at(x, y), inside ? whole.at(x, y) : makePixel(10, 20, 30, 40)) << x << "," << y;
            }
    }
}

} // namespace
