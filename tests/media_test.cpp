// The generated pictures, decoded by the program's own loader: sizes and layouts as the
// scenes use them, the tunnel texture's alpha and seams, the credits under the swarm camera.
// Only builds that run the generators (tools on) know where the pictures are; the others,
// such as the sanitizer builds, skip these cases.

#include "data/media_files.h"
#include "runtime/images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

#ifdef DEMO_MEDIA_DIR
const char* const mediaDirectory = DEMO_MEDIA_DIR;
#else
const char* const mediaDirectory = nullptr;
#endif

// What a slot must hold for the scene or effect that draws it.
enum class Shape {
    Screen,        // 160x120, opaque
    Ornament,      // 160x120 with alpha, transparent in the middle
    Texture,       // 256x256 tunnel texture
    Credits,       // at least 320x608, opaque
    Strip,         // square frames side by side
    Spare,         // drawn by no scene: any valid picture
};

// What the scenes and effects need of a slot; every other slot is drawn by none.
struct Need {
    int slot;
    Shape shape;
    int frames; // for strips: the expected number of frames
};
const Need needs[] = {
    {1, Shape::Screen, 0},  {4, Shape::Texture, 0}, {5, Shape::Screen, 0},  {8, Shape::Credits, 0},
    {33, Shape::Ornament, 0}, {35, Shape::Screen, 0}, {40, Shape::Strip, 8}, {41, Shape::Strip, 8},
    {50, Shape::Strip, 8},  {51, Shape::Strip, 4},
};

Need needOf(int slot)
{
    for (const Need& n : needs)
        if (n.slot == slot)
            return n;
    return {slot, Shape::Spare, 0};
}

class Media : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (mediaDirectory == nullptr)
            GTEST_SKIP() << "this build does not generate media/";
    }


    const Bitmap& load(int slot, const char* file)
    {
        table.load(slot, (std::string(mediaDirectory) + "/" + file).c_str());
        return table[slot];
    }

    ImageTable table;
};

Pixel at(const Bitmap& b, int x, int y)
{
    return b.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width) + static_cast<std::size_t>(x)];
}

// Brightness on screen: the largest channel times alpha / 255.
int light(Pixel p)
{
    return static_cast<int>(std::max({pixelR(p), pixelG(p), pixelB(p)}) * pixelA(p) / 255);
}

bool allOpaque(const Bitmap& b)
{
    for (int i = 0; i < b.width * b.height; ++i)
        if (pixelA(b.pixels[i]) != 255)
            return false;
    return true;
}

// Mean absolute difference over all four channels between column a and column b
// (or rows, when `rows` is set).
double lineDifference(const Bitmap& b, int first, int second, bool rows)
{
    const int n = rows ? b.width : b.height;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const Pixel p = rows ? at(b, i, first) : at(b, first, i);
        const Pixel q = rows ? at(b, i, second) : at(b, second, i);
        for (int shift = 0; shift < 32; shift += 8)
            sum += std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF));
    }
    return sum / (4.0 * n);
}

TEST_F(Media, EveryLoadOfTheTableFillsItsSlotInTheLayoutItsSceneNeeds)
{
    ASSERT_EQ(std::size(MEDIA_FILES), 22u);
    for (const MediaFile& file : MEDIA_FILES) {
        SCOPED_TRACE(file.name);
        const Need l = needOf(file.slot);
        const Bitmap& b = load(file.slot, file.name);
        ASSERT_NE(b.pixels, nullptr) << "does not decode";
        ASSERT_GT(b.width, 0);
        ASSERT_GT(b.height, 0);
        switch (l.shape) {
        case Shape::Screen:
            EXPECT_EQ(b.width, 160);
            EXPECT_EQ(b.height, 120);
            EXPECT_TRUE(allOpaque(b));
            break;
        case Shape::Ornament:
            EXPECT_EQ(b.width, 160);
            EXPECT_EQ(b.height, 120);
            break;
        case Shape::Texture:
            EXPECT_EQ(b.width, 256);
            EXPECT_EQ(b.height, 256);
            break;
        case Shape::Credits:
            EXPECT_GE(b.width, 320);
            EXPECT_GE(b.height, 608);
            EXPECT_TRUE(allOpaque(b));
            break;
        case Shape::Strip:
            EXPECT_EQ(b.width % b.height, 0) << b.width << "x" << b.height;
            EXPECT_EQ(b.width / b.height, l.frames);
            break;
        case Shape::Spare:
            break;
        }
    }
    for (const Need& n : needs)
        EXPECT_NE(table[n.slot].pixels, nullptr) << "slot " << n.slot;
    EXPECT_NE(table[29].pixels, table[36].pixels);
}

