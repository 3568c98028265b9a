// Whole frames of every scene, as the schedule draws them with the demo's own effect instances
// over fixture pictures in every slot a scene reads, in silence: the frames at 10 per second
// over the whole timeline, hashed per scene. The values were recorded from frames that were
// looked at; a change to any layer of any scene (a wrong opacity, a missing blit, a sprite
// drawn from the wrong strip) changes its scene's hash. The effects themselves are checked
// formula by formula in their own tests.

#include "audio/spectrum.h"
#include "effect_test_support.h"
#include "runtime/demo.h"
#include "runtime/images.h"
#include "runtime/scenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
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
        // The slots only show the fixture's pixels, which outlive every demo of a test.
        table->show(SLOT_FLAMES_BACKGROUND, flames.bitmap());
        table->show(SLOT_TUNNEL_TEXTURE, texture.bitmap());
        table->show(SLOT_VELMORA, velmora.bitmap());
        table->show(SLOT_SWARM_BACKGROUND, credits.bitmap());
        table->show(SLOT_CORNER_OVERLAY, corner.bitmap());
        table->show(SLOT_BLUE_BACKGROUND, blue.bitmap());
        table->show(SLOT_HEART_SPRITES, hearts.bitmap());
        table->show(SLOT_HEART2_SPRITES, hearts2.bitmap());
        table->show(SLOT_FLAME_SPRITES, flameSprites.bitmap());
        table->show(SLOT_STAR_SPRITES, stars.bitmap());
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
    std::shared_ptr<ImageTable> table = std::make_shared<ImageTable>();
};

TEST_F(EffectScenes, WholeFramesOfEveryScene)
{
    Demo demo(table);

    constexpr int SCENES = 10;
    std::uint64_t hashes[SCENES + 1];
    for (std::uint64_t& h : hashes)
        h = 14695981039346656037ull;
    for (int k = 0; k <= 1282; ++k) {
        const float t = static_cast<float>(k) / 10.0f;
        renderFrame(demo, t, silence.data());
        const int scene = sceneForSlot(sceneSlot(t));
        std::uint64_t& h = hashes[scene >= 0 ? scene : SCENES];
        h = (h ^ hashPixels(demo.screen())) * 1099511628211ull;
    }

    // Scenes 2, 3, 6, 7 and 9 draw random numbers (the sprites, the swarm): their values follow
    // the program's order, in which those draws come right after the effect tables'.
    const std::uint64_t expected[SCENES + 1] = {
        0x0e65e97607e188b1ull, 0xcdc84481be3ef308ull, 0xb1068045edcc931dull, 0xec4f08c95cdffd29ull,
        0x9ee9d81c782b4415ull, 0x6e80b4f0350376c4ull, 0x2eeeb17d711ea3fcull, 0xd6a3003a607c31f4ull,
        0xc6c8db3bec88887bull, 0xb9288ea5230f79b9ull, 0x35a5e82fae8fa2a0ull, // the last: after 128 s
    };
    for (int scene = 0; scene <= SCENES; ++scene)
        EXPECT_EQ(hashes[scene], expected[scene]) << "scene " << scene << std::hex << ": 0x" << hashes[scene];
}

// A spectrum that changes from frame to frame, so the scenes and sprites that follow the music move.
std::vector<float> spectrumOfFrame(int k)
{
    std::vector<float> bins(FSOUND_SPECTRUM_SIZE);
    for (int b = 0; b < FSOUND_SPECTRUM_SIZE; ++b)
        bins[static_cast<std::size_t>(b)] = static_cast<float>(0.5 + 0.5 * std::sin(0.37 * k + 0.11 * b));
    return bins;
}

// Two demo values in one process draw the same frames as one value alone: their frames are
// interleaved, each value drawing the whole timeline at 20 per second with a moving spectrum,
// and every frame of both equals the lone value's.
TEST_F(EffectScenes, TwoDemoValuesDrawTheSameFramesAsOneAlone)
{
    constexpr int FRAMES = 2562;
    std::vector<std::uint64_t> alone;
    {
        Demo demo(table);
        for (int k = 0; k < FRAMES; ++k) {
            renderFrame(demo, static_cast<float>(k) / 20.0f, spectrumOfFrame(k).data());
            alone.push_back(hashPixels(demo.screen()));
        }
    }

    Demo first(table);
    Demo second(table);
    for (int k = 0; k < FRAMES; ++k) {
        const float t = static_cast<float>(k) / 20.0f;
        const std::vector<float> bins = spectrumOfFrame(k);
        renderFrame(first, t, bins.data());
        renderFrame(second, t, bins.data());
        ASSERT_EQ(hashPixels(first.screen()), alone[static_cast<std::size_t>(k)]) << "first value, frame " << k;
        ASSERT_EQ(hashPixels(second.screen()), alone[static_cast<std::size_t>(k)]) << "second value, frame " << k;
    }

    // A new value made while another is halfway (as the player makes one to seek), sharing its
    // pictures: it starts from the beginning, and the older one goes on undisturbed.
    Demo older(table);
    for (int k = 0; k < FRAMES / 2; ++k)
        renderFrame(older, static_cast<float>(k) / 20.0f, spectrumOfFrame(k).data());
    Demo newer(older.sharedImages());
    for (int k = 0; k < FRAMES / 2; ++k) {
        const int j = k + FRAMES / 2;
        renderFrame(older, static_cast<float>(j) / 20.0f, spectrumOfFrame(j).data());
        renderFrame(newer, static_cast<float>(k) / 20.0f, spectrumOfFrame(k).data());
        ASSERT_EQ(hashPixels(older.screen()), alone[static_cast<std::size_t>(j)]) << "older value, frame " << j;
        ASSERT_EQ(hashPixels(newer.screen()), alone[static_cast<std::size_t>(k)]) << "newer value, frame " << k;
    }
}

} // namespace
