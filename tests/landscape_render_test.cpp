/*
 * Checks the landscape picture against a second, slower drawing made from the same fixed tables,
 * and pins the arithmetic behind it: phases, horizon, glow band and title position. plainFrame
 * works out its own cloud texture and slopes, while renderFrame draws with the one shared instance
 * and leaves that instance's tables holding the clouds of the time drawn. Tests that call the line
 * functions directly therefore render first, so that texture and slopes belong to their time. The
 * last tests compare the faster routes, lines walked in groups and background copied in blocks,
 * entry by entry with the one-line functions.
 */
#include "landscape_test_support.h"

#include "canvas/numeric.h"
#include "effects/landscape.h"
#include "text/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <limits>
#include <functional>
#include <vector>

namespace {

constexpr int FRAME_PIXELS = 160 * 120;

// The frame drawn the plain way: a full 320x480 column buffer, background first, both
// surfaces step by step, then the 2x4 reduction and the glow. No title.
std::vector<Pixel> plainFrame(const LandscapeTables& tables, float t)
{
    const int ms = truncToInt(t * 1000.0);
    // The float factors are widened to double before the product is cut, so their rounding decides
    // the whole number. At 1000 ms, -0.015f lies slightly nearer zero than -0.015 and gives
    // -14.99..., cut to -14, and -14 & 255 is 242. In the same way 0.08f gives 79.99..., cut to
    // 79. Double literals would shift such phases by one.
    const int phaseA = truncToInt(ms * static_cast<double>(-0.015f)) & 255;
    const int phaseB = truncToInt(ms * static_cast<double>(0.045f)) & 255;
    const int phaseC = truncToInt(ms * static_cast<double>(0.08f)) & 255;
    const int phaseD = truncToInt(ms * static_cast<double>(-0.02f)) & 255;
    // The cosine keeps the shift between 0 and 60. At 1000 ms, (cos 0.5 + 1) * 30 is 56.3, cut to
    // 56.
    const int shift = static_cast<int>((std::cos(ms * static_cast<double>(0.0005f)) + 1) * 30);

    // Cloud texture and slopes for this time.
    const double m = ms;
    // Each start is row * 512 + column in a table 512 wide. At 0 ms, a is 128 * 512 + 319 and b is
    // 128 * 512 + 255. The two windows move at different speeds, so their product keeps changing
    // shape.
    const int a = static_cast<int>(std::sin(m * 0.0004f) * 127 + 128) * 512 + static_cast<int>(std::cos(m * 0.0003f) * 127 + 192);
    const int b = static_cast<int>(std::sin(m * -0.0008f) * 127 + 128) * 512 + static_cast<int>(std::cos(m * -0.0005f) * 127 + 128);
    std::vector<int> T(65536);
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c)
            T[r * 256 + c] = tables.interference[b + r * 512 + c] * tables.cloudNoise[a + r * 512 + c] / 256;
    // Adding 256 before the remainder turns index -1 into 255, so a row or column wraps onto
    // itself rather than into its neighbour.
    auto texel = [&](int i, int j) { return T[((i + 256) % 256) * 256 + (j + 256) % 256]; };
    std::vector<int> slope(65536);
    // Row differences weigh 256 and column differences 1, so a slope acts as an offset into the
    // 256-wide light map. Flat texture gives 7296, which is 28 * 256 + 128: line i at step l then
    // reads light row i + 28, column 128 + l.
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j)
            slope[i * 256 + j] = 2 * (256 * (texel(i - 1, j) - texel(i + 1, j)) + (texel(i, j - 1) - texel(i, j + 1))) + 7296;

    const auto& sinT = tables.sinTable;
    const auto& cosT = tables.cosTable;
    // C++ remainders keep the sign of the dividend, so the second addition is what makes the index
    // non-negative: wrap(-1) is 255.
    auto wrap = [](std::int64_t k) { return static_cast<int>(((k % 256) + 256) % 256); };
    // The argument is 64 bits wide because the background row offset outgrows int: INT_MAX >> 6 is
    // 33,554,431, and 256 times that is about 8.6 billion.
    auto wrap16 = [](std::int64_t k) { return static_cast<int>(((k % 65536) + 65536) % 65536); };

    std::vector<Pixel> buffer(320 * 480);
    // The background moves on by one table row every 64 ms. Only the column is reduced by itself,
    // so shift + x wraps inside its row, while the row wraps with the whole index.
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 480; ++x)
            buffer[y * 480 + x] = tables.heightColours[wrap16(static_cast<std::int64_t>(ms >> 6) * 256 + y * 256 + (shift + x) % 256)];

    for (int i = 0; i < 320; ++i) {
        Pixel* line = &buffer[i * 480];
        const int H = ((cosT[wrap(i - phaseB)] - sinT[wrap((i >> 1) - phaseA)]) >> 12) + 240;
        const int d = wrap(((cosT[wrap(phaseB - (i >> 2))] - sinT[wrap(i - phaseD)] + sinT[wrap((i >> 1) + phaseA)]) >> 11) + 128);
        // Starting one short of the horizon lets step 0 paint exactly entry H, because
        // waveTable[0] and sinT[0] are both 0.
        int top = H - 1;
        for (int l = 0; l < 128; ++l) {
            const int r = wrap((cosT[wrap((l >> 1) - phaseC)] + sinT[wrap(phaseA + l)]) >> 12);
            const int p = wrap16(256 * r + wrap(l + d) + 256 * i);
            const int h = H + tables.waveTable[l] + ((T[p] * sinT[l]) >> 18);
            // A step paints just the part that rises past everything painted before it. Nearer
            // steps therefore hide later ones, and this loop writes no entry twice, so the steps
            // have to run in ascending order.
            if (h > top) {
                const Pixel colour = tables.shadeTable[256 * tables.lightMap[wrap16(slope[p] + 256 * i + l)] + tables.heightField[p]];
                for (int k = top + 1; k <= h; ++k)
                    line[k] = colour;
                top = h;
            }
        }
        // Starting one past the horizon makes this surface paint entry H again. waveTable[255] is
        // -1 and the texture term is never positive here, so step 0 gives h <= H. The upper
        // surface must come second, or entry H would keep the lower one's colour.
        int bottom = H + 1;
        for (int e = 0; e < 128; ++e) {
            // The upper surface reads the second half of the wave and sine tables backwards, 255
            // down to 128, where both are zero or negative, so it grows towards smaller entries.
            const int mm = 255 - e;
            const int r = wrap((cosT[wrap(-(phaseC + (e >> 1)))] + sinT[wrap(phaseA - e)]) >> 12);
            const int p = wrap16(256 * r + wrap(d - e) + 256 * i);
            const int h = H + 1 + tables.waveTable[mm] + ((T[p] * sinT[mm]) >> 18);
            if (h < bottom) {
                const Pixel colour = tables.shadeTable[256 * tables.lightMap[wrap16(slope[p] + 256 * i - e)] + tables.heightField[p]];
                for (int k = h; k < bottom; ++k)
                    line[k] = colour;
                bottom = h;
            }
        }
    }

    std::vector<Pixel> frame(FRAME_PIXELS);
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
            std::uint32_t sum[3] = {0, 0, 0};
            for (int line = 2 * x; line <= 2 * x + 1; ++line)
                for (int pos = 4 * y; pos <= 4 * y + 3; ++pos)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += (buffer[line * 480 + pos] >> (8 * c)) & 255;
            frame[y * 160 + x] = makePixel(sum[0] / 8, sum[1] / 8, sum[2] / 8, 255);
        }
    }

    auto smooth = [](float x, float e0, float e1) {
        if (x < e0)
            return 0.0f;
        if (x >= e1)
            return 1.0f;
        const float u = (x - e0) / (e1 - e0);
        return u * u * (3 - 2 * u);
    };
    // The band repeats every 832 ms. At q = 415 it begins at x = 159, where its strength is still
    // 0, so it has left the 160 columns before q jumps back to 0.
    const int q = (ms / 2) % 416;
    // Each channel swings between 63 and 255 at its own speed, so the glow changes hue but no
    // channel of it goes fully dark.
    const int c1 = static_cast<int>(std::sin(ms * static_cast<double>(0.0026f)) * 96 + 159);
    const int c2 = static_cast<int>(std::sin(ms * static_cast<double>(0.0042f)) * 96 + 159);
    const int c3 = static_cast<int>(std::sin(ms * static_cast<double>(0.0067f)) * 96 + 159);
    for (int x = 0; x < 160; ++x) {
        // One rising step minus a later one gives a hump that peaks at q - 128 and is zero outside
        // q - 256 to q. It depends on x alone, so a whole screen column gets the same addition.
        const float v = smooth(x, q - 256, q - 128) - smooth(x, q - 128, q);
        if (v <= 0)
            continue;
        const int A = static_cast<int>(v * 255);
        for (int y = 0; y < 120; ++y) {
            Pixel& p = frame[y * 160 + x];
            p = makePixel(std::min<int>(pixelR(p) + ((A * c1) >> 8), 255), std::min<int>(pixelG(p) + ((A * c2) >> 8), 255),
                          std::min<int>(pixelB(p) + ((A * c3) >> 8), 255), 255);
        }
    }
    return frame;
}

