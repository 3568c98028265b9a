/*
 * Pins the tables behind the landscape with hand-worked values, range limits and plain
 * recomputations of the same formulas. Most tests read the fixed tables of the shared instance;
 * the cloud texture and slopes, which change with time, are built into local buffers so that the
 * order of the tests does not matter. Random numbers link some of the tables: the height field
 * draws from the generator as it stands, and the cloud noise then reseeds it. The last test checks
 * that order on a freshly built set.
 */
#include "landscape_test_support.h"

#include "canvas/random.h"
#include "effects/landscape_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// The tests here read only parts that rendering does not replace. The shared cloudTexture and
// slopeTable are left out because they belong to whichever time was drawn last.
const LandscapeTables& tables()
{
    return sharedLandscape().tables();
}

struct TableEntry {
    const char* name;
    std::int32_t value;
    std::int32_t expected;
};

TEST(LandscapeTables, TrigTablesFallJustShortAtTheExtremes)
{
    const LandscapeTables& t = tables();
    // The wave values are uneven around zero, 39 against -40, and waveTable[255] is -1 rather than
    // 0. That -1 lets the first upper step land on the horizon, and the two extremes enter the
    // bounds on how far a line can be painted.
    const TableEntry cases[] = {
        {"sin[0]", t.sinTable[0], 0},         {"sin[64]", t.sinTable[64], 65534},
        {"sin[128]", t.sinTable[128], 0},     {"sin[192]", t.sinTable[192], -65534},
        {"cos[0]", t.cosTable[0], 65535},     {"cos[128]", t.cosTable[128], -65534},
        {"wave[64]", t.waveTable[64], 39},    {"wave[192]", t.waveTable[192], -40},
        {"wave[255]", t.waveTable[255], -1},  {"wave[0]", t.waveTable[0], 0},
    };
    for (const TableEntry& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;
    // The sign of each half matters: the lower surface reads 0 to 127 and the upper one 128 to
    // 255, so each moves away from the horizon.
    for (int k = 0; k < 256; ++k) {
        if (k < 128) {
            EXPECT_GE(t.waveTable[k], 0) << k;
            EXPECT_LE(t.waveTable[k], 39) << k;
        } else {
            EXPECT_GE(t.waveTable[k], -40) << k;
            EXPECT_LE(t.waveTable[k], 0) << k;
        }
    }
}

TEST(LandscapeTables, HeightColoursHoldTheHeightInEachByte)
{
    const LandscapeTables& t = tables();
    int ridgeSum = 0;
    int cellSum = 0;
    for (int p = 0; p < LANDSCAPE_TABLE_SIZE; ++p) {
        const std::uint32_t h = t.heightField[p];
        // With heights up to 67 the tripled channels reach at most 201 and still fit into a byte.
        ASSERT_LE(h, 67u) << p;
        ASSERT_EQ(t.heightColours[p], makePixel(h, 3 * h, 3 * h, 0)) << p;
    }
    // Row 16 lies on a line of the 16-cell grid and row 8 halfway between two of them, so the sums
    // show whether the grid survived the smoothing.
    for (int k = 0; k < 256; ++k) {
        ridgeSum += t.heightField[16 * 256 + k];
        cellSum += t.heightField[8 * 256 + k];
    }
    EXPECT_GT(ridgeSum, cellSum) << "the ridge rows stay brighter than the rows between them";
}

TEST(LandscapeTables, SmoothedRidgesStayBelow135EvenWithTheHighestRandomValues)
{
    // The worst case is built by hand: each cell at 63 and every sixteenth row and column at 255,
    // then four smoothing passes.
    std::vector<std::uint8_t> field(LANDSCAPE_TABLE_SIZE, 63);
    for (int g = 0; g < 256; g += 16)
        for (int k = 0; k < 256; ++k)
            field[g * 256 + k] = field[k * 256 + g] = 255;
    for (int pass = 0; pass < 4; ++pass)
        smoothLinearWrap(field.data(), LANDSCAPE_TABLE_SIZE, 256);
    const int highest = *std::max_element(field.begin(), field.end());
    EXPECT_LE(highest, 134);
    // The multiplication puts h, 3h and 3h into three bytes in one go. That works as long as 3h
    // stays below 256; the limit of 134 halves to 67 and gives 201, so no byte carries into the
    // next.
    const std::uint32_t colour = static_cast<std::uint32_t>(highest >> 1) * 0x30301u;
    EXPECT_EQ(colour, makePixel(highest >> 1, 3 * (highest >> 1), 3 * (highest >> 1), 0));
}

TEST(LandscapeTables, SmoothingWrapsThroughTheTableAsOneRun)
{
    // One marked cell per case, read in the same pass as the stated neighbour.
    struct WrapCase {
        int marked;
        int cell;
        int expected;
        const char* neighbour;
    };
    const WrapCase cases[] = {
        // Cell 255 is smoothed first and becomes 200 / 4 from cell 511 below it; cell 256
        // then reads that 50 as its left neighbour (a row-by-row wrap would read 511's 200).
        {511, 256, 12, "left neighbour of row 1, column 0 is row 0, column 255"},
        {65535, 0, 50, "left neighbour of cell 0 is the last cell"},
        {65280, 0, 50, "upper neighbour of cell 0 is row 255, column 0"},
    };
    // Every case gets a cleared table, so the one marked cell is the only source of the expected
    // value. In the last two cases cell 0 is smoothed first and still reads the full 200, giving
    // 200 / 4 = 50.
    for (const WrapCase& c : cases) {
        std::vector<std::uint8_t> cells(LANDSCAPE_TABLE_SIZE, 0);
        cells[c.marked] = 200;
        smoothLinearWrap(cells.data(), LANDSCAPE_TABLE_SIZE, 256);
        EXPECT_EQ(cells[c.cell], c.expected) << c.neighbour;
    }

    // In place: cell 1 already sees the new value of cell 0 (its left neighbour).
    std::vector<std::uint8_t> cells(LANDSCAPE_TABLE_SIZE, 0);
    cells[1] = 200;
    cells[2] = 200;
    smoothLinearWrap(cells.data(), LANDSCAPE_TABLE_SIZE, 256);
    // Each result feeds the next: 200 / 4 is 50, then (50 + 200) / 4 is 62, then 62 / 4 is 15.
    // Smoothing into a second buffer would give 50 for all three cells and change the height
    // field.
    EXPECT_EQ(cells[0], 50);
    EXPECT_EQ(cells[1], (50 + 200) / 4);
    EXPECT_EQ(cells[2], (62 + 0) / 4) << "the cell itself does not take part";
}

TEST(LandscapeTables, PaletteRampsThenTurnsGrey)
{
    const LandscapeTables& t = tables();
    for (int n = 0; n < 256; ++n) {
        // The ramp ends at entry 63 with 189, 252 and 63, and from 64 on the three values are an
        // equal 63. Heights go up to 67, so the highest cells do use the grey entries.
        const int expected[3] = {n < 64 ? 3 * n : 63, n < 64 ? 4 * n : 63, n < 64 ? n : 63};
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(t.heightPalette[n * 3 + i], expected[i]) << n << "/" << i;
    }
}

TEST(LandscapeTables, ShadeTableWorkedValues)
{
    const LandscapeTables& t = tables();
    // The palette's first value ends up in blue and its third in red: entry 30 is 90, 120, 30 and
    // appears as 0x5A781E at level 128, unchanged in strength. Level 255 roughly doubles it, and
    // values above 255 are clamped: the 189 and 252 of entry 63 become 255, while 63 becomes 124
    // (0x7C).
    EXPECT_EQ(t.shadeTable[255 * 256 + 63], 0x00FFFF7Cu);
    EXPECT_EQ(t.shadeTable[255 * 256 + 64], 0x007C7C7Cu);
    EXPECT_EQ(t.shadeTable[128 * 256 + 30], 0x005A781Eu);
    EXPECT_EQ(t.shadeTable[255 * 256 + 255], 0x007C7C7Cu);
    for (int e = 0; e < 256; ++e)
        EXPECT_EQ(t.shadeTable[e], 0u) << "level 0 is black, entry " << e;
    for (int k = 0; k < LANDSCAPE_TABLE_SIZE; ++k)
        ASSERT_EQ(pixelA(t.shadeTable[k]), 0u) << k;
}

// The picture reads shades by palette entry first (neighbouring steps mostly share an entry):
// the same colour for every level and entry.
TEST(LandscapeTables, ShadesByEntryAreTheShadeTableTransposed)
{
    const LandscapeTables& t = tables();
    ASSERT_EQ(t.shadeByEntry.size(), t.shadeTable.size());
    for (int level = 0; level < 256; ++level)
        for (int entry = 0; entry < 256; ++entry)
            ASSERT_EQ(t.shadeByEntry[entry * 256 + level], t.shadeTable[level * 256 + entry])
                << "level " << level << " entry " << entry;
}

// A screen pixel of background alone: the mean of two rows by four columns of height colours,
// wrapping at the table's edges, for every start.
TEST(LandscapeTables, BackgroundBlocksAreMeansOfTheHeightColours)
{
    const LandscapeTables& t = tables();
    ASSERT_EQ(t.backgroundBlocks.size(), 65536u);
    for (int r = 0; r < 256; ++r) {
        for (int c = 0; c < 256; ++c) {
            int sums[3] = {0, 0, 0};
            for (int row = r; row <= r + 1; ++row)
                for (int column = c; column <= c + 3; ++column) {
                    const Pixel colour = t.heightColours[(row % 256) * 256 + column % 256];
                    sums[0] += static_cast<int>(pixelR(colour));
                    sums[1] += static_cast<int>(pixelG(colour));
                    sums[2] += static_cast<int>(pixelB(colour));
                }
            const Pixel expected = makePixel(sums[0] / 8, sums[1] / 8, sums[2] / 8, 255);
            // The index sorts the blocks by the remainders of their start, 4 * 2 * 64 * 128
            // entries in all. Two rows further on is the next entry and four columns further on is
            // 128 entries away, so neighbouring pixels of a screen row read neighbouring entries.
            // Row 3, column 5 is at 16384 + 8192 + 128 + 1 = 24705.
            ASSERT_EQ(t.backgroundBlocks[(c % 4) * 16384 + (r % 2) * 8192 + (c / 4) * 128 + r / 2], expected)
                << "row " << r << " column " << c;
        }
    }
}

TEST(LandscapeTables, LightMapIsAnEllipseAroundTheCentre)
{
    const LandscapeTables& t = tables();
    struct Spot {
        int row;
        int column;
        int expected;
    };
    // The light reaches much further along rows than along columns: 127 rows from the centre still
    // give 1, while 44 columns away gives 6 and the next column 0.
    const Spot spots[] = {{128, 128, 255}, {128, 129, 249}, {129, 128, 253}, {1, 128, 1},
                          {0, 128, 0},     {128, 172, 6},   {128, 173, 0},   {0, 0, 0}};
    for (const Spot& s : spots)
        EXPECT_EQ(t.lightMap[s.row * 256 + s.column], s.expected) << s.row << "," << s.column;
}

TEST(LandscapeTables, InterferenceTableWorkedValues)
{
    const std::uint8_t* table = tables().interference.data();
    // Rows are 512 entries long here, not 256 as in the other tables, so that a 256 by 256 window
    // can move about inside.
    EXPECT_EQ(table[0], 128);
    EXPECT_EQ(table[32 * 512 + 0], 254);
    EXPECT_EQ(table[16 * 512 + 16], 191);
    const auto range = std::minmax_element(table, table + LANDSCAPE_CLOUD_TABLE_SIZE);
    EXPECT_GE(*range.first, 1);
    EXPECT_LE(*range.second, 255);
}

TEST(LandscapeTables, CloudNoiseIsTheSameInEveryRun)
{
    Random random;
    const std::uint8_t* built = tables().cloudNoise.data();
    std::vector<std::uint8_t> again(LANDSCAPE_CLOUD_TABLE_SIZE);
    // This puts the generator into an unrelated state first, so equal noise can only come from the
    // reseeding inside buildCloudNoise.
    random.srand(12345);
    random.rand();
    buildCloudNoise(again.data(), random);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), built)) << "the noise is seeded with 0, whatever came before";

    // The generator goes on from seed 0 after 262,144 draws.
    const int next = random.rand();
    random.srand(0);
    for (int k = 0; k < LANDSCAPE_CLOUD_TABLE_SIZE; ++k)
        random.rand();
    EXPECT_EQ(next, random.rand());

    // The contrast stretch 2v - 64 leaves even values (and 255 where it clamps).
    for (int p = 0; p < LANDSCAPE_CLOUD_TABLE_SIZE; ++p)
        ASSERT_TRUE(built[p] == 255 || built[p] % 2 == 0) << p;
}

