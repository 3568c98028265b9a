/*
 * Checks the metaballs renderer, which works from tables, against a reference that evaluates the
 * formula one pixel at a time. Reference::frame takes eight points per channel from
 * metaballsPoints, displaces the pixel by rowTerm and columnTerm, and feeds each squared distance
 * to step. The fixture gives both sides the same effect, so the reference reads the very
 * square-root table the renderer has. Other cases pin worked values, compare capped sums with the
 * exact walk, and cover partial areas and empty targets.
 */
#include "effects/metaballs.h"

#include "canvas/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// The formula written out plainly, pixel by pixel, as an independent reference for the
// renderer's tabled form. Squared distances past the table use float(sqrt(d2)).
struct Reference {
    explicit Reference(const MetaballsEffect& effect) : effect(effect) {}

    // Horizontal displacement of a channel, dependent on the row and time only. At y = 0, t = 0
    // the three channels give 0, 18 and 0.
    static int rowTerm(int channel, int y, float t)
    {
        // The constants are rounded to float first and then widened, so the products run in double
        // on the float values; plain double constants could truncate to a different integer.
        const double ty = t;
        switch (channel) {
        case 0: return truncToInt(10.0 * std::sin(static_cast<double>(0.0401f) * y + static_cast<double>(2.25235f) * ty));
        case 1: return truncToInt(18.0 * std::cos(static_cast<double>(0.0856f) * y + static_cast<double>(1.231423f) * ty));
        default: return truncToInt(20.0 * std::sin(static_cast<double>(0.0634f) * y + static_cast<double>(3.351234f) * ty));
        }
    }
    // Vertical displacement, dependent on the column and time only. At x = 0, t = 0 the three
    // channels give 14, 0 and 10.
    static int columnTerm(int channel, int x, float t)
    {
        const double tx = t;
        switch (channel) {
        case 0: return truncToInt(14.0 * std::cos(static_cast<double>(0.08301f) * x + static_cast<double>(3.125235f) * tx));
        case 1: return truncToInt(20.0 * std::sin(static_cast<double>(0.03356f) * x + static_cast<double>(2.71423f) * tx));
        default: return truncToInt(10.0 * std::cos(static_cast<double>(0.04354f) * x + static_cast<double>(1.561234f) * tx));
        }
    }
    // One point at squared distance d2 added to the accumulator.
    int step(int accumulator, std::int64_t d2) const
    {
        // A zero distance would divide by zero below, so a direct hit adds a full 255 instead.
        if (d2 == 0)
            return accumulator + 255;
        // The table ends at SQRT_TABLE_SIZE - 1; the narrowing to float past it keeps both
        // branches at the same precision.
        const float root = d2 < MetaballsEffect::SQRT_TABLE_SIZE ? effect.squareRoot(static_cast<int>(d2))
                                                                 : static_cast<float>(std::sqrt(static_cast<double>(d2)));
        // The sum is truncated after every point, not once at the end, and is not capped here:
        // distance 1 alone already gives 1114.
        return truncToInt(accumulator + 4.0 / (static_cast<double>(root) * static_cast<double>(0.915f)) * 255.0);
    }
    OwnedBitmap frame(int width, int height, float t) const
    {
        OwnedBitmap out(width, height);
        MetaballsPoint points[3][8];
        for (int channel = 0; channel < 3; ++channel)
            metaballsPoints(channel, width, height, t, points[channel]);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint32_t level[3];
                for (int channel = 0; channel < 3; ++channel) {
                    const int shiftX = rowTerm(channel, y, t);
                    const int shiftY = columnTerm(channel, x, t);
                    int accumulator = 0;
                    for (const MetaballsPoint& p : points[channel]) {
                        // The 64-bit type makes the squares and their sum 64-bit as well.
                        const std::int64_t dx = x - p.x + shiftX;
                        const std::int64_t dy = y - p.y + shiftY;
                        accumulator = step(accumulator, dx * dx + dy * dy);
                    }
                    // Clamping waits until all eight points are in, since the sum can run far past
                    // a byte.
                    level[channel] = static_cast<std::uint32_t>(std::min(std::max(accumulator, 0), 255));
                }
                out.at(x, y) = makePixel(level[0], level[1], level[2], 255);
            }
        return out;
    }
    // Not owned; the effect must outlive the reference.
    const MetaballsEffect& effect;
};

class Metaballs : public ::testing::Test {
protected:
    std::unique_ptr<MetaballsEffect> effect = std::make_unique<MetaballsEffect>();
    // Must stay declared after effect: members are initialised in order, and this one dereferences
    // the pointer.
    Reference reference{*effect};
};

