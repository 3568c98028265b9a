/*
 * Checks the scaled blits pixel for pixel against a plain walk that visits the whole destination
 * rectangle and tests bounds at each step. Numbered source pictures make a wrong sample position
 * visible, and prefilled targets make a stray write visible. The tests go from edge clipping and
 * exact scales to empty, far-off and very wide rectangles. They then compare the blit, the
 * prepared region and the additive sprite when drawing through windows. The last test applies the
 * same walk to the source area a blit reports. The comparisons are exact, so the rounding of the
 * float steps is part of what is tested.
 */
#include "canvas/additive_sprite.h"
#include "canvas/bitmap.h"
#include "canvas/scaled_region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// The unclipped accumulator walk, pixel by pixel, as the reference for the clipped blit.
void referenceBlit(const Bitmap& source, Bitmap& target, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, std::int32_t add, std::int32_t alpha)
{
    // A negative width or height passes this test, but then a loop below has no iterations, so
    // such a rectangle draws nothing either.
    if (width == 0 || height == 0 || source.pixels == nullptr || target.pixels == nullptr)
        return;
    // Source pixels per target pixel: 160 source columns over a width of 320 give 0.5, so each
    // source column is read twice.
    const float stepX = static_cast<float>(source.width) / static_cast<float>(width);
    const float stepY = static_cast<float>(source.height) / static_cast<float>(height);
    float fy = 0.0f;
    for (std::int32_t i = 0; i < height; ++i) {
        const std::int32_t sy = static_cast<std::int32_t>(fy);
        // Widened before the addition, because y + i can leave the 32-bit range for a rectangle
        // near its limits.
        const std::int64_t dy = static_cast<std::int64_t>(y) + i;
        float fx = 0.0f;
        for (std::int32_t j = 0; j < width; ++j) {
            const std::int32_t sx = static_cast<std::int32_t>(fx);
            const std::int64_t dx = static_cast<std::int64_t>(x) + j;
            // The position keeps advancing even where nothing is drawn, so pixels left of the
            // target still count towards fx. The source test is needed as well, since accumulated
            // rounding can push the last steps to source.width.
            if (sx >= 0 && sx < source.width && sy >= 0 && sy < source.height && dx >= 0 && dx < target.width &&
                dy >= 0 && dy < target.height) {
                const Pixel s = source.pixels[sy * source.width + sx];
                Pixel& d = target.pixels[dy * target.width + dx];
                // A non-zero add selects the additive blend and alpha is then ignored; alpha
                // matters only when add is 0.
                d = add != 0 ? blendAdd(d, s, add) : blendAlpha(d, s, alpha);
            }
            // Repeated addition is the rule being tested. Computing j * stepX instead would round
            // differently and could pick a neighbouring source pixel after many steps.
            fx += stepX;
        }
        fy += stepY;
    }
}

