// The presenter on a real OpenGL context (Mesa under Xvfb): a known canvas goes through the
// upload-and-quad path and is read back from the framebuffer.

#include "runtime/presenter.h"

// OpenGL 1.1 straight from the GL headers: SDL_opengl.h would also pull in GLU, unused here.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class Presenter : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        ASSERT_NE(SDL_SetVideoMode(640, 480, 32, SDL_OPENGL | SDL_DOUBLEBUF), nullptr) << SDL_GetError();
        setupOrtho2D(640, 480);
        texture = createDisplayTexture();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    // Draws the canvas as a frame (at layout, clearing only around it when given) and returns
    // the framebuffer, rows top first, RGB.
    static std::vector<std::uint8_t> present(const Bitmap& canvas, const ScreenLayout* layout = nullptr)
    {
        if (layout != nullptr)
            beginFrame(*layout, 640, 480);
        else
            beginFrame();
        showCanvas(texture, canvas, layout != nullptr ? *layout : ScreenLayout{});
        glFinish();
        std::vector<std::uint8_t> rgb(640 * 480 * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, 640, 480, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        std::vector<std::uint8_t> topFirst(rgb.size());
        for (int row = 0; row < 480; ++row)
            std::copy_n(rgb.begin() + (479 - row) * 640 * 3, 640 * 3, topFirst.begin() + row * 640 * 3);
        endFrame();
        return topFirst;
    }

    static unsigned texture;
};

unsigned Presenter::texture = 0;

TEST_F(Presenter, EveryCanvasPixelIsA4x4BlockOfColourTimesAlpha)
{
    OwnedBitmap canvas(160, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            canvas.at(x, y) = makePixel((x * 37 + y) & 255, (y * 53 + x * 3) & 255, (x * y) & 255, (x * 5 + y * 11) & 255);
    canvas.at(0, 0) = makePixel(255, 0, 0, 128);
    canvas.at(1, 0) = makePixel(255, 0, 0, 0);
    canvas.at(2, 0) = makePixel(255, 255, 255, 255);

    const std::vector<std::uint8_t> frame = present(canvas.bitmap());
    int worst = 0;
    for (int sy = 0; sy < 480; ++sy)
        for (int sx = 0; sx < 640; ++sx) {
            const Pixel p = canvas.at(sx / 4, sy / 4);
            const std::uint32_t channels[3] = {pixelR(p), pixelG(p), pixelB(p)};
            for (int c = 0; c < 3; ++c) {
                const int expected = static_cast<int>(channels[c] * pixelA(p) / 255.0 + 0.5);
                const int shown = frame[static_cast<std::size_t>((sy * 640 + sx) * 3 + c)];
                worst = std::max(worst, std::abs(shown - expected));
                ASSERT_LE(std::abs(shown - expected), 1) << "screen " << sx << "," << sy << " channel " << c;
            }
        }
    // Half-transparent red shows at about half brightness, transparent red not at all.
    EXPECT_NEAR(frame[0], 128, 1);
    EXPECT_EQ(frame[4 * 3], 0);
    EXPECT_EQ(frame[8 * 3], 255);
    RecordProperty("worstDifference", worst);
}

TEST_F(Presenter, AClearedCanvasShowsBlack)
{
    OwnedBitmap canvas(160, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            canvas.at(x, y) = makePixel(200, 100, 50, 0);
    const std::vector<std::uint8_t> frame = present(canvas.bitmap());
    for (std::uint8_t byte : frame)
        ASSERT_EQ(byte, 0);
}

// A smaller picture centred on black: every pixel of its blocks is the canvas pixel's colour
// times alpha, exactly, and everything around it is black even where the frame before drew.
TEST_F(Presenter, APictureAtAnotherScaleLeavesBlackAroundIt)
{
    OwnedBitmap full(160, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            full.at(x, y) = makePixel(255, 255, 255, 255);
    present(full.bitmap());

    OwnedBitmap canvas(160, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            canvas.at(x, y) = makePixel((x * 7) & 255, (y * 13) & 255, (x + y) & 255, 1 + ((x * y) % 255));
    const ScreenLayout layout = fitCanvas(639, 479); // 3x: 480x360 at 79,59
    ASSERT_EQ(layout.scale, 3);
    const std::vector<std::uint8_t> frame = present(canvas.bitmap(), &layout);
    for (int sy = 0; sy < 480; ++sy)
        for (int sx = 0; sx < 640; ++sx) {
            const bool inside = sx >= layout.x && sx < layout.x + layout.width && sy >= layout.y &&
                                sy < layout.y + layout.height;
            const Pixel p = inside ? canvas.at((sx - layout.x) / 3, (sy - layout.y) / 3) : 0;
            const std::uint32_t channels[3] = {pixelR(p), pixelG(p), pixelB(p)};
            for (int c = 0; c < 3; ++c) {
                const int expected = static_cast<int>((channels[c] * pixelA(p) + 127) / 255);
                ASSERT_EQ(frame[static_cast<std::size_t>((sy * 640 + sx) * 3 + c)], expected)
                    << "screen " << sx << "," << sy << " channel " << c << (inside ? " inside" : " outside");
            }
        }
}

} // namespace
