#include "canvas/bitmap.h"

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(clampByte(-1), 0);
    EXPECT_EQ(clampByte(-100000), 0);
    EXPECT_EQ(clampByte(0), 0);
    EXPECT_EQ(clampByte(255), 255);
    EXPECT_EQ(clampByte(256), 255);
    EXPECT_EQ(clampByte(100000), 255);
}

} // namespace
