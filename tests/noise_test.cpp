/*
 * Pins how the noise picture uses up its generator. Each case seeds the generator, notes what
 * should come out, then seeds it again with the same value so that the render replays the same
 * sequence.
 */
#include "effects/noise.h"

#include "canvas/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(Noise, EveryByteIsTheLastOfFourDraws)
{
    Random random;
    random.srand(1);
    std::vector<std::uint8_t> expected;
    // 21 pixels of four bytes make 84 bytes, hence 336 draws.
    for (int i = 0; i < 7 * 3 * 4; ++i) {
        random.rand();
        random.rand();
        random.rand();
        expected.push_back(static_cast<std::uint8_t>(random.rand() & 255));
    }
    // The 337th draw, kept to show below that the render took exactly as many numbers as
    // predicted.
    const int next = random.rand();

    random.srand(1);
    OwnedBitmap canvas(7, 3);
    NoiseEffect(random).render(canvas.bitmap(), 0.0f);
    std::vector<std::uint8_t> bytes(expected.size());
    std::memcpy(bytes.data(), canvas.bitmap().pixels, bytes.size());
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(random.rand(), next);

    // Alpha is random too.
    bool variedAlpha = false;
    for (int i = 1; i < 21; ++i)
        variedAlpha |= pixelA(canvas.bitmap().pixels[i]) != pixelA(canvas.bitmap().pixels[0]);
    EXPECT_TRUE(variedAlpha);
}

TEST(Noise, TimeIsIgnored)
{
    Random random;
    OwnedBitmap first(16, 16), second(16, 16);
    random.srand(99);
    NoiseEffect(random).render(first.bitmap(), 0.0f);
    // Without the second seeding the pictures would differ whatever the time.
    random.srand(99);
    NoiseEffect(random).render(second.bitmap(), 1234.5f);
    EXPECT_EQ(std::memcmp(first.bitmap().pixels, second.bitmap().pixels, 16 * 16 * sizeof(Pixel)), 0);
}

TEST(Noise, EmptyTargetsAreLeftAloneAndDrawNothing)
{
    Random random;
    Pixel sentinel = 0xABCDEF01u;
    random.srand(5);
    // The first number after seeding; it must still be the next one after all the renders below.
    const int next = random.rand();
    random.srand(5);
    NoiseEffect noise(random);
    for (const auto& size : {std::pair<int, int>{0, 10}, {10, 0}, {0, 0}, {-3, -3}}) {
        Bitmap target{size.first, size.second, &sentinel};
        noise.render(target, 0.0f);
    }
    Bitmap null{10, 10, nullptr};
    noise.render(null, 0.0f);
    EXPECT_EQ(sentinel, 0xABCDEF01u);
    EXPECT_EQ(random.rand(), next);
}

} // namespace
