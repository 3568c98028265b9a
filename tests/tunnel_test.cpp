#include "effects/tunnel.h"

#include "effect_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

constexpr Pixel UNTOUCHED = 0x5A5A5A5Au;

// Alpha of texel k in the index texture: 0, 255 and 77 in turn.
std::uint32_t alphaOf(std::uint32_t k)
{
    constexpr std::uint32_t alphas[3] = {0, 255, 77};
    return alphas[k % 3];
}

// A texture whose texel k holds k in its low 16 bits, so each drawn pixel names the texel it
// came from, and whose alpha byte varies (0 and 255 included) to show it is copied.
OwnedBitmap indexTexture()
{
    OwnedBitmap texture(256, 256);
    for (std::uint32_t k = 0; k < 65536; ++k)
        texture.bitmap().pixels[k] = k | alphaOf(k) << 24;
    return texture;
}

std::uint32_t texelRead(Pixel p)
{
    return p & 0xFFFFu;
}

class Tunnel : public ::testing::Test {
protected:
    // A tunnel that has drawn once at t = 0 from the index texture.
    void captureIndexTexture() { render(0.0f); }
    void render(float t) { tunnel->renderWithImage(canvas.bitmap(), texture.bitmap(), t); }
    Pixel at(int column, int row) const { return canvas.at(column, row); }
    // Table entry of a pixel, recovered from the frame at t = 0 (offset 100).
    std::uint32_t entryAtTimeZero(int column, int row) const { return (texelRead(at(column, row)) - 100u) & 0xFFFFu; }

    OwnedBitmap texture = indexTexture();
    std::unique_ptr<TunnelEffect> tunnel = std::make_unique<TunnelEffect>();
    OwnedBitmap canvas{160, 120};
};

TEST_F(Tunnel, TableEntriesOfTheWorkedPixels)
{
    captureIndexTexture();
    EXPECT_EQ(entryAtTimeZero(80, 60), 15440u);  // u 80, v 60
    EXPECT_EQ(entryAtTimeZero(0, 0), 65534u);    // u 254, v 255: both wrapped from -2, -1
    EXPECT_EQ(entryAtTimeZero(0, 60), 15600u);   // u 240, v 60
    EXPECT_EQ(texelRead(at(80, 60)), 15540u);
}

// Every pixel against the table's formula worked out here: u = trunc(120 j / d + 80), v =
// trunc(120 i / d + 60), d = sqrt(i^2 + j^2 + 3600) from the centre (80, 60), each wrapped to a
// byte, moved by the offset of the time, X - 256 Y (modulo 65,536).
TEST_F(Tunnel, EveryPixelReadsTheTexelOfItsDirection)
{
    struct Case {
        float t;
        std::int32_t offset;
    };
    const Case cases[] = {{0.0f, 100}, {1.0f, 24116}, {3.0f, -99 - 256 * 52}};
    for (const Case& c : cases) {
        render(c.t);
        for (int row = 0; row < 120; ++row)
            for (int column = 0; column < 160; ++column) {
                const int i = row - 60, j = column - 80;
                const double d = std::sqrt(static_cast<double>(i * i + j * j + 3600));
                const int u = static_cast<int>(120.0 * j / d + 80.0) & 255;
                const int v = static_cast<int>(120.0 * i / d + 60.0) & 255;
                const std::uint32_t expected =
                    (static_cast<std::uint32_t>(u + 256 * v) + static_cast<std::uint32_t>(c.offset)) & 0xFFFFu;
                ASSERT_EQ(texelRead(at(column, row)), expected) << "t " << c.t << " at " << column << "," << row;
            }
    }
}

TEST_F(Tunnel, EveryEntryLiesInTheStatedCoordinateRanges)
{
    captureIndexTexture();
    for (int row = 0; row < 120; ++row)
        for (int column = 0; column < 160; ++column) {
            const std::uint32_t entry = entryAtTimeZero(column, row);
            const int u = static_cast<int>(entry & 255) >= 240 ? static_cast<int>(entry & 255) - 256 : entry & 255;
            const int v = static_cast<int>(entry >> 8) >= 232 ? static_cast<int>(entry >> 8) - 256 : entry >> 8;
            ASSERT_GE(u, -16) << column << "," << row;
            ASSERT_LE(u, 175) << column << "," << row;
            ASSERT_GE(v, -24) << column << "," << row;
            ASSERT_LE(v, 144) << column << "," << row;
        }
}

TEST_F(Tunnel, OffsetsMoveEveryPixelThroughOneWrappedRunOfTexels)
{
    captureIndexTexture();
    OwnedBitmap entries(160, 120);
    for (int row = 0; row < 120; ++row)
        for (int column = 0; column < 160; ++column)
            entries.at(column, row) = entryAtTimeZero(column, row);

    struct Case {
        float t;
        std::int32_t offset;
    };
    // t = 3: X = -99, Y = 52, a negative offset that wraps the low entries below 0.
    const Case cases[] = {{1.0f, 24116}, {2.0f, 16083}, {3.0f, -99 - 256 * 52}, {0.0f, 100}};
    for (const Case& c : cases) {
        render(c.t);
        for (int row = 0; row < 120; ++row)
            for (int column = 0; column < 160; ++column) {
                const std::uint32_t expected = (entries.at(column, row) + static_cast<std::uint32_t>(c.offset)) & 0xFFFFu;
                ASSERT_EQ(texelRead(at(column, row)), expected) << "t " << c.t << " at " << column << "," << row;
            }
    }
}