TEST(LandscapeTables, CloudWindowsStartWhereExpected)
{
    // At 0 ms both sines are 0 and both cosines 1: row 128 with column 192 + 127 = 319 gives
    // 65855, and column 128 + 127 = 255 gives 65791. At 1000 ms, a is 177 * 512 + 313.
    EXPECT_EQ(cloudWindows(0).a, 65855);
    EXPECT_EQ(cloudWindows(0).b, 65791);
    EXPECT_EQ(cloudWindows(1000).a, 90937);
    EXPECT_EQ(cloudWindows(1000).b, 18671);
}

TEST(LandscapeTables, CloudWindowsStayInsideTheTablesForAnyTime)
{
    std::vector<std::int32_t> times = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX};
    // The counter is 64 bits wide because the step past INT_MAX that ends the loop would overflow
    // a 32-bit one.
    for (std::int64_t ms = INT_MIN; ms <= INT_MAX; ms += 9973 * 1231)
        times.push_back(static_cast<std::int32_t>(ms));
    for (std::int32_t ms = -40000; ms <= 40000; ms += 7)
        times.push_back(ms);
    const int lastWindowTexel = 255 * 512 + 255;
    for (std::int32_t ms : times) {
        const CloudWindows w = cloudWindows(ms);
        ASSERT_GE(w.a, 1 * 512 + 65) << ms;
        ASSERT_LE(w.a, 255 * 512 + 319) << ms;
        ASSERT_GE(w.b, 1 * 512 + 1) << ms;
        ASSERT_LE(w.b, 255 * 512 + 255) << ms;
        // The largest start, 255 * 512 + 319, plus the last texel's offset is 261,694, below the
        // table's 262,144 entries. Columns may pass 511 (319 + 255 = 574) and run on into the next
        // table row, which the formula allows.
        ASSERT_LT(w.a + lastWindowTexel, LANDSCAPE_CLOUD_TABLE_SIZE) << ms;
    }
}