// A source whose every pixel is distinct, so a wrong sample position shows.
OwnedBitmap numberedSource(std::int32_t width, std::int32_t height)
{
    // The first two channels hold x and y, which keeps pixels distinct up to 256 by 256; the
    // largest source here is 160 by 120. The fourth channel stays within 128 to 255, so no source
    // pixel has a zero there.
    OwnedBitmap bitmap(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            bitmap.at(x, y) = makePixel(x & 255, y & 255, (x * 7 + y * 13) & 255, 128 + ((x + y) & 127));
    return bitmap;
}

std::vector<Pixel> pixelsOf(const OwnedBitmap& bitmap)
{
    // Reads the rows as one contiguous block, which suits a whole bitmap but not a window whose
    // stride exceeds its width.
    const Bitmap& b = bitmap.bitmap();
    return std::vector<Pixel>(b.pixels, b.pixels + static_cast<std::size_t>(b.width) * b.height);
}

void fillTarget(OwnedBitmap& target)
{
    // The fill is uniform and non-zero in all four channels, so a blend that ignores the old
    // target pixel gives a different result from one that uses it.
    for (std::int32_t y = 0; y < target.bitmap().height; ++y)
        for (std::int32_t x = 0; x < target.bitmap().width; ++x)
            target.at(x, y) = makePixel(30, 60, 90, 40);
}

// A destination rectangle in target pixels; the corner may be negative or lie beyond the target.
struct Rect {
    std::int32_t x, y, width, height;
};

TEST(Blit, ClippedWalkMatchesTheFullWalk)
{
    // Steps that are not powers of two accumulate rounding error; the clipped blit must still
    // read the source pixel the full walk reads, at every edge of the target.
    const Rect rects[] = {
        {0, 0, 160, 120},     {-50, 0, 320, 240},  {3, 5, 7, 11},       {-180, -170, 201, 201},
        {100, 80, 179, 156},  {-37, 61, 134, 112}, {150, 110, 67, 89},  {-200, -200, 224, 224},
        {159, 119, 44, 44},   {-43, -31, 44, 44},  {10, -90, 112, 112}, {-90, 10, 97, 131},
        {0, 0, 1, 1},         {5, 7, 1000, 3},     {-999, -5, 1100, 130}, {40, 30, 13, 1},
    };
    const OwnedBitmap sources[] = {numberedSource(32, 32), numberedSource(160, 120), numberedSource(64, 64),
                                   numberedSource(7, 3)};
    for (const OwnedBitmap& source : sources) {
        for (const Rect& r : rects) {
            // Mode 0 blends with alpha 200; mode 1 adds with strength 64, where the alpha argument
            // has no effect on the reference.
            for (int mode = 0; mode < 2; ++mode) {
                OwnedBitmap expected(160, 120);
                OwnedBitmap actual(160, 120);
                fillTarget(expected);
                fillTarget(actual);
                const int add = mode == 0 ? 0 : 64;
                referenceBlit(source.bitmap(), expected.bitmap(), r.x, r.y, r.width, r.height, add, 200);
                blitScaled(source.bitmap(), actual.bitmap(), r.x, r.y, r.width, r.height, add, 200);
                ASSERT_EQ(pixelsOf(actual), pixelsOf(expected))
                    << "source " << source.bitmap().width << "x" << source.bitmap().height << " rect " << r.x << ","
                    << r.y << " " << r.width << "x" << r.height << " add " << add;
            }
        }
    }
}

TEST(Blit, SameSizeCopiesEveryPixelOnce)
{
    const OwnedBitmap source = numberedSource(160, 120);
    OwnedBitmap target(160, 120);
    // With equal sizes the step is exactly 1.0, so no rounding occurs and target (x, y) reads
    // source (x, y).
    blitScaled(source.bitmap(), target.bitmap(), 0, 0, 160, 120, 255, 0);
    for (std::int32_t y = 0; y < 120; ++y)
        for (std::int32_t x = 0; x < 160; ++x) {
            // The expected value starts from 0, the content of a new OwnedBitmap. A pixel drawn
            // twice would add the source twice and differ wherever the sum had not already
            // saturated.
            const Pixel s = source.at(x, y);
            ASSERT_EQ(target.at(x, y), blendAdd(0, s, 255)) << x << "," << y;
        }
}

TEST(Blit, DoubleSizeRepeatsBlocksAndClipsLeft)
{
    const OwnedBitmap source = numberedSource(160, 120);
    OwnedBitmap target(160, 120);
    blitScaled(source.bitmap(), target.bitmap(), -50, 0, 320, 240, 255, 0);
    // Target column 0 is step j = 50, which reads source column 25; rows repeat in pairs.
    EXPECT_EQ(target.at(0, 0), blendAdd(0, source.at(25, 0), 255));
    EXPECT_EQ(target.at(1, 0), blendAdd(0, source.at(25, 0), 255));
    EXPECT_EQ(target.at(2, 0), blendAdd(0, source.at(26, 0), 255));
    EXPECT_EQ(target.at(0, 1), blendAdd(0, source.at(25, 0), 255));
    EXPECT_EQ(target.at(0, 2), blendAdd(0, source.at(25, 1), 255));
    // The last column is step 50 + 159 = 209, and 209 * 0.5 = 104.5 truncates to 104; row 119
    // gives 59.5, so 59.
    EXPECT_EQ(target.at(159, 119), blendAdd(0, source.at(104, 59), 255));
}

TEST(Blit, NothingDrawnForEmptyOrDegenerateInput)
{
    const OwnedBitmap source = numberedSource(32, 32);
    const Bitmap emptySource{};
    Bitmap emptyTarget{};
    OwnedBitmap target(160, 120);
    fillTarget(target);
    // Taken after the fill, so one comparison at the end covers all the calls that draw into this
    // target.
    const std::vector<Pixel> before = pixelsOf(target);

    blitScaled(source.bitmap(), target.bitmap(), 0, 0, 0, 50, 0, 255);
    blitScaled(source.bitmap(), target.bitmap(), 0, 0, 50, 0, 0, 255);
    blitScaled(source.bitmap(), target.bitmap(), 0, 0, -5, 50, 0, 255);
    blitScaled(emptySource, target.bitmap(), 0, 0, 160, 120, 0, 255);
    // This call leaves nothing to compare; it only has to return without touching the missing
    // pixels.
    blitScaled(source.bitmap(), emptyTarget, 0, 0, 160, 120, 0, 255);
    // With add at 0 the alpha blend applies, and alpha 0 must leave the target exactly as it was.
    blitScaled(source.bitmap(), target.bitmap(), 0, 0, 160, 120, 0, 0);
    blitScaled(source.bitmap(), target.bitmap(), 0, 0, 160, 120, 0, 0);
    EXPECT_EQ(pixelsOf(target), before);
}

TEST(Blit, FarAwayPositionsAreSafeAndDrawNothing)
{
    constexpr std::int32_t big = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t small = std::numeric_limits<std::int32_t>::min();
    const OwnedBitmap source = numberedSource(32, 32);
    OwnedBitmap target(160, 120);
    fillTarget(target);
    const std::vector<Pixel> before = pixelsOf(target);
    // The first rows put x + width or y + height outside the 32-bit range, where a wrapped sum
    // could look visible. The later ones only touch the canvas: a left edge at 160 starts one past
    // the last column, and -200 + 200 ends at column 0, which is excluded.
    const Rect rects[] = {
        {big, 0, 200, 200},         {0, big, 200, 200},       {small, 0, 200, 200}, {0, small, 200, 200},
        {big - 10, big - 10, big, big}, {small, small, 300, 300}, {160, 0, 200, 200}, {0, 120, 200, 200},
        {-200, 0, 200, 200},        {0, -200, 200, 200},
    };
    for (const Rect& r : rects)
        blitScaled(source.bitmap(), target.bitmap(), r.x, r.y, r.width, r.height, 64, 255);
    EXPECT_EQ(pixelsOf(target), before);
}

TEST(Blit, HugeRectangleReachingIntoTheCanvas)
{
    // The rectangle starts far left and is wide enough to reach the canvas.
    const OwnedBitmap source = numberedSource(32, 32);
    OwnedBitmap expected(160, 120);
    OwnedBitmap actual(160, 120);
    // The right edge is -300000 + 300100 = 100, so columns 0 to 99 are drawn. They come after
    // 300000 additions of a step near 0.0001, enough for the rounding error to matter when the
    // clipped blit finds its first source column.
    referenceBlit(source.bitmap(), expected.bitmap(), -300000, -20, 300100, 200, 0, 255);
    blitScaled(source.bitmap(), actual.bitmap(), -300000, -20, 300100, 200, 0, 255);
    EXPECT_EQ(pixelsOf(actual), pixelsOf(expected));
}

// Every scaled drawing draws through views: into a window of a larger target (a stride wider
// than the window) each changes exactly what drawing into the whole target at the shifted
// position changes inside the window, and nothing outside it; a source read through a window
// of a larger picture draws what a copy of that window draws.
TEST(Blit, EveryScaledDrawingDrawsIntoAWindow)
{
    // Larger than the rectangle read from it, so a source read with the window's width of 17 as
    // stride, instead of 40, lands on the wrong pixels.
    const OwnedBitmap picture = numberedSource(40, 30);
    OwnedBitmap copy(17, 13); // picture's rectangle (5, 4, 17, 13), copied out
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 17; ++x)
            copy.at(x, y) = picture.at(5 + x, 4 + y);
    const PixelView region = PixelView(picture.bitmap()).window(5, 4, 17, 13);
    // The list mixes clipped, enlarged and reduced sizes with both blends, and includes an alpha
    // above 255 and a negative add.
    const struct {
        std::int32_t x, y, width, height, add, alpha;
    } blits[] = {{-7, -5, 40, 30, 0, 200}, {3, 2, 17, 13, 0, 255}, {10, 8, 51, 26, 96, 0},
                 {-30, 12, 120, 7, 255, 0}, {20, 18, 9, 5, 0, 300}, {1, 1, 34, 26, -5, 0}};
    // The whole target, an inner window, one that ends at the bottom right corner (50 + 14 = 64,
    // 40 + 8 = 48), and a single row.
    const struct {
        std::int32_t left, top, width, height;
    } windows[] = {{0, 0, 64, 48}, {8, 6, 30, 20}, {50, 40, 14, 8}, {0, 20, 64, 1}};
    constexpr Pixel BACKGROUND = 0x40302010u;
    auto backdrop = [] {
        OwnedBitmap target(64, 48);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                target.at(x, y) = BACKGROUND ^ static_cast<Pixel>(x * 131 + y * 7);
        return target;
    };
    // Appears in the failure trace as a number: 0, 1 or 2 in this order.
    enum Path { Blit, Region, Additive };
    for (const auto& b : blits)
        for (const auto& w : windows)
            for (Path path : {Blit, Region, Additive}) {
                // The sprite has no alpha argument, so only blits with add from 1 to 255 can be
                // compared on this path.
                if (path == Additive && (b.add <= 0 || b.add > 255))
                    continue;
                SCOPED_TRACE(testing::Message() << "blit " << b.x << "," << b.y << " " << b.width << "x" << b.height
                                                << " add " << b.add << " alpha " << b.alpha << ", window " << w.left
                                                << "," << w.top << ", path " << path);
                auto draw = [&](const PixelView& target, std::int32_t x, std::int32_t y) {
                    if (path == Blit) {
                        blitScaled(region, target, x, y, b.width, b.height, b.add, b.alpha);
                    } else if (path == Region) {
                        // prepare fixes the source rectangle and the scaled size before draw gets
                        // a position and a blend. It takes the whole picture plus the rectangle,
                        // where the other two paths take the window. A new object for each call
                        // keeps earlier preparations out of the result.
                        ScaledRegion scaled;
                        scaled.prepare(picture.bitmap(), 5, 4, 17, 13, b.width, b.height);
                        scaled.draw(target, x, y, b.add, b.alpha);
                    } else {
                        AdditiveSprite sprite;
                        sprite.prepare(region, b.width, b.height, b.add);
                        sprite.draw(target, x, y);
                    }
                };
                OwnedBitmap expected = backdrop();
                // Window coordinates start at the window's corner, so the whole-target draw is
                // shifted by it: -7, -5 in the window at 8, 6 becomes 1, 1. This draw may also
                // mark pixels outside the window, which is why expected is consulted only inside
                // it.
                blitScaled(copy.bitmap(), expected.bitmap(), b.x + w.left, b.y + w.top, b.width, b.height, b.add,
                           b.alpha);
                OwnedBitmap drawn = backdrop();
                draw(PixelView(drawn.bitmap()).window(w.left, w.top, w.width, w.height), b.x, b.y);
                const OwnedBitmap untouched = backdrop();
                for (int y = 0; y < 48; ++y)
                    for (int x = 0; x < 64; ++x) {
                        const bool inside = x >= w.left && x < w.left + w.width && y >= w.top && y < w.top + w.height;
                        ASSERT_EQ(drawn.at(x, y), inside ? expected.at(x, y) : untouched.at(x, y)) << x << "," << y;
                    }
            }
}