TEST_F(Tunnel, TexelsAreCopiedWholeWithTheirAlpha)
{
    captureIndexTexture();
    bool sawTransparent = false, sawOpaque = false;
    for (int row = 0; row < 120; ++row)
        for (int column = 0; column < 160; ++column) {
            const Pixel p = at(column, row);
            ASSERT_EQ(pixelA(p), alphaOf(texelRead(p)));
            sawTransparent |= pixelA(p) == 0;
            sawOpaque |= pixelA(p) == 255;
        }
    EXPECT_TRUE(sawTransparent);
    EXPECT_TRUE(sawOpaque);
}

TEST_F(Tunnel, EachFrameReadsTheTextureItIsGiven)
{
    captureIndexTexture();
    const Pixel first = at(80, 60);
    const OwnedBitmap other = effect_test::gridTexture();
    tunnel->renderWithImage(canvas.bitmap(), other.bitmap(), 0.0f);
    const std::uint32_t texel = texelRead(first);
    EXPECT_EQ(at(80, 60), other.bitmap().pixels[texel]);
    render(0.0f);
    EXPECT_EQ(at(80, 60), first);
}

// The tunnel remembers its last frame only to know whether its texture is still cached: each
// frame is the one a fresh tunnel draws, after near times, repeated ones, jumps back and ahead,
// times that cannot be compared, and a change of texture.
TEST_F(Tunnel, FramesDoNotDependOnTheFramesBefore)
{
    const OwnedBitmap grid = effect_test::gridTexture();
    struct Step {
        float t;
        bool grid;
    };
    const Step steps[] = {{0.0f, false}, {1.0f / 60, false}, {2.0f / 60, false}, {2.0f / 60, false},
                          {0.1f, false},  {0.1f, true},       {0.11f, true},      {0.1f, false},
                          {-3.0f, false}, {60.0f, false},     {60.2f, false},     {NAN, false},
                          {60.3f, false}, {1.0e30f, false},   {2.0f, true}};
    OwnedBitmap fresh(160, 120);
    for (const Step& step : steps) {
        const Bitmap& image = step.grid ? grid.bitmap() : texture.bitmap();
        tunnel->renderWithImage(canvas.bitmap(), image, step.t);
        TunnelEffect first;
        first.renderWithImage(fresh.bitmap(), image, step.t);
        for (int i = 0; i < 160 * 120; ++i)
            ASSERT_EQ(canvas.bitmap().pixels[i], fresh.bitmap().pixels[i]) << "t " << step.t << " pixel " << i;
    }
}

TEST_F(Tunnel, AMissingOrSmallTextureDrawsNothing)
{
    struct Case {
        const char* name;
        std::int32_t width, height;
        bool pixels;
    };
    const Case cases[] = {
        {"no pixels", 256, 256, false}, {"empty slot", 0, 0, true},
        {"one column short", 255, 256, true}, {"one row short", 256, 255, true},
        {"wide but short", 512, 128, true},
    };
    for (const Case& c : cases) {
        TunnelEffect small;
        OwnedBitmap pixels(c.width, c.height);
        const Bitmap record{c.width, c.height, c.pixels && c.width > 0 ? pixels.bitmap().pixels : nullptr};
        OwnedBitmap target(160, 120);
        for (int i = 0; i < 160 * 120; ++i)
            target.bitmap().pixels[i] = UNTOUCHED;
        small.renderWithImage(target.bitmap(), record, 0.0f);
        small.renderWithImage(target.bitmap(), record, 1.0f);
        for (int i = 0; i < 160 * 120; ++i)
            ASSERT_EQ(target.bitmap().pixels[i], UNTOUCHED) << c.name;
    }
}

TEST_F(Tunnel, TheTextureStaysTheImageTablesWhenTheTunnelGoes)
{
    const OwnedBitmap grid = effect_test::gridTexture();
    const Pixel before = grid.at(33, 33);
    for (bool draws : {false, true}) {
        {
            TunnelEffect gone;
            if (draws)
                gone.renderWithImage(canvas.bitmap(), grid.bitmap(), 0.0f);
        }
        // Only a view was taken: the pixels are intact and released once, by their owner
        // (a release by the tunnel would trip the sanitizer here or at the end of the test).
        EXPECT_EQ(grid.at(33, 33), before);
    }
}

TEST_F(Tunnel, TargetsOfOtherSizesGetTheOverlapOnly)
{
    captureIndexTexture();
    const float t = 1.5f;
    render(t);
    for (const auto& size : {std::pair<int, int>{100, 50}, {200, 150}, {1, 1}}) {
        OwnedBitmap target(size.first, size.second);
        for (int y = 0; y < size.second; ++y)
            for (int x = 0; x < size.first; ++x)
                target.at(x, y) = UNTOUCHED;
        tunnel->renderWithImage(target.bitmap(), texture.bitmap(), t);
        for (int y = 0; y < size.second; ++y)
            for (int x = 0; x < size.first; ++x) {
                const Pixel expected = x < 160 && y < 120 ? at(x, y) : UNTOUCHED;
                ASSERT_EQ(target.at(x, y), expected) << size.first << "x" << size.second << " at " << x << "," << y;
            }
    }
    Bitmap nothing{0, 0, nullptr};
    tunnel->renderWithImage(nothing, texture.bitmap(), t);
}

} // namespace