// The texture and its slopes, computed the plain way.
std::vector<std::uint8_t> plainCloudTexture(std::int32_t ms)
{
    const double m = ms;
    const int rowA = static_cast<int>(std::sin(m * 0.0004f) * 127 + 128);
    const int colA = static_cast<int>(std::cos(m * 0.0003f) * 127 + 192);
    const int rowB = static_cast<int>(std::sin(m * -0.0008f) * 127 + 128);
    const int colB = static_cast<int>(std::cos(m * -0.0005f) * 127 + 128);
    const int a = rowA * 512 + colA;
    const int b = rowB * 512 + colB;
    std::vector<std::uint8_t> texture(LANDSCAPE_TABLE_SIZE);
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c)
            texture[r * 256 + c] = static_cast<std::uint8_t>(
                tables().interference[b + r * 512 + c] * tables().cloudNoise[a + r * 512 + c] / 256);
    return texture;
}

TEST(LandscapeTables, CloudTextureMultipliesTheTwoWindows)
{
    for (std::int32_t ms : {0, 1000, 5123, -2500, INT_MIN, INT_MAX}) {
        std::vector<std::uint8_t> texture(LANDSCAPE_TABLE_SIZE);
        animateCloudTexture(tables(), texture.data(), ms);
        EXPECT_EQ(texture, plainCloudTexture(ms)) << ms;
        EXPECT_LE(*std::max_element(texture.begin(), texture.end()), 254) << ms;
    }
}

