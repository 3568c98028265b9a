/*
 * Checks the plasma effect against separate calculations: its helpers by worked values, its
 * texture by a plain rebuild from the same seed, and its frames by looking up the texel for each
 * pixel. The fixture builds a freshly seeded effect before each frame test. A pixel's angle
 * selects a 256-byte texture row, and the time offset moves along that row and on into the
 * following ones.
 */
#include "effects/plasma.h"

#include "canvas/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Builds a plasma from the generator's initial state, as the demo's first user of it.
std::unique_ptr<PlasmaEffect> freshPlasma(Random& random)
{
    // Seeding must come before construction, which draws the texture's random numbers; a generator
    // already in use would give a different texture.
    random.srand(1);
    return std::make_unique<PlasmaEffect>(random);
}

Pixel shade(std::uint32_t v)
{
    // Red is the low byte, so v becomes red 4v with green and blue 2v: 51 gives 204, 102, 102.
    // From v = 64, 4v would carry into green.
    return v * 0x020204u | 0xFF000000u;
}

TEST(Plasma, AngleBytesOfTheWorkedPixels)
{
    struct Case {
        int column, row;
        int angle;
    };
    // A full turn is 256 steps, clockwise from the right: right 0, bottom 63, left 127, top 192.
    // The diagonals run 6 columns to 5 rows from (80, 60), so (8, 0), 72 left and 60 up, is on
    // one.
    const Case cases[] = {
        {80, 60, 32},   {0, 60, 127},  {159, 60, 0},  {80, 0, 192},  {80, 119, 63},
        {0, 0, 157},    {159, 0, 225}, {0, 119, 98},  {159, 119, 29},
        // Exact diagonals on the left: one below the plain angle.
        {8, 0, 159},    {74, 65, 95},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plasmaAngleByte(c.column, c.row), c.angle) << c.column << "," << c.row;
}

TEST(Plasma, RemapOfSmoothedValues)
{
    // The division truncates toward zero before the result becomes a byte: 50 gives 90 / 3 = 30,
    // but 30 gives -10 / 3 = -3, stored as 253.
    const std::pair<int, int> cases[] = {{32, 0}, {50, 30}, {63, 51}, {71, 65}, {31, 255}, {30, 253}, {0, 203}};
    for (const auto& [smoothed, remapped] : cases)
        EXPECT_EQ(plasmaRemap(smoothed), remapped) << smoothed;
}

TEST(Plasma, OffsetTruncatesFiftyTimesTInDoublePrecision)
{
    EXPECT_EQ(plasmaOffset(0.0f), 0);
    // A single-precision product would round to 256, one texel too far.
    EXPECT_EQ(plasmaOffset(5.12f), 255); // 255.99999... as a double product
    EXPECT_EQ(plasmaOffset(5.125f), 256);
    EXPECT_EQ(plasmaOffset(-0.03f), -1);
    EXPECT_EQ(plasmaOffset(1.0e30f), INT32_MAX);
}

// The texture written out plainly: rand() & 127, sixteen in-place passes of the mean of the
// four wrapped neighbours in row-major order, then the remap.
std::vector<std::uint8_t> referenceTexture(Random& random)
{
    random.srand(1);
    std::vector<int> grid(65536);
    for (int& texel : grid)
        texel = random.rand() % 128;
    auto at = [&grid](int column, int row) -> int& { return grid[((row + 256) % 256) * 256 + (column + 256) % 256]; };
    // Working in place is part of the result: away from the wrapped edges, the left and upper
    // neighbours already hold this pass's values, the right and lower ones still the last pass's.
    for (int pass = 0; pass < 16; ++pass)
        for (int row = 0; row < 256; ++row)
            for (int column = 0; column < 256; ++column)
                at(column, row) = (at(column - 1, row) + at(column + 1, row) + at(column, row - 1) + at(column, row + 1)) / 4;
    std::vector<std::uint8_t> texture;
    for (int texel : grid)
        texture.push_back(static_cast<std::uint8_t>((5 * (texel - 32) / 3) % 256));
    return texture;
}

