// Pictures to look at, not checks: with DEMO_EFFECT_PNG_DIR set, writes frames of the
// effects and of the scenes that use them as PNG files there. Run it on its own, e.g.
//   DEMO_EFFECT_PNG_DIR=/tmp/fx build/tests/unit_tests --gtest_filter='EffectPictures*'
// (the demo's tunnel takes its texture on its first frame, so it must not have drawn before).

#include "canvas/random.h"
#include "effect_test_support.h"
#include "effects/effect_set.h"
#include "runtime/images.h"
#include "runtime/scenes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using effect_test::dumpPng;

std::string timed(const char* name, float t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s_%06.2f", name, static_cast<double>(t));
    return text;
}

TEST(EffectPictures, EachEffectAtAFewTimes)
{
    if (!effect_test::dumpingPictures())
        GTEST_SKIP() << "set DEMO_EFFECT_PNG_DIR to write the pictures";
    OwnedBitmap canvas(160, 120);

    TunnelEffect tunnel;
    Bitmap slot{256, 256, effect_test::newGridTexture()};
    tunnel.setTextureSource(&slot);
    dumpPng(slot, "texture_grid", 1);
    for (float t : {0.0f, 1.0f, 2.0f, 20.0f}) {
        tunnel.render(canvas.bitmap(), t);
        dumpPng(canvas.bitmap(), timed("tunnel", t));
    }

    rng::srand(1);
    PlasmaEffect plasma;
    OwnedBitmap plasmaTexture(256, 256);
    for (int i = 0; i < 65536; ++i)
        plasmaTexture.bitmap().pixels[i] = plasma.texture()[i] * 0x040404u | 0xFF000000u;
    dumpPng(plasmaTexture.bitmap(), "texture_plasma", 1);
    for (float t : {0.0f, 5.125f, 10.0f, 115.0f}) {
        plasma.render(canvas.bitmap(), t);
        dumpPng(canvas.bitmap(), timed("plasma", t));
    }

    const auto metaballs = std::make_unique<MetaballsEffect>();
    for (float t : {0.0f, 48.0f, 50.0f, 53.3f}) {
        metaballs->render(canvas.bitmap(), t);
        dumpPng(canvas.bitmap(), timed("metaballs", t));
    }

    NoiseEffect().render(canvas.bitmap(), 0.0f);
    dumpPng(canvas.bitmap(), "noise");
}

// Stand-ins for the pictures of slots 5 and 33: a gradient, and a corner ornament with alpha.
Pixel* newBackdrop()
{
    Pixel* pixels = new Pixel[160 * 120];
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            pixels[y * 160 + x] = makePixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(2 * y), 90, 255);
    return pixels;
}
Pixel* newCorner()
{
    Pixel* pixels = new Pixel[160 * 120]();
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            if (x + y < 40)
                pixels[y * 160 + x] = makePixel(255, 220, 120, 255);
    return pixels;
}

TEST(EffectPictures, ScenesWithTheseEffects)
{
    if (!effect_test::dumpingPictures())
        GTEST_SKIP() << "set DEMO_EFFECT_PNG_DIR to write the pictures";
    auto& table = imageTable();
    table[4] = Bitmap{256, 256, effect_test::newGridTexture()};
    table[5] = Bitmap{160, 120, newBackdrop()};
    table[33] = Bitmap{160, 120, newCorner()};

    OwnedBitmap screen(160, 120), scratch(160, 120);
    SceneSchedule schedule(screen.bitmap(), scratch.bitmap());
    for (float t : {9.0f, 14.0f, 20.0f, 49.0f, 50.0f, 60.0f, 113.0f, 121.0f, 126.0f}) {
        screen.clear();
        schedule.renderScene(t);
        dumpPng(screen.bitmap(), timed("scene", t));
    }

    // The tunnel now owns slot 4's buffer; the others go back to the test.
    table[4] = Bitmap{};
    for (int slot : {5, 33}) {
        delete[] table[static_cast<std::size_t>(slot)].pixels;
        table[static_cast<std::size_t>(slot)] = Bitmap{};
    }
}

} // namespace
