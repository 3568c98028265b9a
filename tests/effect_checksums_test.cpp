// Whole-frame checksums of the effects at a handful of times, recorded from frames that were
// looked at and that match the worked examples (and, for the metaballs, the formula pixel for
// pixel). Any change to a single pixel, by an optimisation or otherwise, shows up here.

#include "canvas/random.h"
#include "effect_test_support.h"
#include "effects/metaballs.h"
#include "effects/noise.h"
#include "effects/plasma.h"
#include "effects/tunnel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

using effect_test::hashPixels;

struct Frame {
    float t;
    std::uint64_t checksum;
};

TEST(EffectChecksums, Tunnel)
{
    TunnelEffect tunnel;
    const OwnedBitmap texture = effect_test::gridTexture();
    const Frame frames[] = {
        {0.0f, 0x2ab249d186e13a5eull},
        {1.0f, 0x380d9108816e9ae7ull},
        {2.0f, 0x6589bf57fd58d38full},
        {20.0f, 0x7cee6b95f7bc24fcull},
        {60.5f, 0x8d1b9977b7762a85ull},
        {127.9f, 0xb32efa3ca0434cafull},
    };
    OwnedBitmap canvas(160, 120);
    for (const Frame& frame : frames) {
        tunnel.renderWithImage(canvas.bitmap(), texture.bitmap(), frame.t);
        EXPECT_EQ(hashPixels(canvas.bitmap()), frame.checksum) << "t " << frame.t;
    }
}

TEST(EffectChecksums, Plasma)
{
    Random random;
    random.srand(1);
    PlasmaEffect plasma(random);
    const Frame frames[] = {
        {0.0f, 0xf1bd3f2776579ccbull},
        {5.12f, 0xdcd612ac410dcfb3ull},
        {5.125f, 0x78533a5c9fb9d443ull},
        {10.0f, 0xf33db16347f57053ull},
        {115.0f, 0x4846a8e3b2f53fbbull},
    };
    OwnedBitmap canvas(160, 120);
    for (const Frame& frame : frames) {
        plasma.render(canvas.bitmap(), frame.t);
        EXPECT_EQ(hashPixels(canvas.bitmap()), frame.checksum) << "t " << frame.t;
    }
}

TEST(EffectChecksums, Metaballs)
{
    const auto metaballs = std::make_unique<MetaballsEffect>();
    const Frame frames[] = {
        {0.0f, 0xb468091b19623b4dull},
        {48.0f, 0x436143c7f48ff4baull},
        {50.0f, 0x0345fbac6574e4d1ull},
        {53.3f, 0x8e210ec32a346304ull},
        {55.99f, 0x77a85d517e67620aull},
    };
    OwnedBitmap canvas(160, 120);
    for (const Frame& frame : frames) {
        metaballs->render(canvas.bitmap(), frame.t);
        EXPECT_EQ(hashPixels(canvas.bitmap()), frame.checksum) << "t " << frame.t;
    }
}

TEST(EffectChecksums, Noise)
{
    Random random;
    random.srand(1);
    OwnedBitmap canvas(160, 120);
    NoiseEffect(random).render(canvas.bitmap(), 0.0f);
    EXPECT_EQ(hashPixels(canvas.bitmap()), 0x544c55877fa06146ull);
}

} // namespace
