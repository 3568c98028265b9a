// The scene steps that draw the plasma, the tunnel and the metaballs, replayed step by step on
// separate canvases with the demo's own instances. (Scenes with sprites or greetings are left
// to the pictures: other layers are drawn over these.)

#include "effects/effect_set.h"
#include "runtime/images.h"
#include "runtime/scenes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

bool samePixels(const Bitmap& a, const Bitmap& b)
{
    return a.width == b.width && a.height == b.height &&
           std::memcmp(a.pixels, b.pixels, static_cast<std::size_t>(a.width) * a.height * sizeof(Pixel)) == 0;
}

void copyPixels(const Bitmap& from, Bitmap& to)
{
    std::memcpy(to.pixels, from.pixels, static_cast<std::size_t>(from.width) * from.height * sizeof(Pixel));
}

class EffectScenes : public ::testing::Test {
protected:
    // Pictures for slots 5 and 33: an opaque gradient and a half-transparent pattern.
    void SetUp() override
    {
        for (int i = 0; i < 160 * 120; ++i) {
            backdrop.bitmap().pixels[i] = makePixel(i % 160, (i / 160) * 2, 77, 255);
            corner.bitmap().pixels[i] = makePixel(200, (i * 7) & 255, 40, (i % 3) * 100);
        }
        imageTable()[5] = backdrop.bitmap();
        imageTable()[33] = corner.bitmap();
    }
    void TearDown() override { clearImages(); }

    OwnedBitmap backdrop{160, 120};
    OwnedBitmap corner{160, 120};

    OwnedBitmap screen{160, 120};
    OwnedBitmap scratch{160, 120};
    SceneSchedule schedule{screen.bitmap(), scratch.bitmap()};
    OwnedBitmap expectedScreen{160, 120};
    OwnedBitmap expectedScratch{160, 120};
};

TEST_F(EffectScenes, PlasmaAndTunnelOverAnImage)
{
    EffectSet& fx = effects();
    const Bitmap& image5 = imageTable()[5];
    const Bitmap& image33 = imageTable()[33];
    Bitmap& out = expectedScreen.bitmap();
    Bitmap& work = expectedScratch.bitmap();
    for (float t : {8.0f, 9.5f, 15.99f}) {
        copyPixels(scratch.bitmap(), work);
        screen.clear();
        expectedScreen.clear();
        schedule.renderScene(t);

        blitScaled(image5, out, 0, 0, 160, 120, 0, 255);
        fx.plasma.render(work, t);
        blitScaled(work, out, 0, 0, 160, 120, 0, 83);
        fx.tunnel.render(work, t);
        blitScaled(work, out, 0, 0, 160, 120, 64, 0); // additive: the alpha argument plays no part
        blitScaled(image33, out, 0, 0, 160, 120, 255, 255);
        EXPECT_TRUE(samePixels(screen.bitmap(), out)) << t;
        EXPECT_TRUE(samePixels(scratch.bitmap(), work)) << t;
    }
}

TEST_F(EffectScenes, ImageShakenByTheMusicWithPlasmaAndTunnelAdded)
{
    EffectSet& fx = effects();
    Bitmap& out = expectedScreen.bitmap();
    Bitmap& work = expectedScratch.bitmap();
    for (float t : {112.0f, 117.25f}) {
        copyPixels(scratch.bitmap(), work);
        screen.clear();
        expectedScreen.clear();
        schedule.renderScene(t);

        // Silence: image 5 five pixels up.
        blitScaled(imageTable()[5], out, 0, -5, 160, 120, 0, 255);
        fx.plasma.render(work, t);
        blitScaled(work, out, 0, 0, 160, 120, 128, 255);
        fx.tunnel.render(work, t);
        blitScaled(work, out, 0, 0, 160, 120, 128, 255);
        EXPECT_TRUE(samePixels(screen.bitmap(), out)) << t;
    }
}

TEST_F(EffectScenes, MetaballsFillTheScratchCanvasAtTheMusicTime)
{
    const auto metaballs = std::make_unique<MetaballsEffect>();
    for (float t : {48.0f, 50.0f, 55.5f}) {
        schedule.renderScene(t);
        // Silence: the metaballs run at t itself.
        metaballs->render(expectedScratch.bitmap(), t);
        EXPECT_TRUE(samePixels(scratch.bitmap(), expectedScratch.bitmap())) << t;
    }
}

} // namespace
