// The two particle effects over the whole timeline at the scene times of the schedule, the
// sprites at a high frame rate: falling sprites pass the int32 range, which must stay defined
// (the sanitizer build checks every conversion), and the sprite array, which grows by design,
// must stay within one particle per sprite frame.

#include "canvas/random.h"
#include "effects/particle_swarm.h"
#include "effects/sprite_particles.h"
#include "runtime/scenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Strips of one-pixel frames keep the blits cheap (sprites of 1 to 6 pixels); the positions
// are what matters here.
struct RunStrip : OwnedBitmap {
    RunStrip(int frames, std::uint32_t colour) : OwnedBitmap(frames, 1)
    {
        for (int x = 0; x < frames; ++x)
            at(x, 0) = colour | static_cast<std::uint32_t>(255 - 20 * x) << 24;
    }
};

// Every sprite scene of the timeline at 120 frames per second, with the strips and blend
// settings of the schedule.
TEST(ParticlesRun, SpritesOverTheWholeRun)
{
    Random random;
    constexpr int fps = 120;
    random.srand(1);
    const RunStrip hearts(8, 0x2020F0), hearts2(4, 0xF02020), flames(4, 0x20F0F0), stars(8, 0xF0F0F0);
    OwnedBitmap screen(160, 120);
    OwnedBitmap scratch(160, 120);
    SpriteParticles sprites(random);

    std::size_t calls = 0;
    std::size_t largestArray = 0;
    for (int k = 0;; ++k) {
        const float t = static_cast<float>(static_cast<double>(k) / fps);
        const int scene = sceneForSlot(sceneSlot(t));
        if (scene < 0)
            break;
        switch (scene) {
        case 2:
            sprites.add = 16;
            sprites.renderWithImage(screen.bitmap(), hearts.bitmap(), t);
            break;
        case 3:
            sprites.add = 64;
            sprites.renderWithImage(screen.bitmap(), stars.bitmap(), t);
            break;
        case 6:
            sprites.add = 64;
            sprites.renderWithImage(screen.bitmap(), flames.bitmap(), flameSpriteTime(t, 0.0f));
            break;
        case 9:
            sprites.renderWithImage(scratch.bitmap(), hearts2.bitmap(), t);
            break;
        default:
            continue;
        }
        ++calls;
        largestArray = std::max(largestArray, sprites.particles().size());
    }

    EXPECT_EQ(calls, 56u * fps);
    EXPECT_LE(largestArray, calls);  // one particle per call at most: bounded by the run's length

    bool beyondInt32 = false;
    for (const SpriteParticle& p : sprites.particles())
        beyondInt32 |= std::isfinite(p.y) && std::fabs(p.y) > 2147483648.0f;
    EXPECT_TRUE(beyondInt32) << "the run no longer reaches the positions this test is about";
}

// The swarm's six scene slots at 60 frames per second over its background.
TEST(ParticlesRun, SwarmOverItsScene)
{
    Random random;
    random.srand(1);
    OwnedBitmap background(320, 640);
    OwnedBitmap screen(160, 120);
    const std::unique_ptr<ParticleSwarm> swarm(createParticleSwarm(random));
    ASSERT_NE(swarm, nullptr);
    for (int k = 88 * 60; k < 112 * 60; ++k)
        swarm->renderWithImage(screen.bitmap(), background.bitmap(), static_cast<float>(k / 60.0));
    EXPECT_GT(swarm->count(), 34000);      // 21 s of emission at one particle per 0.6 ms
    EXPECT_EQ(swarm->cameraY(), 540.0f);   // on the last segment, along the bottom
    for (std::int32_t i = 0; i < swarm->count(); ++i)
        ASSERT_TRUE(std::isfinite(swarm->particles()[i].x) && std::isfinite(swarm->particles()[i].y)) << i;
}

} // namespace