// The shared instance's frame at t, with the title in font (null: none).
std::vector<Pixel> renderFrame(float t, const BitmapFont* font = nullptr)
{
    // The pixels are copied out because the canvas ends with this call. Rendering also has a
    // lasting effect on which several tests rely: the shared cloudTexture and slopeTable now
    // belong to t.
    OwnedBitmap canvas(160, 120);
    sharedLandscape().render(canvas.bitmap(), t, font);
    return std::vector<Pixel>(canvas.bitmap().pixels, canvas.bitmap().pixels + FRAME_PIXELS);
}

TEST(LandscapeRender, FrameValues)
{
    struct FrameCase {
        float t;
        int ms;
        int phases[4];
        int shift;
    };
    // The phases are pinned after the cut and the wrap. At 3 s, phaseA is -44 & 255 = 212 and
    // phaseD is -59 & 255 = 197; factors without float rounding would give 211 and 196.
    const FrameCase cases[] = {
        {0.0f, 0, {0, 0, 0, 0}, 60},
        {1.0f, 1000, {242, 45, 79, 237}, 56},
        {0.1f, 100, {255, 4, 7, 255}, 59},
        {3.0f, 3000, {212, 135, 239, 197}, 32},
    };
    for (const FrameCase& c : cases) {
        const LandscapeFrame frame = landscapeFrame(c.t);
        EXPECT_EQ(frame.frameMs, c.ms) << c.t;
        EXPECT_EQ(frame.phaseA, c.phases[0]) << c.t;
        EXPECT_EQ(frame.phaseB, c.phases[1]) << c.t;
        EXPECT_EQ(frame.phaseC, c.phases[2]) << c.t;
        EXPECT_EQ(frame.phaseD, c.phases[3]) << c.t;
        EXPECT_EQ(frame.backgroundShift, c.shift) << c.t;
    }
    EXPECT_EQ(landscapeFrame(0.512f).frameMs, 512);
    // Times that no int can hold must still give a defined frame: NaN counts as 0 ms and huge
    // values stop at the int limits, where a plain cast would be undefined.
    EXPECT_EQ(landscapeFrame(std::numeric_limits<float>::quiet_NaN()).frameMs, 0);
    EXPECT_EQ(landscapeFrame(1e30f).frameMs, INT_MAX);
    EXPECT_EQ(landscapeFrame(-1e30f).frameMs, INT_MIN);
}