TEST_F(Metaballs, PointsAtTimeZeroAreSharedByTheChannels)
{
    // The time is zero for all channels, so whatever sets their points apart must vanish there.
    const MetaballsPoint expected[8] = {{69, 36}, {59, 32}, {110, 32}, {67, 83}, {41, 78}, {114, 47}, {53, 48}, {42, 41}};
    for (int channel = 0; channel < 3; ++channel) {
        MetaballsPoint points[8];
        metaballsPoints(channel, 160, 120, 0.0f, points);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(points[k].x, expected[k].x) << channel << " " << k;
            EXPECT_EQ(points[k].y, expected[k].y) << channel << " " << k;
        }
    }
}

TEST_F(Metaballs, PointsStayInTheMiddleHalf)
{
    // About 4,380 moments, with three channels of eight points at each.
    for (float t = 0.0f; t < 60.0f; t += 0.0137f)
        for (int channel = 0; channel < 3; ++channel) {
            MetaballsPoint points[8];
            metaballsPoints(channel, 160, 120, t, points);
            for (const MetaballsPoint& p : points) {
                // The bounds are a quarter and three quarters of each side, both inclusive: 40 to
                // 120 of 160, and 30 to 90 of 120.
                ASSERT_TRUE(p.x >= 40 && p.x <= 120 && p.y >= 30 && p.y <= 90) << t << " " << p.x << "," << p.y;
            }
        }
}

TEST_F(Metaballs, PixelsOfTheWorkedFrame)
{
    OwnedBitmap canvas(160, 120);
    effect->render(canvas.bitmap(), 0.0f);
    // Channel 0 by hand: the displacement is (0, 14), so point (69, 36) lies at (-69, -22), d2 =
    // 5245, and adds 1114.75 / 72.42, truncated to 15. The eight points add 15 + 18 + 10 + 11 + 14
    // + 9 + 17 + 22 = 116.
    EXPECT_EQ(canvas.at(0, 0), makePixel(116, 124, 113, 255));
    EXPECT_EQ(canvas.at(80, 60), makePixel(222, 228, 255, 255));
    EXPECT_EQ(canvas.at(159, 119), makePixel(73, 92, 62, 255));
}

TEST_F(Metaballs, OnePointAloneAtTheWorkedDistances)
{
    EXPECT_EQ(reference.step(0, 1), 1114);
    // 19 is the largest squared distance at which one point alone saturates: 1114.75 / 4.359 =
    // 255.7, while 20 gives 249.3.
    EXPECT_EQ(reference.step(0, 19), 255);
    EXPECT_EQ(reference.step(0, 20), 249);
    EXPECT_EQ(reference.step(0, 1600), 27);
    EXPECT_EQ(effect->cappedAmount(0), 255);
    // The same distance gives 1114 in the uncapped step above.
    EXPECT_EQ(effect->cappedAmount(1), 255);
    EXPECT_EQ(effect->cappedAmount(20), 249);
    EXPECT_EQ(effect->cappedAmount(1600), 27);
    for (int root : {0, 1, 2, 100, 199})
        EXPECT_EQ(effect->squareRoot(root * root), static_cast<float>(root));
    // The last index of the table.
    EXPECT_EQ(effect->squareRoot(39999), static_cast<float>(std::sqrt(39999.0)));
}

// The renderer adds capped whole amounts and clamps once. That equals the exact
// accumulator walk if, for every accumulator value below 255 and every table index, the
// truncated sum equals the accumulator plus the truncated amount (up to the cap): above 254
// both forms are saturated, since an exact step never lowers the accumulator. Checked for all
// 255 x 40,000 pairs.
TEST_F(Metaballs, CappedAmountsEqualTheExactStepForEveryReachableAccumulator)
{
    for (int d2 = 0; d2 < MetaballsEffect::SQRT_TABLE_SIZE; ++d2) {
        // The step's amount, computed once per distance: 255 at d2 = 0, else 4 / (root * 0.915) * 255.
        const double amount = d2 == 0 ? 255.0
                                      : 4.0 / (static_cast<double>(effect->squareRoot(d2)) * static_cast<double>(0.915f)) * 255.0;
        for (int accumulator = 0; accumulator < 255; ++accumulator) {
            // For d2 = 20 the amount is 249.27: from accumulator 5 both forms reach 254, and from
            // 10 both reach 259 and clamp to 255.
            const int step = truncToInt(accumulator + amount);
            const int exact = std::min(step, 255);
            const int tabled = std::min(accumulator + effect->cappedAmount(d2), 255);
            // The second condition checks the claim that a step never lowers the accumulator, on
            // which leaving out values above 254 rests.
            if (exact != tabled || step < accumulator)
                FAIL() << "d2 " << d2 << " accumulator " << accumulator << ": " << exact << " vs " << tabled;
        }
        // Ties the amount computed here to the reference's own step, so the two copies of the
        // formula cannot drift apart.
        ASSERT_EQ(truncToInt(amount), reference.step(0, d2)) << d2;
    }
}