TEST_F(Media, BackgroundsAreLitAsTheirScenesNeed)
{
    struct Case {
        const char* file;
        int minMean;
        int maxMean;
    };
    // The hearth is dark for the flames to glow on; the others are mid-tones that the added
    // plasma, tunnel and sprites do not wash out.
    const Case cases[] = {{"liekkielaein03.png", 5, 50}, {"velmora.png", 40, 140}, {"blue.png", 20, 110}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Bitmap& b = load(1, c.file);
        ASSERT_NE(b.pixels, nullptr);
        long sum = 0;
        int lo = 255, hi = 0;
        for (int i = 0; i < b.width * b.height; ++i) {
            const int v = light(b.pixels[i]);
            sum += v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        const long mean = sum / (b.width * b.height);
        EXPECT_GE(mean, c.minMean);
        EXPECT_LE(mean, c.maxMean);
        EXPECT_GT(hi - lo, 100) << "a flat picture";
        table.clear();
    }
}

TEST_F(Media, CornerOrnamentIsClearInTheMiddleAndLitInEveryCorner)
{
    const Bitmap& b = load(33, "cornerleiska04.png");
    ASSERT_NE(b.pixels, nullptr);
    for (int y = 30; y < 90; ++y)
        for (int x = 40; x < 120; ++x)
            ASSERT_EQ(pixelA(at(b, x, y)), 0u) << x << "," << y;
    const int corners[4][2] = {{0, 0}, {120, 0}, {0, 90}, {120, 90}};
    for (const auto& corner : corners) {
        int lit = 0;
        for (int y = corner[1]; y < corner[1] + 30; ++y)
            for (int x = corner[0]; x < corner[0] + 40; ++x)
                lit += light(at(b, x, y)) > 128 ? 1 : 0;
        EXPECT_GT(lit, 60) << "corner " << corner[0] << "," << corner[1];
    }
}

TEST_F(Media, TunnelTextureHasVariedAlphaAndTilesBothWays)
{
    const Bitmap& b = load(4, "lent-tex.png");
    ASSERT_EQ(b.width, 256);
    ASSERT_EQ(b.height, 256);

    // Alpha shapes the brightness on screen: low in the seams, full on the rings, nowhere empty.
    int low = 0, full = 0, zero = 0;
    for (int i = 0; i < 256 * 256; ++i) {
        const unsigned a = pixelA(b.pixels[i]);
        low += a < 128 ? 1 : 0;
        full += a == 255 ? 1 : 0;
        zero += a == 0 ? 1 : 0;
    }
    EXPECT_GT(low, 256 * 256 / 10);
    EXPECT_GT(full, 256 * 256 / 20);
    EXPECT_EQ(zero, 0);

    // Across each wrap the texture changes no more than between neighbours inside it.
    for (bool rows : {false, true}) {
        SCOPED_TRACE(rows ? "rows" : "columns");
        double inside = 0.0;
        for (int i = 0; i < 255; ++i)
            inside += lineDifference(b, i, i + 1, rows);
        inside /= 255.0;
        EXPECT_LE(lineDifference(b, 255, 0, rows), inside);
    }
}

TEST_F(Media, CreditsCoverEveryCameraViewAndRingEachObstacle)
{
    const Bitmap& b = load(8, "credits02.png");
    ASSERT_NE(b.pixels, nullptr);

    // The swarm camera's keyframes and its 160x120 view around the camera; only the
    // first views reach above the picture's top edge.
    const float keys[8][2] = {{100, 53}, {100, 53}, {89, 234}, {225, 326}, {82, 422}, {154, 520}, {114, 540}, {184, 540}};
    for (int k = 0; k < 7; ++k)
        for (int step = 0; step <= 20; ++step) {
            const float u = step / 20.0f;
            const float x = keys[k][0] + (keys[k + 1][0] - keys[k][0]) * u;
            const float y = keys[k][1] + (keys[k + 1][1] - keys[k][1]) * u;
            const int left = static_cast<int>(x - 80.0f);
            const int top = static_cast<int>(y - 60.0f);
            EXPECT_GE(left, 0) << "segment " << k << " at " << u;
            EXPECT_LE(left + 160, b.width) << "segment " << k << " at " << u;
            EXPECT_LE(top + 120, b.height) << "segment " << k << " at " << u;
        }

    // The obstacles (centre, radius): the particles flow round them, so each is drawn as a
    // bright ring just inside its radius, and the disc inside is darker than the ring.
    const float obstacles[4][3] = {{89, 234, 60}, {225, 326, 55}, {82, 422, 40}, {154, 520, 54}};
    for (const auto& o : obstacles) {
        SCOPED_TRACE(o[0]);
        int bright = 0;
        for (int i = 0; i < 64; ++i) {
            const double angle = i * 2.0 * 3.141592653589793 / 64.0;
            const int x = static_cast<int>(o[0] + (o[2] - 1.0) * std::cos(angle));
            const int y = static_cast<int>(o[1] + (o[2] - 1.0) * std::sin(angle));
            const int inner = light(at(b, static_cast<int>(o[0] + (o[2] - 6.0) * std::cos(angle)),
                                       static_cast<int>(o[1] + (o[2] - 6.0) * std::sin(angle))));
            bright += light(at(b, x, y)) > 150 && light(at(b, x, y)) > inner + 60 ? 1 : 0;
        }
        EXPECT_GE(bright, 60);
    }
}

TEST_F(Media, SpriteFramesFadeOutAtTheirEdges)
{
    // The sprites are scaled up to six times; a lit frame border would show as a square.
    // Each frame must show something, if faintly: hundreds of them are added on top of
    // each other at once.
    for (const MediaFile& file : MEDIA_FILES) {
        if (needOf(file.slot).shape != Shape::Strip)
            continue;
        SCOPED_TRACE(file.name);
        const Bitmap& b = load(file.slot, file.name);
        ASSERT_NE(b.pixels, nullptr);
        const int h = b.height;
        for (int f = 0; f < b.width / h; ++f) {
            int peak = 0;
            int border = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < h; ++x) {
                    const int v = light(at(b, f * h + x, y));
                    peak = std::max(peak, v);
                    if (x == 0 || y == 0 || x == h - 1 || y == h - 1)
                        border = std::max(border, v);
                }
            EXPECT_GT(peak, 24) << "frame " << f << " is empty";
            EXPECT_LE(border, 8) << "frame " << f << " has a lit edge";
        }
    }
}

} // namespace
