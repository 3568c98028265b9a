/*
 * Shows that additive drawing can be split into two steps: additiveIncrement turns a source pixel
 * and an amount into a ready increment, and addSaturated adds that to the target with each byte
 * capped at 255. The tests build up from single bytes to single pixels to whole blits. At the top
 * level, blitScaledAddSaturated on a bitmap of increments must leave the same pixels as blitScaled
 * on the original source.
 */
#include "canvas/bitmap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Lane 0 is the lowest byte of the pixel word, whatever channel is stored there.
std::uint32_t byteOf(Pixel p, int lane) { return (p >> (8 * lane)) & 0xFF; }

TEST(BlitAddSaturated, AddSaturatedEveryBytePairInEveryLane)
{
    for (std::uint32_t a = 0; a < 256; ++a)
        for (std::uint32_t b = 0; b < 256; ++b) {
            // Each lane gets a different pair, so a carry leaking between lanes shows.
            const Pixel dst = makePixel(a, b, 255 - a, a ^ 0x5A);
            // With the pixel above, lanes 0 and 1 hold the pair in both orders, and the other two
            // hold values derived from it.
            const Pixel add = makePixel(b, a, b ^ 0xC3, 255 - b);
            const Pixel sum = addSaturated(dst, add);
            // The expected sum is formed in 32 bits, so 255 + 255 is 510 and is capped to 255
            // instead of wrapping to 254.
            for (int lane = 0; lane < 4; ++lane)
                ASSERT_EQ(byteOf(sum, lane), std::min(255u, byteOf(dst, lane) + byteOf(add, lane)))
                    << a << " + " << b << " lane " << lane;
        }
}

// blendAdd(d, s, amount) == addSaturated(d, additiveIncrement(s, amount)). A channel's result
// depends on its two values and the effective opacity a alone, and at amount 255 the source
// alphas give every a from 0 to 254: that case runs over every pair of channel values; the
// other amounts over a spread of them.
TEST(BlitAddSaturated, IncrementReproducesBlendAdd)
{
    // The coarser step of 15 still includes both ends of the range, because 255 is 17 * 15.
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

// Fills a bitmap with a repeatable pattern. The factors 37 and 53 are odd, so no two pixels are
// equal while both sides are at most 256; alpha varies too, which brings in weak and strong
// sources.
OwnedBitmap numbered(std::int32_t width, std::int32_t height)
{
    OwnedBitmap bitmap(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            bitmap.at(x, y) = makePixel((x * 37) & 255, (y * 53) & 255, (x * 7 + y * 13) & 255, (x * 11 + y * 29) & 255);
    return bitmap;
}

// Bakes the amount into each pixel ahead of drawing, which is why the saturated blit takes no
// amount. A different amount needs a new increment bitmap.
OwnedBitmap incrementsOf(const OwnedBitmap& source, std::int32_t amount)
{
    const Bitmap& b = source.bitmap();
    OwnedBitmap out(b.width, b.height);
    for (std::int32_t y = 0; y < b.height; ++y)
        for (std::int32_t x = 0; x < b.width; ++x)
            out.at(x, y) = additiveIncrement(source.at(x, y), amount);
    return out;
}

// Copies the pixels out so that whole images compare with ==. Rows lie one after another without
// padding, and the cast makes the product a std::size_t.
std::vector<Pixel> pixelsOf(const OwnedBitmap& bitmap)
{
    const Bitmap& b = bitmap.bitmap();
    return std::vector<Pixel>(b.pixels, b.pixels + static_cast<std::size_t>(b.width) * b.height);
}

TEST(BlitAddSaturated, DrawsWhatTheAdditiveBlitDraws)
{
    struct Rect {
        std::int32_t x, y, width, height;
    };
    // Besides plain and clipped rectangles, the list has two that lie wholly outside, at x near
    // -2^31 and at 2,000,000,000, and one that starts at -300000 and still covers target columns 0
    // to 99.
    const Rect rects[] = {
        {0, 0, 160, 120},    {-50, 0, 320, 240},   {3, 5, 7, 11},        {-180, -170, 201, 201}, {100, 80, 179, 156},
        {-37, 61, 134, 112}, {150, 110, 67, 89},   {-43, -31, 44, 44},   {10, -90, 112, 112},    {0, 0, 1, 1},
        {5, 7, 1000, 3},     {40, 30, 13, 1},      {157, 2, 3, 5},       {-2147483647, 0, 300, 300},
        {2000000000, 5, 50, 50}, {-300000, -20, 300100, 200},
    };
    const OwnedBitmap sources[] = {numbered(32, 32), numbered(160, 120), numbered(64, 64), numbered(7, 3)};
    for (const OwnedBitmap& source : sources)
        for (const std::int32_t amount : {16, 64, 255})
            for (const Rect& r : rects) {
                const OwnedBitmap increments = incrementsOf(source, amount);
                // Both targets start from the same non-blank pattern, so the additions also meet
                // bright pixels that saturate.
                OwnedBitmap expected = numbered(160, 120);
                OwnedBitmap actual = numbered(160, 120);
                // A non-zero amount selects the additive blend, so the final 255, the opacity,
                // plays no part.
                blitScaled(source.bitmap(), expected.bitmap(), r.x, r.y, r.width, r.height, amount, 255);
                blitScaledAddSaturated(increments.bitmap(), actual.bitmap(), r.x, r.y, r.width, r.height);
                ASSERT_EQ(pixelsOf(actual), pixelsOf(expected))
                    << "source " << source.bitmap().width << "x" << source.bitmap().height << " rect " << r.x << ","
                    << r.y << " " << r.width << "x" << r.height << " amount " << amount;
            }
}

TEST(BlitAddSaturated, NothingDrawnForEmptyOrDegenerateInput)
{
    const OwnedBitmap source = numbered(8, 8);
    OwnedBitmap target = numbered(160, 120);
    const std::vector<Pixel> before = pixelsOf(target);
    Bitmap empty;
    // In turn: zero width, negative height, an empty source and an empty target.
    blitScaledAddSaturated(source.bitmap(), target.bitmap(), 0, 0, 0, 10);
    blitScaledAddSaturated(source.bitmap(), target.bitmap(), 0, 0, 10, -1);
    blitScaledAddSaturated(empty, target.bitmap(), 0, 0, 10, 10);
    blitScaledAddSaturated(source.bitmap(), empty, 0, 0, 10, 10);
    // This covers the first three calls; the fourth draws to another bitmap, so for that one the
    // test shows just that the call returns.
    EXPECT_EQ(pixelsOf(target), before);
}

} // namespace
