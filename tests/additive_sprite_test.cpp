#include "canvas/additive_sprite.h"
#include "canvas/bitmap.h"

#include <gtest/gtest.h>

#include <iterator>
#include <tuple>
#include <vector>

namespace {

// Lane 0 is the lowest byte: lane 1 of 0x11223344 is 0x33.
std::uint32_t byteOf(Pixel p, int lane) { return (p >> (8 * lane)) & 0xFF; }

TEST(AdditiveSprite, AddSaturatedEveryBytePairInEveryLane)
{
    // With a = 200 and b = 100 the red pair sums to 300 and must clip to 255, while the blue pair,
    // 55 and 167, must stay at 222.
    for (std::uint32_t a = 0; a < 256; ++a)
        for (std::uint32_t b = 0; b < 256; ++b) {
            // Each lane gets a different pair, so a carry leaking between lanes shows.
            const Pixel dst = makePixel(a, b, 255 - a, a ^ 0x5A);
            const Pixel add = makePixel(b, a, b ^ 0xC3, 255 - b);
            const Pixel sum = addSaturated(dst, add);
            for (int lane = 0; lane < 4; ++lane)
                ASSERT_EQ(byteOf(sum, lane), std::min(255u, byteOf(dst, lane) + byteOf(add, lane)))
                    << a << " + " << b << " lane " << lane;
        }
}

// blendAdd(d, s, amount) == addSaturated(d, additiveIncrement(s, amount)). A channel's result
// depends on its two values and the effective opacity a alone, and at amount 255 the source
// alphas give every a from 0 to 254: that case runs over every pair of channel values; the
// other amounts over a spread of them.
TEST(AdditiveSprite, IncrementReproducesBlendAdd)
{
    // The step of 15 still reaches both ends of the range, as 17 * 15 = 255.
    for (const std::int32_t amount : {255, 0, 1, 16, 64, 128})
        for (std::uint32_t alpha = 0; alpha < 256; ++alpha)
            for (std::uint32_t s = 0; s < 256; ++s)
                for (std::uint32_t d = 0; d < 256; d += amount == 255 ? 1 : 15) {
                    const Pixel src = makePixel(s, 255 - s, s ^ 0xA5, alpha);
                    const Pixel dst = makePixel(d, d ^ 0x3C, 255 - d, d);
                    ASSERT_EQ(addSaturated(dst, additiveIncrement(src, amount)), blendAdd(dst, src, amount))
                        << "amount " << amount << " alpha " << alpha << " s " << s << " d " << d;
                }
}

// The factors 37 and 53 are odd, so red differs between any two columns and green between any two
// rows of fewer than 256: a pixel fetched from the wrong place shows.
OwnedBitmap numbered(std::int32_t width, std::int32_t height)
{
    OwnedBitmap bitmap(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            bitmap.at(x, y) = makePixel((x * 37) & 255, (y * 53) & 255, (x * 7 + y * 13) & 255, (x * 11 + y * 29) & 255);
    return bitmap;
}

// A sprite-like cell: a soft disc with a transparent rim and a hole, so rows have transparent
// ends, transparent middles and transparent rows.
OwnedBitmap disc(std::int32_t side)
{
    OwnedBitmap bitmap(side, side);
    for (std::int32_t y = 0; y < side; ++y)
        for (std::int32_t x = 0; x < side; ++x) {
            // Doubled coordinates put the centre between the middle pixels: for side 32 they run
            // from -31 to 31 in odd steps, so the disc is symmetric.
            const std::int32_t dx = 2 * x + 1 - side;
            const std::int32_t dy = 2 * y + 1 - side;
            const std::int32_t d2 = dx * dx + dy * dy;
            const std::int32_t r2 = (side - 4) * (side - 4);
            // For side 32, r2 is 784 and the hole ends at 87. A d2 of 90 gives 255 - 29 = 226, and
            // a d2 of 778 near the rim gives 2.
            const std::uint32_t alpha = d2 < r2 && d2 > r2 / 9 ? static_cast<std::uint32_t>(255 - 255 * d2 / r2) : 0;
            bitmap.at(x, y) = makePixel((x * 37) & 255, (y * 53) & 255, 200, alpha);
        }
    return bitmap;
}

std::vector<Pixel> pixelsOf(const OwnedBitmap& bitmap)
{
    const Bitmap& b = bitmap.bitmap();
    return std::vector<Pixel>(b.pixels, b.pixels + static_cast<std::size_t>(b.width) * b.height);
}

TEST(AdditiveSprite, DrawsWhatTheAdditiveBlitDraws)
{
    struct Rect {
        std::int32_t x, y, width, height;
    };
    // The rectangles cover boxes inside the canvas, cut at its edges, larger than it and far
    // outside. The x values near the 32-bit limits check that clipping does not overflow when it
    // adds a width.
    const Rect rects[] = {
        {0, 0, 160, 120},    {-50, 0, 320, 240},   {3, 5, 7, 11},        {-180, -170, 201, 201}, {100, 80, 179, 156},
        {-37, 61, 134, 112}, {150, 110, 67, 89},   {-43, -31, 44, 44},   {10, -90, 112, 112},    {0, 0, 1, 1},
        {5, 7, 1000, 3},     {40, 30, 13, 1},      {157, 2, 3, 5},       {-2147483647, 0, 300, 300},
        {2000000000, 5, 50, 50}, {20, 10, 224, 224}, {-60, -50, 89, 89},
    };
    const OwnedBitmap sources[] = {numbered(32, 32), numbered(160, 120), numbered(64, 64), numbered(7, 3),
                                   disc(32), disc(64)};
    // One sprite serves all combinations, so anything left over from an earlier, larger
    // preparation would show in a later comparison.
    AdditiveSprite sprite;
    for (const OwnedBitmap& source : sources)
        for (const std::int32_t amount : {16, 64, 255, -1, 300})
            for (const Rect& r : rects) {
                // Both targets start from a pattern rather than black, so the comparison also
                // covers saturation and the pixels outside the rectangle.
                OwnedBitmap expected = numbered(160, 120);
                OwnedBitmap actual = numbered(160, 120);
                blitScaled(source.bitmap(), expected.bitmap(), r.x, r.y, r.width, r.height, amount, 255);
                sprite.prepare(source.bitmap(), r.width, r.height, amount);
                sprite.draw(actual.bitmap(), r.x, r.y);
                ASSERT_EQ(pixelsOf(actual), pixelsOf(expected))
                    << "source " << source.bitmap().width << "x" << source.bitmap().height << " rect " << r.x << ","
                    << r.y << " " << r.width << "x" << r.height << " amount " << amount;
            }
}

TEST(AdditiveSprite, OnePreparationServesManyPositions)
{
    const OwnedBitmap source = disc(32);
    AdditiveSprite sprite;
    sprite.prepare(source.bitmap(), 201, 201, 64);
    OwnedBitmap expected = numbered(160, 120);
    OwnedBitmap actual = numbered(160, 120);
    for (std::int32_t k = 0; k < 40; ++k) {
        // Positions run from -220 to 79 across and from -200 to 59 down. The first box, 201 wide
        // at -220, misses the canvas; at k = 10 the box at (-150, -190) leaves a corner of 51 by
        // 11 pixels.
        const std::int32_t x = (k * 37) % 300 - 220;
        const std::int32_t y = (k * 53) % 260 - 200;
        blitScaled(source.bitmap(), expected.bitmap(), x, y, 201, 201, 64, 255);
        sprite.draw(actual.bitmap(), x, y);
    }
    EXPECT_EQ(pixelsOf(actual), pixelsOf(expected));
}

TEST(AdditiveSprite, NothingDrawnForEmptyOrDegenerateInput)
{
    const OwnedBitmap source = numbered(8, 8);
    OwnedBitmap target = numbered(160, 120);
    const std::vector<Pixel> before = pixelsOf(target);
    Bitmap empty;
    AdditiveSprite sprite;
    sprite.draw(target.bitmap(), 0, 0); // never prepared
    // Zero width, negative height and zero amount each have to leave the sprite with nothing to
    // draw.
    for (const auto& [width, height, add] : {std::tuple{0, 10, 64}, std::tuple{10, -1, 64}, std::tuple{10, 10, 0}}) {
        sprite.prepare(source.bitmap(), width, height, add);
        sprite.draw(target.bitmap(), 0, 0);
    }
    sprite.prepare(empty, 10, 10, 64);
    sprite.draw(target.bitmap(), 0, 0);
    // This preparation is valid, so draw itself has to cope with the empty target.
    sprite.prepare(source.bitmap(), 10, 10, 64);
    sprite.draw(empty, 0, 0);
    EXPECT_EQ(pixelsOf(target), before);
}

// Blocky pictures as the demo's sprites are (runs of equal pixels, transparent rims, a hole):
// 8 x 8 blocks of one colour each.
OwnedBitmap blocks(std::int32_t side)
{
    OwnedBitmap bitmap = disc(side);
    for (std::int32_t y = 0; y < side; ++y)
        for (std::int32_t x = 0; x < side; ++x)
            bitmap.at(x, y) = bitmap.at(x / 8 * 8, y / 8 * 8);
    return bitmap;
}

struct Draw {
    std::int32_t x, y;
};

// Positions on and around a w x h target: every side clipped, corners, wholly outside on each
// side, far outside, and a spread inside.
std::vector<Draw> drawsAround(std::int32_t w, std::int32_t h, std::int32_t size)
{
    std::vector<Draw> draws = {{0, 0},          {-size / 2, -size / 2}, {w - size / 2, h - size / 2}, {-size / 2, h / 2},
                               {w / 2, -size / 2}, {w - 1, 0},          {0, h - 1},                   {-size, 0},
                               {w, 0},          {0, -size},             {0, h},                       {-size + 1, -size + 1},
                               {-2000000000, 5}, {5, 2000000000},       {-size - 3, h + 3}};
    for (std::int32_t k = 0; k < 40; ++k)
        draws.push_back({(k * 37) % (w + size) - size, (k * 53) % (h + size) - size});
    return draws;
}

// A sum of draws gives the pixels of the draws one by one, for each level of row forms, on
// canvases, small and narrow targets and a window inside a larger picture (whose pixels
// outside it stay as they were), and a sum used again for another target.
TEST(AdditiveSum, MatchesDrawingOneByOne)
{
    const OwnedBitmap sources[] = {blocks(32), disc(32), numbered(32, 32), numbered(7, 3), blocks(64)};
    const struct {
        std::int32_t pictureWidth, pictureHeight, left, top, width, height;
    } targets[] = {{160, 120, 0, 0, 160, 120}, {200, 150, 13, 7, 161, 121}, {9, 5, 0, 0, 9, 5},
                   {1, 1, 0, 0, 1, 1},         {40, 300, 3, 2, 7, 290},     {3, 40, 0, 0, 3, 40}};
    AdditiveSum sums[std::size(targets)]; // one per target, used again and again
    for (const PixelRowLevel level : {PixelRowLevel::Avx2, PixelRowLevel::Sse2, PixelRowLevel::Portable})
        for (const OwnedBitmap& source : sources)
            for (const std::int32_t amount : {16, 64, 255, -1, 300})
                for (const std::int32_t size : {44, 67, 201, 224, 3})
                    for (std::size_t n = 0; n < std::size(targets); ++n) {
                        const auto& t = targets[n];
                        AdditiveSum& sum = sums[n];
                        AdditiveSprite sprite;
                        sprite.prepare(source.bitmap(), size, size, amount);
                        OwnedBitmap expected = numbered(t.pictureWidth, t.pictureHeight);
                        OwnedBitmap actual = numbered(t.pictureWidth, t.pictureHeight);
                        const PixelView expectedView = PixelView(expected.bitmap()).window(t.left, t.top, t.width, t.height);
                        const PixelView actualView = PixelView(actual.bitmap()).window(t.left, t.top, t.width, t.height);
                        sum.rowLevel = level;
                        sum.begin(actualView);
                        for (const Draw& d : drawsAround(t.width, t.height, size)) {
                            sprite.draw(expectedView, d.x, d.y);
                            sum.add(sprite, d.x, d.y);
                        }
                        sum.finish();
                        ASSERT_EQ(pixelsOf(actual), pixelsOf(expected))
                            << "level " << static_cast<int>(level) << " source " << source.bitmap().width << "x"
                            << source.bitmap().height << " amount " << amount << " size " << size << " target "
                            << t.width << "x" << t.height << " at " << t.left << "," << t.top;
                    }
}

// Sums near and past 16 bits: n opaque white sprites at one place add 255 to A (254 to the
// colours) n times, which for n = 258 a 16-bit sum would wrap to 254; on black every channel
// must end at 255 as it does one by one. Then also sprites of another picture all over.
TEST(AdditiveSum, LargeSumsAreAddedBeforeTheyWrap)
{
    OwnedBitmap white(4, 4);
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 4; ++x)
            white.at(x, y) = makePixel(255, 255, 255, 255);
    const OwnedBitmap other = blocks(32);
    AdditiveSprite opaque;
    opaque.prepare(white.bitmap(), 10, 10, 256);
    AdditiveSprite soft;
    soft.prepare(other.bitmap(), 67, 67, 255);
    for (const bool mixed : {false, true})
        for (const std::int32_t count : {256, 257, 258, 259, 300, 1100}) {
            OwnedBitmap expected(160, 120);
            OwnedBitmap actual(160, 120);
            AdditiveSum sum;
            sum.begin(actual.bitmap());
            for (std::int32_t k = 0; k < count; ++k) {
                const bool isSoft = mixed && k % 3 == 2;
                const AdditiveSprite& sprite = isSoft ? soft : opaque;
                const std::int32_t x = isSoft ? (k * 7) % 150 - 40 : 20 + k % 2;
                const std::int32_t y = isSoft ? (k * 11) % 130 - 40 : 30;
                sprite.draw(expected.bitmap(), x, y);
                sum.add(sprite, x, y);
            }
            sum.finish();
            ASSERT_EQ(actual.at(25, 35), makePixel(255, 255, 255, 255)) << count << (mixed ? " mixed" : "");
            ASSERT_EQ(pixelsOf(actual), pixelsOf(expected)) << count << (mixed ? " mixed" : "");
        }
}

// A sum begun again before it was added starts empty, and one added twice adds once; nothing
// is recorded for sprites never prepared or prepared with nothing to draw; a sum added leaves
// nothing behind for the next.
TEST(AdditiveSum, BegunAgainStartsEmpty)
{
    const OwnedBitmap source = blocks(32);
    AdditiveSprite sprite;
    sprite.prepare(source.bitmap(), 89, 89, 64);
    OwnedBitmap expected = numbered(160, 120);
    OwnedBitmap actual = numbered(160, 120);
    AdditiveSum sum;
    sum.begin(actual.bitmap());
    sum.add(sprite, 10, 10);
    sum.add(sprite, -30, 50);
    sum.begin(actual.bitmap()); // dropped
    EXPECT_EQ(pixelsOf(actual), pixelsOf(expected));
    AdditiveSprite never;
    AdditiveSprite empty;
    empty.prepare(source.bitmap(), 0, 10, 64);
    sum.add(never, 0, 0);
    sum.add(empty, 0, 0);
    sum.add(sprite, 40, -20);
    sprite.draw(expected.bitmap(), 40, -20);
    sum.finish();
    sum.finish();
    EXPECT_EQ(pixelsOf(actual), pixelsOf(expected));
    // and the next sum on the same target finds nothing left of the last
    sum.begin(actual.bitmap());
    for (const Draw& d : {Draw{30, 20}, Draw{-10, 5}, Draw{100, 60}}) {
        sum.add(sprite, d.x, d.y);
        sprite.draw(expected.bitmap(), d.x, d.y);
    }
    sum.finish();
    EXPECT_EQ(pixelsOf(actual), pixelsOf(expected));
}

// Sums begun warm (every cell written in order first) give the same pixels as draws one by
// one: on a fresh sum, after a finished one, after one dropped with corners recorded (which the
// warm beginning must clear like the plain one), and on a target of another size between.
TEST(AdditiveSum, WarmBeginningsDropNothingAndKeepNothing)
{
    const OwnedBitmap source = blocks(32);
    AdditiveSprite sprite;
    sprite.prepare(source.bitmap(), 89, 89, 64);
    const struct {
        std::int32_t width, height;
        bool warm, dropFirst;
    } steps[] = {{160, 120, true, false}, {160, 120, true, false}, {160, 120, true, true}, {160, 120, false, true},
                 {7, 5, true, true},      {160, 120, true, true},  {160, 120, false, false}, {161, 121, true, false}};
    AdditiveSum sum;
    for (const auto& step : steps) {
        OwnedBitmap expected = numbered(step.width, step.height);
        OwnedBitmap actual = numbered(step.width, step.height);
        if (step.dropFirst) {
            sum.begin(actual.bitmap());
            for (const Draw& d : drawsAround(step.width, step.height, 89))
                sum.add(sprite, d.x, d.y);
        }
        sum.begin(actual.bitmap(), step.warm);
        for (const Draw& d : {Draw{30, 20}, Draw{-10, 5}, Draw{100, 60}, Draw{-50, -40}, Draw{step.width - 5, 0}}) {
            sum.add(sprite, d.x, d.y);
            sprite.draw(expected.bitmap(), d.x, d.y);
        }
        sum.finish();
        ASSERT_EQ(pixelsOf(actual), pixelsOf(expected))
            << step.width << "x" << step.height << (step.warm ? " warm" : "") << (step.dropFirst ? " after a dropped sum" : "");
    }
}

// One prepared sprite summed, wholly inside and clipped, on targets of other widths in turn
// (a canvas, a window of a wider picture, a narrower and a taller target), and prepared again
// with other pixels and at another size between: each sum places its corners for the target
// it has, never for the one before. The numbered picture's last row and column add something,
// so its closing corners lie one past the sprite: with the sprite against the target's right
// or bottom edge they lie outside the target (found by the sanitizer builds if written).
TEST(AdditiveSum, OneSpriteServesTargetsOfOtherWidths)
{
    const OwnedBitmap first = blocks(32);
    const OwnedBitmap second = disc(32);
    const OwnedBitmap third = numbered(32, 32);
    const struct {
        std::int32_t pictureWidth, pictureHeight, left, top, width, height;
    } targets[] = {{160, 120, 0, 0, 160, 120}, {200, 150, 13, 7, 161, 121}, {160, 120, 0, 0, 160, 120},
                   {90, 200, 0, 0, 90, 200},   {300, 100, 40, 0, 250, 100}, {160, 120, 0, 0, 160, 120}};
    const struct {
        const OwnedBitmap* source;
        std::int32_t size;
    } preparations[] = {{&first, 44}, {&first, 44}, {&second, 44}, {&second, 67}, {&first, 67}, {&third, 44}, {&third, 67}, {&first, 44}};
    AdditiveSprite sprite;
    AdditiveSum sum;
    for (const auto& prepared : preparations)
        for (const auto& t : targets) {
            sprite.prepare(prepared.source->bitmap(), prepared.size, prepared.size, 64);
            OwnedBitmap expected = numbered(t.pictureWidth, t.pictureHeight);
            OwnedBitmap actual = numbered(t.pictureWidth, t.pictureHeight);
            const PixelView expectedView = PixelView(expected.bitmap()).window(t.left, t.top, t.width, t.height);
            const PixelView actualView = PixelView(actual.bitmap()).window(t.left, t.top, t.width, t.height);
            sum.begin(actualView);
            for (const Draw& d : {Draw{1, 1}, Draw{30, 20}, Draw{t.width - prepared.size - 1, t.height - prepared.size - 1},
                                  Draw{-5, 10}, Draw{t.width - 10, t.height - 10}, Draw{12, 40},
                                  Draw{2, t.height - prepared.size}, Draw{t.width - prepared.size, 3},
                                  Draw{t.width - prepared.size, t.height - prepared.size}}) {
                sprite.draw(expectedView, d.x, d.y);
                sum.add(sprite, d.x, d.y);
            }
            sum.finish();
            ASSERT_EQ(pixelsOf(actual), pixelsOf(expected))
                << "size " << prepared.size << " target " << t.width << "x" << t.height << " at " << t.left << "," << t.top;
        }
}

// Sprites reaching past the target's right edge by every amount, from nothing to more than their
// own width, on rows that go on below and on the bottom rows: what lies past the edge changes no
// pixel, neither of the row it is on nor of the rows after it. Wide sprites, up to the largest
// the effects draw and beyond, with their last column adding something, so that their closing
// corners lie furthest out; one sum a place, on a canvas and on a window of a wider picture.
TEST(AdditiveSum, CornersPastTheRightEdgeChangeNothing)
{
    const OwnedBitmap wide = numbered(40, 6);
    const OwnedBitmap round = disc(32);
    const struct {
        const OwnedBitmap* source;
        std::int32_t width, height;
    } sprites[] = {{&wide, 300, 18}, {&wide, 257, 9}, {&round, 256, 256}, {&wide, 129, 30}};
    const struct {
        std::int32_t pictureWidth, pictureHeight, left, top, width, height;
    } targets[] = {{160, 120, 0, 0, 160, 120}, {200, 130, 20, 5, 161, 121}};
    AdditiveSum sum;
    for (const auto& s : sprites)
        for (const auto& t : targets) {
            AdditiveSprite sprite;
            sprite.prepare(s.source->bitmap(), s.width, s.height, 200);
            OwnedBitmap expected = numbered(t.pictureWidth, t.pictureHeight);
            OwnedBitmap actual = numbered(t.pictureWidth, t.pictureHeight);
            const PixelView expectedView = PixelView(expected.bitmap()).window(t.left, t.top, t.width, t.height);
            const PixelView actualView = PixelView(actual.bitmap()).window(t.left, t.top, t.width, t.height);
            for (std::int32_t x = t.width - 1; x >= t.width - s.width - 2; --x) {
                // on rows with more below, and against the bottom edge, in turn (a sprite taller
                // than the target from its top, its first rows being empty)
                const std::int32_t y = s.height > t.height ? (x % 2 == 0 ? 0 : -10) : x % 2 == 0 ? 3 : t.height - s.height / 2;
                sum.begin(actualView);
                sum.add(sprite, x, y);
                sum.finish();
                sprite.draw(expectedView, x, y);
                ASSERT_EQ(pixelsOf(actual), pixelsOf(expected))
                    << "sprite " << s.width << "x" << s.height << " at " << x << "," << y << " on " << t.width << "x"
                    << t.height;
            }
        }
}

} // namespace