TEST(LandscapeTables, SlopeTableWrapsEachRowAndColumnOntoItself)
{
    std::vector<std::uint8_t> texture(LANDSCAPE_TABLE_SIZE, 77);
    std::vector<std::uint16_t> slopes(LANDSCAPE_TABLE_SIZE);
    buildSlopeTable(texture.data(), slopes.data());
    EXPECT_TRUE(std::all_of(slopes.begin(), slopes.end(), [](std::uint16_t s) { return s == 7296; }))
        << "a flat texture gives 7296 everywhere";

    texture[255 * 256 + 0] = 200; // above (0, 0)
    texture[1 * 256 + 0] = 10;    // below
    texture[0 * 256 + 255] = 90;  // left
    texture[0 * 256 + 1] = 30;    // right
    buildSlopeTable(texture.data(), slopes.data());
    // Row 255 counts as above and column 255 of the same row as left, unlike smoothLinearWrap,
    // where the cell left of 0 is the last of the table. The sum is 2 * (48640 + 60) + 7296 =
    // 104,696, stored as 39,160.
    EXPECT_EQ(slopes[0], (2 * (256 * (200 - 10) + (90 - 30)) + 7296) & 0xFFFF);
    texture[255 * 256 + 0] = 10;
    texture[1 * 256 + 0] = 200;
    buildSlopeTable(texture.data(), slopes.data());
    // The sum is now -89,864, and masking to 16 bits gives 41,208, the same as adding 65,536
    // twice.
    EXPECT_EQ(slopes[0], (2 * (256 * (10 - 200) + (90 - 30)) + 7296) & 0xFFFF) << "negative slopes mod 65,536";
}