// A window is the part of a view inside a rectangle: clipped to the view, empty outside it.
TEST(Blit, WindowsAreClippedToTheirView)
{
    OwnedBitmap canvas(10, 8);
    const PixelView view(canvas.bitmap());
    const PixelView inner = view.window(2, 3, 4, 2);
    EXPECT_EQ(inner.width, 4);
    EXPECT_EQ(inner.height, 2);
    // The stride stays that of the full canvas, because the next row of the window is still 10
    // pixels further on.
    EXPECT_EQ(inner.stride, 10);
    EXPECT_EQ(inner.pixels, &canvas.at(2, 3));
    // Columns -3 to 16 are cut to 0 to 9 and rows 6 to 25 to 6 and 7, so the first pixel moves to
    // (0, 6).
    const PixelView clipped = view.window(-3, 6, 20, 20);
    EXPECT_EQ(clipped.width, 10);
    EXPECT_EQ(clipped.height, 2);
    EXPECT_EQ(clipped.pixels, &canvas.at(0, 6));
    // A window starting at the view's width, or ending at row 0 as the next one does, has no pixel
    // in common with it.
    EXPECT_TRUE(view.window(10, 0, 5, 5).empty());
    EXPECT_TRUE(view.window(0, -5, 5, 5).empty());
    // Left plus width overflows 32 bits here, so clipping has to work with a wider sum or avoid
    // the addition.
    EXPECT_TRUE(view.window(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX).empty());
    EXPECT_TRUE(PixelView().window(0, 0, 5, 5).empty());
}

} // namespace

