// The two particle effects over the whole timeline, at the scene times of the schedule and a
// high frame rate: falling sprites pass the int32 range, which must stay defined, and the
// sprite array, which grows by design, must stay within one particle per sprite frame.

#include "canvas/random.h"
#include "effects/particle_swarm.h"
#include "effects/sprite_particles.h"
#include "runtime/scenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int FRAMES_PER_SECOND = 144;

// Strips of one-pixel frames keep the blits cheap (sprites of 1 to 6 pixels); the positions
// are what matters here.
struct RunStrip : OwnedBitmap {
    RunStrip(int frames, std::uint32_t colour) : OwnedBitmap(frames, 1)
    {
        for (int x = 0; x < frames; ++x)
            at(x, 0) = colour | static_cast<std::uint32_t>(255 - 20 * x) << 24;
    }
};

TEST(ParticlesRun, WholeRunAtHighFrameRate)
{
    rng::srand(1);
    const RunStrip hearts(8, 0x2020F0), hearts2(4, 0xF02020), flames(4, 0x20F0F0), stars(8, 0xF0F0F0);
    OwnedBitmap background(320, 640);
    OwnedBitmap screen(160, 120);
    OwnedBitmap scratch(160, 120);
    SpriteParticles sprites;
    const std::unique_ptr<ParticleSwarm> swarm(createParticleSwarm(&background.bitmap()));
    ASSERT_NE(swarm, nullptr);

    std::size_t spriteCalls = 0;
    std::size_t largestArray = 0;
    std::int32_t mostSwarmSlots = 0;
    for (int k = 0;; ++k) {
        const float t = static_cast<float>(static_cast<double>(k) / FRAMES_PER_SECOND);
        const int scene = sceneForSlot(sceneSlot(t));
        if (scene < 0)
            break;
        screen.clear();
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
        case 7:
            swarm->render(screen.bitmap(), t);
            mostSwarmSlots = swarm->count();
            break;
        case 9:
            sprites.renderWithImage(scratch.bitmap(), hearts2.bitmap(), t);
            break;
        default:
            continue;
        }
        if (scene != 7)
            ++spriteCalls;
        largestArray = std::max(largestArray, sprites.particles().size());
    }

    EXPECT_EQ(spriteCalls, 56u * FRAMES_PER_SECOND);
    EXPECT_LE(largestArray, spriteCalls);
    EXPECT_GT(mostSwarmSlots, 30000);

    bool beyondInt32 = false;
    for (const SpriteParticle& p : sprites.particles())
        beyondInt32 |= std::isfinite(p.y) && std::fabs(p.y) > 2147483648.0f;
    EXPECT_TRUE(beyondInt32) << "the run no longer reaches the positions this test is about";
}

} // namespace