TEST_F(Metaballs, FramesMatchTheFormulaPixelForPixel)
{
    struct Case {
        int width, height;
        float t;
    };
    // The negative time and the 1x1 and 7x5 targets cover displacements and sizes the usual frame
    // does not.
    const Case cases[] = {
        {160, 120, 0.0f},  {160, 120, 48.0f}, {160, 120, 50.731f}, {160, 120, 55.99f}, {160, 120, 7.25f},
        {160, 120, -3.0f}, {80, 60, 12.5f},   {1, 1, 3.0f},        {7, 5, 49.0f},      {256, 30, 51.0f},
        // Larger than the demo's canvas: distances run past the square-root table.
        {320, 200, 52.5f}, {257, 10, 2.0f},
    };
    for (const Case& c : cases) {
        OwnedBitmap canvas(c.width, c.height);
        effect->render(canvas.bitmap(), c.t);
        const OwnedBitmap expected = reference.frame(c.width, c.height, c.t);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(canvas.at(x, y), expected.at(x, y))
                    << c.width << "x" << c.height << " t " << c.t << " at " << x << "," << y;
    }
}

TEST_F(Metaballs, APixelOnADisplacedPointIsSaturatedInThatChannel)
{
    const float t = 50.0f;
    OwnedBitmap canvas(160, 120);
    effect->render(canvas.bitmap(), t);
    int found = 0;
    for (int channel = 0; channel < 3; ++channel) {
        MetaballsPoint points[8];
        metaballsPoints(channel, 160, 120, t, points);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                for (const MetaballsPoint& p : points)
                    if (x - p.x + Reference::rowTerm(channel, y, t) == 0 && y - p.y + Reference::columnTerm(channel, x, t) == 0) {
                        ++found;
                        // Channel 0 sits in the lowest byte, the next ones 8 and 16 bits up.
                        EXPECT_EQ((canvas.at(x, y) >> (8 * channel)) & 255u, 255u) << channel << " " << x << "," << y;
                    }
    }
    // Without a single hit the loops above would pass having checked nothing.
    EXPECT_GT(found, 0);
}

TEST_F(Metaballs, EmptyTargetsAreLeftAlone)
{
    Pixel sentinel[4] = {1, 2, 3, 4};
    // One or both sides are zero or negative, so a correct render has no pixel to write into the
    // four sentinels.
    for (const auto& size : {std::pair<int, int>{0, 120}, {160, 0}, {0, 0}, {-5, 3}}) {
        Bitmap target{size.first, size.second, sentinel};
        effect->render(target, 1.0f);
    }
    EXPECT_EQ(sentinel[0], 1u);
    EXPECT_EQ(sentinel[3], 4u);
    Bitmap null{160, 120, nullptr};
    // There is nothing to compare; the case passes if the call returns.
    effect->render(null, 1.0f);
}

} // namespace

// Drawing only an area gives the whole frame's pixels there and leaves every other pixel as it
// was, in the tabled form (16-column blocks from the area's left edge, ending anywhere) and in
// the exact one (targets whose distances pass the table).
TEST_F(Metaballs, AreaMatchesTheWholeFrameAndLeavesTheRest)
{
    struct Case {
        int width, height;
        float t;
        SourceArea area;
    };
    // The areas include single pixels, ones reaching past every edge, an empty one (left equals
    // right) and an inverted one. From column 200 to 256 there are 56 columns: three full blocks
    // and a half one.
    const Case cases[] = {
        {160, 120, 50.731f, {1, 30, 81, 90}},    {160, 120, 48.0f, {49, 0, 129, 61}},
        {160, 120, 55.99f, {80, 59, 160, 120}},  {160, 120, 7.25f, {0, 0, 160, 120}},
        {160, 120, 3.0f, {17, 5, 18, 6}},        {160, 120, 3.0f, {-20, -9, 400, 300}},
        {160, 120, 3.0f, {100, 50, 100, 80}},    {160, 120, 3.0f, {120, 70, 90, 60}},
        {256, 30, 51.0f, {200, 3, 256, 29}},     {320, 200, 52.5f, {10, 20, 300, 150}},
    };
    // None of its bytes is 255, while rendered pixels have alpha 255, so a drawn pixel cannot pass
    // for an untouched one.
    const Pixel untouched = 0x12345678;
    for (const Case& c : cases) {
        OwnedBitmap whole(c.width, c.height);
        effect->render(whole.bitmap(), c.t);
        OwnedBitmap part(c.width, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                part.at(x, y) = untouched;
        effect->renderArea(part.bitmap(), c.t, c.area);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // Right and bottom are exclusive. For an inverted area this is false everywhere,
                // so the whole target must stay untouched.
                const bool inside = x >= c.area.left && x < c.area.right && y >= c.area.top && y < c.area.bottom;
                ASSERT_EQ(part.at(x, y), inside ? whole.at(x, y) : untouched)
                    << c.width << "x" << c.height << " t " << c.t << " at " << x << "," << y;
            }
    }
}