TEST(Plasma, TextureIsSmoothedInPlaceFromTheFirstRandomNumbers)
{
    Random random;
    const auto plasma = freshPlasma(random);
    // Draw this before referenceTexture reseeds the generator, or the comparison of positions
    // below loses its meaning.
    const int next = random.rand();
    const std::vector<std::uint8_t> expected = referenceTexture(random);
    // The reference drew the same 65,536 numbers as the plasma, no more and no fewer.
    EXPECT_EQ(random.rand(), next);
    ASSERT_NE(plasma->texture(), nullptr);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), plasma->texture()));

    // The smoothed values stay at or above 32, so no texel wraps and no colour carries over.
    const auto [low, high] = std::minmax_element(plasma->texture(), plasma->texture() + 65536);
    EXPECT_GE(*low, 18);
    EXPECT_LE(*high, 51);
}

class PlasmaFrames : public ::testing::Test {
protected:
    void SetUp() override { plasma = freshPlasma(random); }
    // The pixel the text defines: texture[(256 * angle + trunc(50 t)) mod 65536] as a shade.
    Pixel expectedAt(int column, int row, float t) const
    {
        // The unsigned cast and mask wrap negative offsets too: at t = -2.5 the offset is -125, so
        // angle 0 reads texel 65411.
        const std::uint32_t index = (256u * plasmaAngleByte(column, row) + static_cast<std::uint32_t>(plasmaOffset(t))) & 0xFFFFu;
        return shade(plasma->texture()[index]);
    }
    Random random;
    std::unique_ptr<PlasmaEffect> plasma;
    OwnedBitmap canvas{160, 120};
};

TEST_F(PlasmaFrames, EveryPixelReadsItsRayAtTheTimeColumn)
{
    for (float t : {0.0f, 5.12f, 5.125f, 13.37f, 121.9f, -2.5f}) {
        plasma->render(canvas.bitmap(), t);
        for (int row = 0; row < 120; ++row)
            for (int column = 0; column < 160; ++column)
                ASSERT_EQ(canvas.at(column, row), expectedAt(column, row, t)) << t << " at " << column << "," << row;
    }
}

TEST_F(PlasmaFrames, At5125EveryRayHasMovedOneTextureRowOn)
{
    OwnedBitmap later(160, 120);
    plasma->render(canvas.bitmap(), 0.0f);
    plasma->render(later.bitmap(), 5.125f);
    const std::uint8_t* texture = plasma->texture();
    for (int row = 0; row < 120; ++row)
        for (int column = 0; column < 160; ++column) {
            const int angle = plasmaAngleByte(column, row);
            ASSERT_EQ(canvas.at(column, row), shade(texture[angle * 256]));
            // The mask brings angle 255 round to texture row 0.
            ASSERT_EQ(later.at(column, row), shade(texture[((angle + 1) & 255) * 256]));
        }
}

TEST_F(PlasmaFrames, OutputIsOpaqueAndColoursDoNotCarry)
{
    plasma->render(canvas.bitmap(), 77.7f);
    for (int row = 0; row < 120; ++row)
        for (int column = 0; column < 160; ++column) {
            const Pixel p = canvas.at(column, row);
            ASSERT_EQ(pixelA(p), 255u);
            ASSERT_EQ(pixelG(p), pixelB(p));
            ASSERT_EQ(pixelR(p), 2 * pixelG(p));
        }
}

TEST_F(PlasmaFrames, TargetsOfOtherSizesGetTheOverlapOnly)
{
    // Its alpha is 0x12, and rendered pixels are opaque, so a written pixel can't pass for an
    // untouched one.
    constexpr Pixel untouched = 0x12345678u;
    plasma->render(canvas.bitmap(), 3.0f);
    for (const auto& size : {std::pair<int, int>{100, 50}, {200, 150}, {1, 1}}) {
        OwnedBitmap target(size.first, size.second);
        for (int y = 0; y < size.second; ++y)
            for (int x = 0; x < size.first; ++x)
                target.at(x, y) = untouched;
        plasma->render(target.bitmap(), 3.0f);
        for (int y = 0; y < size.second; ++y)
            for (int x = 0; x < size.first; ++x)
                ASSERT_EQ(target.at(x, y), x < 160 && y < 120 ? canvas.at(x, y) : untouched)
                    << size.first << "x" << size.second << " at " << x << "," << y;
    }
    // An empty target has no pixels to compare; the call only has to return without using the null
    // pointer.
    Bitmap nothing{0, 0, nullptr};
    plasma->render(nothing, 3.0f);
}

} // namespace