TEST(LandscapeRender, FirstLineAtTimeZero)
{
    const LandscapeTables& tables = sharedLandscape().tables();
    const LandscapeFrame frame = landscapeFrame(0.0f);
    const LandscapeLine line0 = landscapeLine(tables, frame, 0);
    EXPECT_EQ(line0.horizon, 255);
    EXPECT_EQ(line0.textureShift, 159);

    // The first lower step paints exactly the horizon; every later one lies below it.
    renderFrame(0.0f); // the cloud texture and slopes for t = 0
    const LandscapeSteps steps = landscapeSteps(tables, frame);
    // This marker has a non-zero top byte, the alpha, while shade colours have alpha 0. An alpha
    // of 0 thus proves that an entry was painted, whatever its colour.
    const Pixel unpainted = 0xDEADBEEF;
    std::vector<Pixel> line(LANDSCAPE_LINE_LENGTH, unpainted);
    const int last = drawLowerSurface(tables, steps, line0, 0, line.data());
    const unsigned p = static_cast<unsigned>((steps.lower[0].rowOffset >> 8)) * 256 + 159;
    const Pixel firstStep = tables.shadeTable[256 * tables.lightMap[tables.slopeTable[p] & 0xFFFF] + tables.heightField[p]];
    EXPECT_EQ(line[254], unpainted);
    EXPECT_EQ(line[255], firstStep);
    EXPECT_GT(last, 255);
    for (int k = 256; k <= last; ++k)
        EXPECT_EQ(pixelA(line[k]), 0u) << "painted with a table colour at " << k;

    // The first upper step paints the horizon again, with its own colour.
    const int first = drawUpperSurface(tables, steps, line0, 0, line.data());
    const unsigned q = static_cast<unsigned>((steps.upper[0].rowOffset >> 8)) * 256 + 159;
    const Pixel firstUpperStep = tables.shadeTable[256 * tables.lightMap[tables.slopeTable[q] & 0xFFFF] + tables.heightField[q]];
    EXPECT_EQ(line[255], firstUpperStep);
    EXPECT_LT(first, 255);
}

