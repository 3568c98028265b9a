// Scene 0 is the landscape alone: the schedule's frame equals the instance's own frame, and
// every pixel of it is overwritten whatever the screen held.

#include "audio/spectrum.h"
#include "runtime/demo.h"
#include "runtime/scenes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<Pixel> pixelsOf(const Bitmap& bitmap)
{
    return std::vector<Pixel>(bitmap.pixels, bitmap.pixels + bitmap.width * bitmap.height);
}

TEST(LandscapeScene, TitleSceneDrawsTheLandscape)
{
    const float silence[FSOUND_SPECTRUM_SIZE] = {};
    Demo demo(nullptr);
    Demo reference(nullptr); // its landscape draws the same frames as demo's
    Bitmap& screen = demo.screen();
    OwnedBitmap expected(160, 120);
    for (float t : {0.0f, 3.5f, 7.999f}) {
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                screen.pixels[y * 160 + x] = makePixel(x, y, 99, 7);
        renderScene(demo, t, silence);
        reference.effects().landscape.render(expected.bitmap(), t, &reference.font());
        EXPECT_EQ(pixelsOf(screen), pixelsOf(expected.bitmap())) << t;
        EXPECT_EQ(pixelsOf(demo.scratch()), std::vector<Pixel>(160 * 120, 0)) << "the scratch canvas is not used";
    }

    renderFrame(demo, 8.0f, silence);
    reference.effects().landscape.render(expected.bitmap(), 8.0f, &reference.font());
    EXPECT_NE(pixelsOf(screen), pixelsOf(expected.bitmap())) << "from 8 s on another scene plays";
}

} // namespace