TEST(LandscapeTables, SlopeTableMatchesItsFormulaEverywhere)
{
    const std::vector<std::uint8_t> texture = plainCloudTexture(2345);
    std::vector<std::uint16_t> slopes(LANDSCAPE_TABLE_SIZE);
    buildSlopeTable(texture.data(), slopes.data());
    auto at = [&](int i, int j) { return static_cast<int>(texture[((i + 256) % 256) * 256 + (j + 256) % 256]); };
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j)
            ASSERT_EQ(slopes[i * 256 + j],
                      (2 * (256 * (at(i - 1, j) - at(i + 1, j)) + (at(i, j - 1) - at(i, j + 1))) + 7296) & 0xFFFF)
                << i << "," << j;
}

TEST(LandscapeTables, ConstructionDrawsTheHeightFieldThenReseedsAndLeavesSlopesEmpty)
{
    Random random;
    // The constructor advances the caller's generator, so the number drawn next shows how much it
    // used and where it reseeded.
    const LandscapeTables fresh(random);
    const int next = random.rand();
    Random replay;
    for (int k = 0; k < LANDSCAPE_TABLE_SIZE; ++k)
        replay.rand();
    std::vector<std::uint8_t> noise(LANDSCAPE_CLOUD_TABLE_SIZE);
    buildCloudNoise(noise.data(), replay);
    EXPECT_EQ(next, replay.rand()) << "the height field draws 65,536 numbers, then the cloud noise reseeds with 0";
    EXPECT_EQ(fresh.cloudNoise, noise);

    EXPECT_EQ(fresh.heightField, tables().heightField) << "the same generator state gives the same field";
    EXPECT_EQ(fresh.cloudTexture, plainCloudTexture(0));
    // A new set has clouds for 0 ms but no slopes. They have to be built for the current texture
    // before surfaces are drawn from these tables.
    EXPECT_TRUE(std::all_of(fresh.slopeTable.begin(), fresh.slopeTable.end(), [](std::uint16_t s) { return s == 0; }));
}

} // namespace