TEST(LandscapeRender, LinesStayInsideTheirBounds)
{
    const LandscapeTables& tables = sharedLandscape().tables();
    for (float t : {0.0f, 0.7f, 2.2f, 5.9f, -3.0f, 1e5f}) {
        renderFrame(t);
        const LandscapeFrame frame = landscapeFrame(t);
        const LandscapeSteps steps = landscapeSteps(tables, frame);
        std::vector<Pixel> line(LANDSCAPE_LINE_LENGTH);
        for (int i = 0; i < LANDSCAPE_LINE_COUNT; ++i) {
            const LandscapeLine values = landscapeLine(tables, frame, i);
            ASSERT_GE(values.horizon, 208);
            ASSERT_LE(values.horizon, 271);
            const int last = drawLowerSurface(tables, steps, values, i, line.data());
            const int first = drawUpperSurface(tables, steps, values, i, line.data());
            // The limits follow from the extremes of the tables. Downwards a step reaches at most
            // 39 from the wave plus (254 * 65534) >> 18 = 63 from the texture, so 271 + 102 = 373.
            // Upwards it reaches 1 - 40 - 64 = -103, so 208 - 103 = 105. Both lie inside the 480
            // entries, which is why larger waves or brighter texture would need these bounds
            // worked out again.
            ASSERT_GE(first, 105) << t << " line " << i;
            ASSERT_LE(last, 373) << t << " line " << i;
            ASSERT_LE(first, values.horizon);
            ASSERT_GE(first, values.horizon - 103);
        }
    }
}

