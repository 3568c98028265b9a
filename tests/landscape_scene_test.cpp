// Scene 0 is the landscape alone: the schedule's frame equals the instance's own frame, and
// every pixel of it is overwritten whatever the screen held.

#include "effects/effect_set.h"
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
    OwnedBitmap screen(160, 120);
    OwnedBitmap scratch(160, 120);
    OwnedBitmap expected(160, 120);
    SceneSchedule schedule(screen.bitmap(), scratch.bitmap());
    for (float t : {0.0f, 3.5f, 7.999f}) {
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                screen.at(x, y) = makePixel(x, y, 99, 7);
        schedule.renderScene(t);
        effects().landscape.render(expected.bitmap(), t);
        EXPECT_EQ(pixelsOf(screen.bitmap()), pixelsOf(expected.bitmap())) << t;
        EXPECT_EQ(pixelsOf(scratch.bitmap()), std::vector<Pixel>(160 * 120, 0)) << "the scratch canvas is not used";
    }

    screen.clear();
    schedule.renderScene(8.0f);
    effects().landscape.render(expected.bitmap(), 8.0f);
    EXPECT_NE(pixelsOf(screen.bitmap()), pixelsOf(expected.bitmap())) << "from 8 s on another scene plays";
}

} // namespace
