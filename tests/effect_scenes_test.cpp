// Whole frames of every scene, as the schedule draws them with the demo's own effect instances
// over fixture pictures in every slot a scene reads, in silence: the frames at 10 per second
// over the whole timeline, hashed per scene. The values were recorded from frames that were
// looked at; a change to any layer of any scene (a wrong opacity, a missing blit, a sprite
// drawn from the wrong strip) changes its scene's hash. The effects themselves are checked
// formula by formula in their own tests.

#include "audio/offline_spectrum.h"
#include "audio/spectrum.h"
#include "canvas/random.h"
#include "effect_test_support.h"
#include "effects/effect_set.h"
#include "runtime/demo.h"
#include "runtime/images.h"
#include "runtime/scenes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using effect_test::hashPixels;

// A picture of width x height with every channel a function of the position; alpha varies
// unless opaque.
OwnedBitmap pattern(std::int32_t width, std::int32_t height, std::uint32_t seed, bool opaque)
{
    OwnedBitmap picture(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t v = static_cast<std::uint32_t>(x * 7 + y * 13) ^ seed;
            picture.at(x, y) = makePixel(v & 255, (v >> 3) & 255, (x * y + seed) & 255, opaque ? 255 : (v * 5) & 255);
        }
    return picture;
}

// A strip of `frames` square sprites of side `side`: a round blob whose brightness changes
// from frame to frame.
OwnedBitmap spriteStrip(std::int32_t side, std::int32_t frames, std::uint32_t tint)
{
    OwnedBitmap strip(side * frames, side);
    const std::int32_t r = side / 2;
    for (std::int32_t f = 0; f < frames; ++f)
        for (std::int32_t y = 0; y < side; ++y)
            for (std::int32_t x = 0; x < side; ++x) {
                const std::int32_t dx = x - r;
                const std::int32_t dy = y - r;
                const std::int32_t inside = r * r - dx * dx - dy * dy;
                const std::uint32_t a = inside <= 0 ? 0 : static_cast<std::uint32_t>(inside * 255 / (r * r));
                strip.at(f * side + x, y) = makePixel(tint & 255, (tint >> 8) & 255, 255 - f * 20, a);
            }
    return strip;
}

class EffectScenes : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& table = imageTable();
        table[SLOT_FLAMES_BACKGROUND] = flames.bitmap();
        table[SLOT_TUNNEL_TEXTURE] = texture.bitmap();
        table[SLOT_VELMORA] = velmora.bitmap();
        table[SLOT_SWARM_BACKGROUND] = credits.bitmap();
        table[SLOT_CORNER_OVERLAY] = corner.bitmap();
        table[SLOT_BLUE_BACKGROUND] = blue.bitmap();
        table[SLOT_HEART_SPRITES] = hearts.bitmap();
        table[SLOT_HEART2_SPRITES] = hearts2.bitmap();
        table[SLOT_FLAME_SPRITES] = flameSprites.bitmap();
        table[SLOT_STAR_SPRITES] = stars.bitmap();
        setSpectrumOverride(silence.data());
    }
    void TearDown() override
    {
        setSpectrumOverride(nullptr);
        // The slots only borrowed the fixture's pixels.
        for (Bitmap& slot : imageTable())
            slot = Bitmap{};
    }

    OwnedBitmap flames = pattern(160, 120, 11, true);
    OwnedBitmap texture = effect_test::gridTexture();
    OwnedBitmap velmora = pattern(200, 150, 23, true);
    OwnedBitmap credits = pattern(320, 600, 37, true);
    OwnedBitmap corner = pattern(160, 120, 41, false);
    OwnedBitmap blue = pattern(160, 120, 53, true);
    OwnedBitmap hearts = spriteStrip(16, 8, 0x3080F0);
    OwnedBitmap hearts2 = spriteStrip(24, 6, 0xF08030);
    OwnedBitmap flameSprites = spriteStrip(32, 10, 0x20C0FF);
    OwnedBitmap stars = spriteStrip(8, 4, 0xFFFF80);
    std::vector<float> silence = std::vector<float>(FSOUND_SPECTRUM_SIZE, 0.0f);
};

TEST_F(EffectScenes, WholeFramesOfEveryScene)
{
    // Everything that keeps state from frame to frame starts afresh, whatever ran before in
    // this process: the sprites, the random numbers they and the swarm draw, the schedule.
    effects().sprites = SpriteParticles();
    rng::srand(1);
    Demo demo;
    demo.createSwarm();

    constexpr int SCENES = 10;
    std::uint64_t hashes[SCENES + 1];
    for (std::uint64_t& h : hashes)
        h = 14695981039346656037ull;
    for (int k = 0; k <= 1282; ++k) {
        const float t = static_cast<float>(k) / 10.0f;
        demo.renderFrame(t);
        const int scene = sceneForSlot(sceneSlot(t));
        std::uint64_t& h = hashes[scene >= 0 ? scene : SCENES];
        h = (h ^ hashPixels(demo.screen())) * 1099511628211ull;
    }

    const std::uint64_t expected[SCENES + 1] = {
        0x0e65e97607e188b1ull, 0xcdc84481be3ef308ull, 0xbca7b307c1aa3a48ull, 0xbfc04deca9a94c11ull,
        0x9ee9d81c782b4415ull, 0x6e80b4f0350376c4ull, 0xbb39176b7a3d93d9ull, 0xb1fd96ddc60fbe8bull,
        0xc6c8db3bec88887bull, 0x8370a17160f1a89bull, 0x35a5e82fae8fa2a0ull, // the last: after 128 s
    };
    for (int scene = 0; scene <= SCENES; ++scene)
        EXPECT_EQ(hashes[scene], expected[scene]) << "scene " << scene << std::hex << ": 0x" << hashes[scene];
}

} // namespace