// The area a blit reads is exactly the span of the source columns and rows its visible
// pixels sample, by the unclipped accumulator walk.
TEST(Blit, SourceAreaIsWhatTheWalkSamples)
{
    struct Case {
        std::int32_t sourceWidth, sourceHeight;
        Rect rect;
    };
    // In the first case the step is 0.5 and columns 50 to 209 of the rectangle are visible, so
    // source columns 25 to 104 are read: left 25, right 105. Rows 40 to 159 give top 20 and bottom
    // 80. The cases at x 170 and -400 miss the target, and the last has no width.
    const Case cases[] = {
        {160, 120, {-50, -40, 320, 240}}, {160, 120, {-98, -76, 320, 240}}, {160, 120, {-2, -4, 320, 240}},
        {160, 120, {0, 0, 160, 120}},     {160, 120, {30, 20, 100, 70}},    {7, 3, {-5, 2, 333, 77}},
        {160, 120, {170, 0, 320, 240}},   {160, 120, {-400, 0, 320, 240}},  {5, 5, {0, 0, 1, 1}},
        {100, 90, {-1000, -1000, 3000, 2500}}, {160, 120, {0, 0, 0, 240}},
    };
    OwnedBitmap target(160, 120);
    for (const Case& c : cases) {
        const OwnedBitmap source = numberedSource(c.sourceWidth, c.sourceHeight);
        // Starts as an inverted, empty span, so the first visible sample sets all four edges.
        // Right and bottom are exclusive, hence the + 1 below.
        std::int32_t left = c.sourceWidth, right = 0, top = c.sourceHeight, bottom = 0;
        if (c.rect.width > 0 && c.rect.height > 0) {
            const float stepX = static_cast<float>(c.sourceWidth) / static_cast<float>(c.rect.width);
            const float stepY = static_cast<float>(c.sourceHeight) / static_cast<float>(c.rect.height);
            float fy = 0.0f;
            for (std::int32_t i = 0; i < c.rect.height; ++i, fy += stepY) {
                const std::int32_t sy = static_cast<std::int32_t>(fy);
                const std::int64_t dy = static_cast<std::int64_t>(c.rect.y) + i;
                float fx = 0.0f;
                for (std::int32_t j = 0; j < c.rect.width; ++j, fx += stepX) {
                    const std::int32_t sx = static_cast<std::int32_t>(fx);
                    const std::int64_t dx = static_cast<std::int64_t>(c.rect.x) + j;
                    // The limits 160 and 120 must match the target created above.
                    if (sx < c.sourceWidth && sy < c.sourceHeight && dx >= 0 && dx < 160 && dy >= 0 && dy < 120) {
                        left = std::min(left, sx);
                        right = std::max(right, sx + 1);
                        top = std::min(top, sy);
                        bottom = std::max(bottom, sy + 1);
                    }
                }
            }
        }
        const SourceArea area = blitSourceArea(source.bitmap(), target.bitmap(), c.rect.x, c.rect.y, c.rect.width,
                                               c.rect.height);
        // The four edges are updated together, so testing the columns is enough to know that
        // nothing was sampled. The reported area may then be empty in either direction, and its
        // exact numbers do not matter.
        if (right <= left) {
            EXPECT_TRUE(area.right <= area.left || area.bottom <= area.top) << c.rect.x << "," << c.rect.y;
            continue;
        }
        EXPECT_EQ(area.left, left) << c.rect.x << "," << c.rect.y;
        EXPECT_EQ(area.right, right) << c.rect.x << "," << c.rect.y;
        EXPECT_EQ(area.top, top) << c.rect.x << "," << c.rect.y;
        EXPECT_EQ(area.bottom, bottom) << c.rect.x << "," << c.rect.y;
    }
}
