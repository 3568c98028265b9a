/*
 * Checks that preparing a sprite once and adding it with saturation gives exactly the pixels of
 * the direct additive blit. The tests build on each other: first the addition of packed bytes,
 * then the increment of a single pixel against blendAdd, then whole sprites against blitScaled,
 * and last repeated drawing and input that must draw nothing. The fixtures are computed from
 * coordinates alone, so expected and actual targets start out identical and can be compared for
 * equality.
 */
#include "canvas/additive_sprite.h"
#include "canvas/bitmap.h"

#include <gtest/gtest.h>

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

} // namespace