TEST(LandscapeRender, GlowBandAtItsPeak)
{
    EXPECT_EQ(glowPosition(512), 256);
    EXPECT_EQ(glowPosition(0), 0);
    EXPECT_EQ(glowPosition(831), 415);
    EXPECT_EQ(glowPosition(832), 0);
    // Division and remainder keep the sign: -1000 / 2 is -500, and -500 % 416 is -84, which puts
    // the peak at -212.
    EXPECT_LE(glowPosition(-1000), 0) << "before the start the band lies left of the screen";

    struct Column {
        float x;
        int strength;
    };
    // At x = 64 the rising step is halfway, and 0.5 * 255 is cut to 127. At x = 96 it is 0.75 *
    // 0.75 * 1.5 = 0.84375, giving 215. The falling side mirrors this at 160 and 192.
    const Column columns[] = {{0, 0}, {64, 127}, {96, 215}, {128, 255}, {160, 215}, {192, 127}, {255, 0}};
    for (const Column& c : columns)
        EXPECT_EQ(static_cast<int>(glowBand(c.x, 0, 128, 128, 256) * 255.0), c.strength) << c.x;

    // At 512 ms the sines are about 0.971, 0.837 and -0.285; times 96 plus 159 they give 252, 239
    // and 131 after the cut.
    const std::array<std::int32_t, 3> colours = glowColours(512);
    EXPECT_EQ(colours[0], 252);
    EXPECT_EQ(colours[1], 239);
    EXPECT_EQ(colours[2], 131);

    EXPECT_EQ(smoothStep(-1.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(smoothStep(1.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(smoothStep(0.5f, 0.0f, 1.0f), 0.5f);
}

TEST(LandscapeRender, NoGlowAtTimeZero)
{
    // With the position at 0 both steps have already reached 1 for every x from 0 on, so their
    // difference is 0 and the glow is skipped.
    for (int x = 0; x < 160; ++x)
        EXPECT_LE(glowBand(static_cast<float>(x), -256, -128, -128, 0), 0.0f) << x;
}

TEST(LandscapeRender, TitlePosition)
{
    EXPECT_EQ(titleStartX(0, 300), 0);
    EXPECT_EQ(titleStartX(1000, 300), -33);
    EXPECT_EQ(titleStartX(3000, 300), -100);
    // The text moves one pixel left every 30 ms and starts over after its own width: 3000 / -30 is
    // -100, and -100 % 40 is -20.
    EXPECT_EQ(titleStartX(3000, 40), -20);
    EXPECT_EQ(titleStartX(29, 300), 0);
    EXPECT_EQ(titleStartX(30, 300), -1);
    EXPECT_EQ(titleStartX(INT_MAX, 7), -((INT_MAX / 30) % 7));
    EXPECT_EQ(titleStartX(INT_MIN, 300), (INT_MIN / -30) % 300) << "before the start the text stands right of 0";
    EXPECT_EQ(titleCentreY(0), 60);
    EXPECT_EQ(titleCentreY(1000), 76);
    EXPECT_EQ(titleCentreY(3000), 62);
    for (std::int32_t ms = -50000; ms < 50000; ms += 13) {
        ASSERT_GE(titleCentreY(ms), 40);
        ASSERT_LE(titleCentreY(ms), 80);
    }
}

TEST(LandscapeRender, MatchesThePlainDrawing)
{
    // The list goes past both ends of the int range, since 2.2e6 s is 2.2 billion ms, and includes
    // negative times, where shifts, remainders and casts each round in their own way.
    const float times[] = {0.0f,  0.016f, 0.512f, 1.0f,   2.345f, 3.0f,    4.2f,   6.66f, 7.999f, 12.5f,
                           -0.5f, -77.7f, 1e4f,   2.2e6f, -2.2e6f, 1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()};
    for (float t : times) {
        const std::vector<Pixel> rendered = renderFrame(t);
        ASSERT_EQ(rendered, plainFrame(sharedLandscape().tables(), t)) << "t = " << t;
    }
}

TEST(LandscapeRender, EveryPixelIsOpaqueAndFramesDependOnTimeAlone)
{
    const std::vector<Pixel> first = renderFrame(2.5f);
    for (int k = 0; k < FRAME_PIXELS; ++k)
        ASSERT_EQ(pixelA(first[k]), 255u) << k;
    // Drawing another time in between replaces the shared clouds and slopes, so the equality below
    // shows that nothing from the previous frame carries over.
    renderFrame(6.0f);
    EXPECT_EQ(renderFrame(2.5f), first);

    OwnedBitmap dirty(160, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            dirty.at(x, y) = 0x12345678u;
    sharedLandscape().render(dirty.bitmap(), 2.5f);
    EXPECT_EQ(std::vector<Pixel>(dirty.bitmap().pixels, dirty.bitmap().pixels + FRAME_PIXELS), first)
        << "every pixel is overwritten";
}

TEST(LandscapeRender, TitleRunsLeftOverThePicture)
{
    const char* const title = "KILL ALL AUDIO AND LIGHTS !!!11   ";
    EXPECT_STREQ(landscapeTitleText, title);
    EXPECT_EQ(std::strlen(landscapeTitleText), 34u);

    const BitmapFont font;
    const int width = font.measureText(title);
    ASSERT_GT(width, 160);
    // At 11.1 s the text has moved 370 pixels and a second copy comes in from the right. At -2 s
    // it starts at x = 66 and leaves the columns to its left without title.
    for (float t : {0.0f, 1.0f, 3.0f, 7.999f, 11.1f, -2.0f}) {
        const int ms = truncToInt(t * 1000.0);
        const int y = static_cast<int>(std::sin(ms * static_cast<double>(0.001f)) * 20 + 60);
        std::vector<Pixel> expected = plainFrame(sharedLandscape().tables(), t);
        int copies = 0;
        // Copies follow each other at the text's width, and the spaces that end the title form the
        // gap between them. The picture has to be complete before this loop, as the title is drawn
        // over the glow too.
        for (int x = (ms / -30) % width; x < 160; x += width, ++copies)
            font.drawText(Bitmap{160, 120, expected.data()}, x, y, TEXT_CENTER_Y, title, 255, 255, 255, 255);
        EXPECT_EQ(renderFrame(t, &font), expected) << "t = " << t;
        EXPECT_EQ(copies, t == 11.1f ? 2 : 1) << "t = " << t;
    }

    // At t = 0 the text is centred on row 60: rows outside its 32-row box keep the picture.
    const std::vector<Pixel> titled = renderFrame(0.0f, &font);
    const std::vector<Pixel> plain = plainFrame(sharedLandscape().tables(), 0.0f);
    for (int y = 0; y < 120; ++y) {
        const bool inBox = y >= 44 && y < 76;
        const bool same = std::equal(plain.begin() + y * 160, plain.begin() + (y + 1) * 160, titled.begin() + y * 160);
        // The check works both ways: rows outside the box must be unchanged, and each of the 32
        // rows inside it must differ in at least one pixel.
        EXPECT_EQ(same, !inBox) << "row " << y;
    }
}

TEST(LandscapeRender, NoFontDrawsThePictureWithoutTitle)
{
    EXPECT_EQ(renderFrame(1.0f, nullptr), plainFrame(sharedLandscape().tables(), 1.0f));
}

// Whole frames, pinned after looking at them (the band, the grid, the glow, the title): the
// height field drawn after srand(1), the program's font.
TEST(LandscapeRender, FrameChecksums)
{
    struct Pinned {
        float t;
        std::uint64_t terrain;
        std::uint64_t titled;
    };
    const Pinned frames[] = {
        {0.0f, 0xc8dd442a976d1e3bull, 0x51bd2a1cf5d123d2ull},
        {0.512f, 0x2c053902a2445b8eull, 0x46f08be81c861740ull},
        {1.0f, 0x52298e8f75f98048ull, 0xb9b63754458ab123ull},
        {3.0f, 0x0a5ac38bbbddc783ull, 0x0b41f1616b80574eull},
        {7.9f, 0xc144f542adf35e79ull, 0xd786a68c44abe412ull},
    };
    const BitmapFont font;
    // Both frames of a time share the picture beneath the title, so a mismatch in titled alone
    // points to the font or the title's position.
    for (const Pinned& frame : frames) {
        const std::vector<Pixel> terrain = renderFrame(frame.t);
        const std::vector<Pixel> titled = renderFrame(frame.t, &font);
        EXPECT_EQ(pixelChecksum(terrain.data(), terrain.size()), frame.terrain) << "t = " << frame.t;
        EXPECT_EQ(pixelChecksum(titled.data(), titled.size()), frame.titled) << "t = " << frame.t;
    }
}

TEST(LandscapeRender, LeavesOtherTargetsAlone)
{
    OwnedBitmap small(80, 60);
    sharedLandscape().render(small.bitmap(), 1.0f);
    // A rendered pixel would have alpha 255, so a 0 here means that the wrongly sized canvas was
    // not drawn on at this point. For the empty bitmap the test only asks that the call returns.
    EXPECT_EQ(small.at(0, 0), 0u);
    Bitmap empty;
    sharedLandscape().render(empty, 1.0f);
}

} // namespace

// The picture walks eight lines at once, a step at a time for all of them (in SIMD lanes
// where the processor has them, else line by line); each line drawn from those walks must
// get every entry and both ends the one-line drawing gives it, on the demo's cloud textures
// and on extreme ones (flat dark, flat bright, stripes, noise, bright rows that make
// neighbouring lines stop many steps apart), where the walks stop at every possible step.
TEST(LandscapeRender, LinesInGroupsMatchOneAtATime)
{
    // A copy, because the textures below are written into it and the shared instance must keep its
    // own.
    LandscapeTables tables = sharedLandscape().tables();
    std::uint32_t state = 7;
    // A null entry stands for the demo's own clouds. The others stay at or below 254, the highest
    // value the real texture can reach (255 * 255 / 256). The noise keeps its state between calls,
    // so each time gets a different pattern.
    const std::vector<std::function<std::uint8_t(int)>> textures = {
        nullptr,
        [](int) { return std::uint8_t{0}; },
        [](int) { return std::uint8_t{254}; },
        [](int p) { return static_cast<std::uint8_t>((p & 8) != 0 ? 254 : 3); },
        [&state](int) {
            state = state * 1103515245u + 12345u;
            return static_cast<std::uint8_t>((state >> 16) % 255);
        },
        [](int p) { return static_cast<std::uint8_t>((p >> 8) % 5 == 0 ? 254 : (p >> 8) % 7); },
    };
    const Pixel untouched = 0xDEADBEEF;
    for (const auto& texture : textures)
        for (const float t : {0.0f, 0.7f, 2.2f, 5.9f, 7.99f, -3.0f, 1e5f}) {
            if (texture == nullptr) {
                renderFrame(t); // the demo's texture for t
                tables.cloudTexture = sharedLandscape().tables().cloudTexture;
                tables.slopeTable = sharedLandscape().tables().slopeTable;
            } else {
                // Just the texture is replaced; the slopes stay those of the last demo time. The
                // comparison still holds, since all the routes read the same tables.
                for (int p = 0; p < 65536; ++p)
                    tables.cloudTexture[static_cast<std::size_t>(p)] = texture(p);
            }
            const LandscapeFrame frame = landscapeFrame(t);
            const LandscapeSteps steps = landscapeSteps(tables, frame);
            // Groups are taken whole, so LANDSCAPE_LINE_COUNT has to be a multiple of
            // LANDSCAPE_GROUP, or the last group would ask for lines past the end.
            for (int first = 0; first < LANDSCAPE_LINE_COUNT; first += LANDSCAPE_GROUP) {
                LandscapeLine values[LANDSCAPE_GROUP];
                for (int k = 0; k < LANDSCAPE_GROUP; ++k)
                    values[k] = landscapeLine(tables, frame, first + k);
                LandscapeWalks lanes;
                LandscapeWalks oneByOne;
                walkLandscapeLines(tables, steps, values, first, lanes, true);
                walkLandscapeLines(tables, steps, values, first, oneByOne, false);
                for (int k = 0; k < LANDSCAPE_GROUP; ++k) {
                    const int i = first + k;
                    std::vector<Pixel> single(LANDSCAPE_LINE_LENGTH, untouched);
                    // Lower before upper, as both paint the horizon entry and the later colour
                    // stays.
                    const int last = drawLowerSurface(tables, steps, values[k], i, single.data());
                    const int firstPainted = drawUpperSurface(tables, steps, values[k], i, single.data());
                    for (const LandscapeWalks* walks : {&lanes, &oneByOne}) {
                        // Starting from the marker makes the comparison cover the entries outside
                        // the span as well: a grouped drawing that writes too far fails even when
                        // both ends agree.
                        std::vector<Pixel> grouped(LANDSCAPE_LINE_LENGTH, untouched);
                        const LandscapeSpan span = drawWalkedSurfaces(tables, *walks, first, k, grouped.data());
                        const char* how = walks == &lanes ? "lanes" : "one by one";
                        ASSERT_EQ(span.last, last) << how << " t " << t << " line " << i;
                        ASSERT_EQ(span.first, firstPainted) << how << " t " << t << " line " << i;
                        ASSERT_EQ(grouped, single) << how << " t " << t << " line " << i;
                    }
                }
            }
        }
}

// The short background ranges beside a span are written as one fixed-size copy from the
// rows with their first columns repeated: every entry the copy reaches must be the one
// drawLineBackground gives it, across the wrap of the 256 columns, for ranges empty, short,
// exactly a copy long and longer, and at both ends of the line, where the copy would leave
// it and the range alone is written. Entries it may not reach stay as they were.
TEST(LandscapeRender, ShortBackgroundCopiesMatchTheLineBackground)
{
    const LandscapeTables& tables = sharedLandscape().tables();
    constexpr int BLOCK = LANDSCAPE_BACKGROUND_BLOCK;
    const Pixel untouched = 0xDEADBEEF;
    struct Range {
        int from, to;
    };
    // Ranges below a span end at the span; above one, they start just past it.
    const Range ranges[] = {{200, 200}, {199, 200}, {190, 201}, {184, 200}, {183, 200}, {100, 300}, {0, 5},
                            {3, 15},    {0, 16},    {0, 0},     {470, 480}, {464, 480}, {465, 470}, {479, 480}, {480, 480}};
    for (const float t : {0.0f, 1.3f, 4.1f, 6.28f, -2.5f})
        for (const int shift : {0, 7, 60, 250, 255}) {
            LandscapeFrame frame = landscapeFrame(t);
            frame.backgroundShift = shift; // the wrap falls inside the copies at most shifts
            for (const int i : {0, 1, 131, 319})
                for (const Range r : ranges) {
                    std::vector<Pixel> reference(LANDSCAPE_LINE_LENGTH);
                    drawLineBackground(tables, frame, i, 0, LANDSCAPE_LINE_LENGTH, reference.data());
                    const bool fits = r.to - r.from <= BLOCK;
                    // Inside the range each entry must be background. Where only the block copy
                    // reaches, background or the marker are both accepted, and elsewhere the
                    // marker must remain. A failed ASSERT leaves this lambda, not the whole test.
                    const auto check = [&](const char* side, const std::vector<Pixel>& line, int reachFrom, int reachTo) {
                        for (int x = 0; x < LANDSCAPE_LINE_LENGTH; ++x) {
                            const bool inRange = x >= r.from && x < r.to;
                            const bool mayReach = x >= reachFrom && x < reachTo;
                            if (inRange)
                                ASSERT_EQ(line[x], reference[x]) << side << " t " << t << " shift " << shift << " line " << i
                                                                 << " range " << r.from << ".." << r.to << " x " << x;
                            else if (mayReach)
                                ASSERT_TRUE(line[x] == reference[x] || line[x] == untouched) << side << " x " << x;
                            else
                                ASSERT_EQ(line[x], untouched) << side << " t " << t << " shift " << shift << " line " << i
                                                              << " range " << r.from << ".." << r.to << " x " << x;
                        }
                    };
                    std::vector<Pixel> below(LANDSCAPE_LINE_LENGTH, untouched);
                    drawBackgroundBelow(tables, frame, i, r.from, r.to, below.data());
                    // The block ends at r.to and may spill towards smaller entries; above the span
                    // it starts at r.from and spills towards larger ones. Both spill away from the
                    // span, whose painted entries must survive. A range longer than the block, or
                    // one too near the end of the line, has no spill.
                    check("below", below, fits ? std::max(0, r.to - BLOCK) : r.from, r.to);
                    std::vector<Pixel> above(LANDSCAPE_LINE_LENGTH, untouched);
                    drawBackgroundAbove(tables, frame, i, r.from, r.to, above.data());
                    check("above", above, r.from, fits ? std::min(LANDSCAPE_LINE_LENGTH, r.from + BLOCK) : r.to);
                }
        }
}
