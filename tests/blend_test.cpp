/*
 * Compares blendAlpha and blendAdd with plain per-channel formulas, then with fixed results worked
 * out by hand. Both formulas first reduce source alpha and the amount to one effective opacity a,
 * and a = 0 leaves the destination as it was. The sweeps catch differences between the two
 * implementations, while the fixed cases pin the rounding itself.
 */
#include "canvas/bitmap.h"

#include <gtest/gtest.h>

namespace {

// The blends channel by channel, straight from their formulas: the reference for the
// word-parallel versions.
Pixel referenceAlpha(Pixel dst, Pixel src, int alpha)
{
    // The mask wraps amounts outside 0 to 255: source alpha 255 at amount 300 gives 298, then 42.
    // At amount 255 it gives 254, so an opaque source does not quite reach full opacity.
    const int a = (static_cast<int>(pixelA(src)) * alpha >> 8) & 0xFF;
    // Without this exit a transparent source would still darken the target, since 100 * 255 >> 8
    // is 99.
    if (a == 0)
        return dst;
    const int inv = 255 - a;
    // Full opacity returns the source whole, alpha included; the formula below would turn a 10
    // into 9.
    if (inv == 0)
        return src;
    auto channel = [&](int shift) {
        const int d = static_cast<int>(dst >> shift & 0xFF);
        const int s = static_cast<int>(src >> shift & 0xFF);
        // Each product is rounded down on its own before the sum, so the result can be lower than
        // rounding the sum once.
        return static_cast<Pixel>(clampByte((d * inv >> 8) + (s * a >> 8))) << shift;
    };
    // Alpha is not mixed like the colours: a is added to the destination's alpha and capped at
    // 255.
    return channel(0) | channel(8) | channel(16) |
           static_cast<Pixel>(clampByte(static_cast<int>(pixelA(dst)) + a)) << 24;
}

Pixel referenceAdd(Pixel dst, Pixel src, int amount)
{
    // The same effective opacity as in referenceAlpha, but here it scales the source alone and the
    // destination keeps its full weight.
    const int a = (static_cast<int>(pixelA(src)) * amount >> 8) & 0xFF;
    if (a == 0)
        return dst;
    auto channel = [&](int shift) {
        const int d = static_cast<int>(dst >> shift & 0xFF);
        const int s = static_cast<int>(src >> shift & 0xFF);
        return static_cast<Pixel>(clampByte(d + (s * a >> 8))) << shift;
    };
    return channel(0) | channel(8) | channel(16) |
           static_cast<Pixel>(clampByte(static_cast<int>(pixelA(dst)) + a)) << 24;
}

TEST(Blend, EveryChannelValueAtEveryOpacityMatchesTheFormula)
{
    // Every (destination, source) channel pair at every effective opacity; the three colour
    // lanes get different values so a carry between lanes shows.
    for (Pixel sourceAlpha = 0; sourceAlpha < 256; ++sourceAlpha)
        for (Pixel d = 0; d < 256; ++d)
            for (Pixel s = 0; s < 256; ++s) {
                // 7 is odd, so d * 7 modulo 256 still runs through all 256 alpha values as d does.
                const Pixel dst = makePixel(d, 255 - d, d ^ 0xA5, (d * 7) & 255);
                const Pixel src = makePixel(s, s ^ 0x5A, 255 - s, sourceAlpha);
                // A plain comparison spares 16,777,216 rounds an assertion each; the first
                // mismatch ends the test.
                if (blendAlpha(dst, src, 255) != referenceAlpha(dst, src, 255) ||
                    blendAdd(dst, src, 255) != referenceAdd(dst, src, 255))
                    FAIL() << std::hex << "dst " << dst << " src " << src;
            }
    // Amounts -1 and 256 reach a = 255, which amount 255 cannot; 300 and 511 exercise the wrap of
    // the mask.
    for (int amount : {-1, 0, 1, 64, 128, 256, 300, 511})
        for (Pixel d = 0; d < 256; d += 5)
            for (Pixel s = 0; s < 256; ++s) {
                const Pixel dst = makePixel(d, 255 - d, d ^ 0xA5, d);
                const Pixel src = makePixel(s, s ^ 0x5A, 255 - s, s);
                ASSERT_EQ(blendAlpha(dst, src, amount), referenceAlpha(dst, src, amount)) << amount;
                ASSERT_EQ(blendAdd(dst, src, amount), referenceAdd(dst, src, amount)) << amount;
            }
}

struct BlendCase {
    const char* name;
    Pixel dst;
    Pixel src;
    int amount;
    bool additive;
    Pixel expected;
};

TEST(Blend, WorkedExamples)
{
    // In "add at 64", a is 255 * 64 >> 8 = 63, so red becomes 100 + (200 * 63 >> 8) = 149 and
    // alpha 10 + 63 = 73. In the last case a is 127 and the destination's weight 128, so red is
    // 127 + 63.
    const BlendCase cases[] = {
        {"opaque white over nothing", makePixel(0, 0, 0, 0), makePixel(255, 255, 255, 255), 255, false,
         makePixel(253, 253, 253, 254)},
        {"opaque white again", makePixel(253, 253, 253, 254), makePixel(255, 255, 255, 255), 255, false,
         makePixel(253, 253, 253, 255)},
        {"add at 64", makePixel(100, 100, 100, 10), makePixel(200, 100, 0, 255), 64, true, makePixel(149, 124, 100, 73)},
        {"add saturates", makePixel(200, 220, 240, 250), makePixel(255, 255, 255, 255), 255, true,
         makePixel(255, 255, 255, 255)},
        {"alpha: transparent source", makePixel(1, 2, 3, 4), makePixel(255, 255, 255, 0), 255, false, makePixel(1, 2, 3, 4)},
        {"alpha: zero opacity", makePixel(1, 2, 3, 4), makePixel(255, 255, 255, 255), 0, false, makePixel(1, 2, 3, 4)},
        {"add: transparent source", makePixel(1, 2, 3, 4), makePixel(255, 255, 255, 0), 255, true, makePixel(1, 2, 3, 4)},
        {"add: zero amount", makePixel(1, 2, 3, 4), makePixel(255, 255, 255, 255), 0, true, makePixel(1, 2, 3, 4)},
        {"alpha: a = 255 returns the source", makePixel(9, 9, 9, 9), makePixel(10, 20, 30, 255), 256, false,
         makePixel(10, 20, 30, 255)},
        {"alpha: 128 of opaque 128 over 255", makePixel(255, 255, 255, 100), makePixel(128, 0, 64, 255), 128, false,
         makePixel(127 + 63, 127, 127 + 31, 227)},
    };
    for (const BlendCase& c : cases) {
        const Pixel result = c.additive ? blendAdd(c.dst, c.src, c.amount) : blendAlpha(c.dst, c.src, c.amount);
        EXPECT_EQ(result, c.expected) << c.name;
    }
}

TEST(Blend, ClampByte)
{
    // The reference formulas depend on clampByte, so it is checked here against literal values, at
    // both limits and far beyond them.
    EXPECT_EQ(clampByte(-1), 0);
    EXPECT_EQ(clampByte(-100000), 0);
    EXPECT_EQ(clampByte(0), 0);
    EXPECT_EQ(clampByte(255), 255);
    EXPECT_EQ(clampByte(256), 255);
    EXPECT_EQ(clampByte(100000), 255);
}

} // namespace
