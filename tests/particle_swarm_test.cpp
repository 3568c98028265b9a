#include "effects/particle_swarm.h"
#include "effects/particle_swarm_detail.h"

#include "canvas/bitmap.h"
#include "canvas/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// A picture whose every pixel tells where it came from.
struct Picture : OwnedBitmap {
    Picture(int width, int height);
};

Picture::Picture(int width, int height) : OwnedBitmap(width, height)
{
    OwnedBitmap& picture = *this;
    // Red and green hold the low eight bits of x and y, and blue holds the higher bits of both, so
    // positions beyond 255 stay distinct. Pixel (300, 600) becomes 44, 88 and 1 | 2 << 4 = 33.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.at(x, y) = makePixel(x & 255, y & 255, (x >> 8) | (y >> 8) << 4, 255);
}

// A swarm drawing from random over the record background points to, read at every frame
// (null: an empty record).
struct SwarmOver {
    std::unique_ptr<ParticleSwarm> swarm;
    const Bitmap* background;
    ParticleSwarm* operator->() const { return swarm.get(); }
    void render(Bitmap& target, float t) const { swarm->renderWithImage(target, background ? *background : Bitmap{}, t); }
};

SwarmOver makeSwarm(Random& random, const Bitmap* background)
{
    return SwarmOver{createParticleSwarm(random), background};
}

SwarmParticle liveAt(float x, float y)
{
    // The previous position equals the current one, which means zero velocity, and a push factor
    // of 1 leaves the obstacle push unscaled.
    return SwarmParticle{1, x, y, x, y, 1.0f};
}

constexpr Pixel BLACK = 0;

// The particles drawn as a frame draws them, standing still: at rest (previous position equal
// to the position), without time passing and far above any obstacle, a step leaves them where
// they are.
void drawParticles(Bitmap& target, SwarmParticle* particles, std::int32_t count, ViewOrigin origin)
{
    // The camera y of 0 also matters: particles with y above 240 would die in the step.
    drawSwarmFrame(target, nullptr, particles, count, 0.0f, 0.0f, origin);
}

// One step of the particles, as a frame takes it (without a canvas, nothing is drawn).
void stepParticles(SwarmParticle* particles, std::int32_t count, float dt, float cameraY)
{
    Bitmap none{};
    drawSwarmFrame(none, nullptr, particles, count, dt, cameraY, ViewOrigin{0, 0});
}

TEST(ParticleSwarm, Random01XorsTheBytesOfOneDraw)
{
    Random random;
    random.srand(1);  // 41 -> 41; 18467 = 0x4823 -> 0x48 ^ 0x23 = 107; 6334 = 0x18BE -> 166
    EXPECT_EQ(random01(random), 0.16078431904315948f);
    EXPECT_EQ(random01(random), 0.41960787773132324f);
    EXPECT_EQ(random01(random), 0.6509804129600525f);
    random.srand(1);
    EXPECT_EQ(randomRange(random, 1.0f, 1.05f), 1.0080392360687256f);
}

TEST(ParticleSwarm, CreationDrawsOnePushFactorPerSlot)
{
    Random random;
    random.srand(1);
    for (int i = 0; i < ParticleSwarm::CAPACITY; ++i)
        random.rand();
    const int next = random.rand();

    random.srand(1);
    const auto swarm = makeSwarm(random, nullptr);
    ASSERT_NE(swarm.swarm, nullptr);
    EXPECT_EQ(random.rand(), next);
    EXPECT_EQ(swarm->count(), 0);
    EXPECT_EQ(swarm->particles()[0].pushFactor, 1.0080392360687256f);
    for (int i = 0; i < ParticleSwarm::CAPACITY; ++i) {
        const SwarmParticle& p = swarm->particles()[i];
        ASSERT_EQ(p.alive, 0);
        ASSERT_TRUE(p.pushFactor >= 1.0f && p.pushFactor <= 1.05f) << i;
    }
}

TEST(ParticleSwarm, CameraFollowsItsKeyframes)
{
    Random random;
    const struct {
        float t;
        float x, y;
    } cases[] = {
        {0.0f, 100.0f, 53.0f},    {10.5f, 94.5f, 143.5f}, {12.0f, 89.0f, 234.0f},  {13.5f, 157.0f, 280.0f},
        {19.0f, 106.0f, 454.6666564941406f}, {23.5f, 149.0f, 540.0f}, {25.0f, 184.0f, 540.0f}, {40.0f, 184.0f, 540.0f},
    };
    OwnedBitmap canvas(160, 120);
    for (const auto& c : cases) {
        const auto swarm = makeSwarm(random, nullptr);
        swarm.render(canvas.bitmap(), 50.0f);
        swarm.render(canvas.bitmap(), 50.0f + c.t);  // one step of c.t seconds
        EXPECT_EQ(swarm->cameraX(), c.x) << "t = " << c.t;
        EXPECT_EQ(swarm->cameraY(), c.y) << "t = " << c.t;
    }
}

TEST(ParticleSwarm, ViewOriginAndBackgroundPlacement)
{
    Random random;
    EXPECT_EQ(swarmViewOrigin(100.0f, 53.0f).ox, 20);
    EXPECT_EQ(swarmViewOrigin(100.0f, 53.0f).oy, -7);
    EXPECT_EQ(swarmViewOrigin(79.5f, 59.5f).ox, 0);  // trunc toward zero
    EXPECT_EQ(swarmViewOrigin(79.5f, 59.5f).oy, 0);

    const Picture background(320, 640);
    OwnedBitmap canvas(160, 120);
    canvas.at(5, 3) = makePixel(9, 9, 9, 9);  // render starts from a cleared target
    const auto swarm = makeSwarm(random, &background.bitmap());
    swarm.render(canvas.bitmap(), 0.0f);  // camera (100, 53): the picture's (0, 0) lands at (-20, 7)
    EXPECT_EQ(canvas.at(5, 3), BLACK);
    EXPECT_EQ(canvas.at(159, 6), BLACK);
    EXPECT_EQ(canvas.at(0, 7), blendAlpha(0, background.at(20, 0), 255));
    EXPECT_EQ(canvas.at(159, 119), blendAlpha(0, background.at(179, 112), 255));
}

// A frame's background, at every kind of placement, is what clearing the target and blitting
// the picture at the view give: pictures with every alpha beside runs of opaque pixels (four at
// a time and not), with every channel value when opaque, as wide as the target or wider or
// narrower, on targets of odd widths. The view puts the picture's corner inside the target, on
// it, far off on each side, and lets only one row or one column show.
TEST(ParticleSwarm, BackgroundIsTheBlitOverBlackAtEveryPlacement)
{
    const auto mixed = [](int width, int height) {
        OwnedBitmap picture(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int k = y * width + x;
                const std::uint32_t alpha = (k / 4) % 3 == 0 ? 255 : (k * 7 + y) & 255; // opaque runs of 4
                picture.at(x, y) = makePixel(k & 255, (k * 5 + 128) & 255, (255 - k * 3) & 255, alpha);
            }
        return picture;
    };
    const auto opaque = [](int width, int height) {
        OwnedBitmap picture(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int k = y * width + x;
                picture.at(x, y) = makePixel(k & 255, (k + 127) & 255, (255 - k) & 255, 255);
            }
        return picture;
    };
    const OwnedBitmap pictures[] = {mixed(37, 23), opaque(64, 9), mixed(161, 121), opaque(320, 200), mixed(3, 2)};
    const struct {
        std::int32_t width, height;
    } targets[] = {{160, 120}, {7, 5}, {1, 1}, {161, 3}};
    for (const OwnedBitmap& picture : pictures)
        for (const auto& t : targets) {
            const std::int32_t w = picture.bitmap().width, h = picture.bitmap().height;
            const ViewOrigin origins[] = {{0, 0},          {-3, -2},         {5, 1},           {w - 1, h - 1},
                                          {-t.width + 1, 0}, {0, -t.height + 1}, {w - 7, -2},   {-200, 0},
                                          {0, 5000},       {w, 0},           {-2000000000, 7}, {3, 2000000000}};
            for (const ViewOrigin& origin : origins) {
                OwnedBitmap expected(t.width, t.height);
                blitScaled(picture.bitmap(), expected.bitmap(), -origin.ox, -origin.oy, w, h, 0, 255);
                OwnedBitmap actual(t.width, t.height);
                for (std::int32_t y = 0; y < t.height; ++y)
                    for (std::int32_t x = 0; x < t.width; ++x)
                        actual.at(x, y) = makePixel(9, 9, 9, 9); // cleared first
                drawSwarmFrame(actual.bitmap(), &picture.bitmap(), nullptr, 0, 0.0f, 0.0f, origin);
                ASSERT_EQ(0, std::memcmp(actual.bitmap().pixels, expected.bitmap().pixels,
                                         sizeof(Pixel) * static_cast<std::size_t>(t.width) * t.height))
                    << "picture " << w << "x" << h << " target " << t.width << "x" << t.height << " view " << origin.ox
                    << "," << origin.oy;
            }
        }
}

TEST(ParticleSwarm, BackgroundIsReadAtEveryFrame)
{
    Random random;
    Bitmap slot;  // empty at creation, like an image slot not yet filled
    const auto swarm = makeSwarm(random, &slot);
    OwnedBitmap canvas(160, 120);
    swarm.render(canvas.bitmap(), 0.0f);
    EXPECT_EQ(canvas.at(80, 60), BLACK);

    const Picture picture(320, 640);
    slot = picture.bitmap();
    swarm.render(canvas.bitmap(), 0.0f);
    EXPECT_EQ(canvas.at(80, 60), blendAlpha(0, picture.at(100, 53), 255));
}

TEST(ParticleSwarm, ParticleAtTheSourceIsDrawnAsAPlus)
{
    OwnedBitmap canvas(160, 120);
    SwarmParticle p = liveAt(105.0f, 50.0f);
    drawParticles(canvas.bitmap(), &p, 1, ViewOrigin{20, -7});
    // World (105, 50) minus the origin (20, -7) is canvas (85, 57). The centre gets the strong
    // tint and its four neighbours a weaker one.
    EXPECT_EQ(canvas.at(85, 57), makePixel(20, 16, 0, 255));
    for (const auto& [x, y] : {std::pair{84, 57}, {86, 57}, {85, 56}, {85, 58}})
        EXPECT_EQ(canvas.at(x, y), makePixel(6, 5, 0, 255)) << x << ", " << y;
    EXPECT_EQ(canvas.at(84, 56), BLACK);
    EXPECT_EQ(canvas.at(87, 57), BLACK);
}

TEST(ParticleSwarm, ThirteenParticlesSaturateRed)
{
    OwnedBitmap canvas(160, 120);
    std::vector<SwarmParticle> particles(13, liveAt(40.5f, 30.9f));
    drawParticles(canvas.bitmap(), particles.data(), 13, ViewOrigin{0, 0});
    // Thirteen centres add 13 * 20 = 260 to red, which stops at 255 instead of wrapping, and 13 *
    // 16 = 208 to green. The neighbour gets 13 * 6 = 78 and 13 * 5 = 65.
    EXPECT_EQ(canvas.at(40, 30), makePixel(255, 208, 0, 255));
    EXPECT_EQ(canvas.at(41, 30), makePixel(78, 65, 0, 255));
    // Each channel adds tint * 30 >> 8: green gets 144 * 30 >> 8 = 16 on top of 1, red passes 255
    // and is held there, and alpha is set to 255.
    EXPECT_EQ(addTint(makePixel(250, 1, 2, 3), 0xFF0090B0, 30), makePixel(255, 17, 2, 255));
}

TEST(ParticleSwarm, BorderAndDeadParticlesAreNotDrawn)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The plus needs a neighbour on each side, so the centre has to fall in columns 1 to 158 and
    // rows 1 to 118 after truncation. NaN, infinity and 3e9 do not fit a 32-bit int, and
    // converting them is undefined in C++, so they have to be rejected before any such conversion.
    const struct {
        float x, y;
        bool drawn;
    } cases[] = {
        {0.0f, 60.0f, false},  {159.0f, 60.0f, false}, {80.0f, 0.0f, false},  {80.0f, 119.0f, false},
        {1.0f, 60.0f, true},   {158.9f, 60.0f, true},  {80.0f, 1.0f, true},   {80.0f, 118.5f, true},
        {-0.5f, 60.0f, false}, {nan, 60.0f, false},    {80.0f, inf, false},   {3e9f, 60.0f, false},
        {80.0f, -1e20f, false},
    };
    for (const auto& c : cases) {
        OwnedBitmap canvas(160, 120);
        SwarmParticle p = liveAt(c.x, c.y);
        drawParticles(canvas.bitmap(), &p, 1, ViewOrigin{0, 0});
        bool touched = false;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                touched |= canvas.at(x, y) != BLACK;
        EXPECT_EQ(touched, c.drawn) << c.x << ", " << c.y;
    }

    OwnedBitmap canvas(160, 120);
    SwarmParticle dead = liveAt(80.0f, 60.0f);
    dead.alive = 0;
    drawParticles(canvas.bitmap(), &dead, 1, ViewOrigin{0, 0});
    EXPECT_EQ(canvas.at(80, 60), BLACK);
}

// Canvases too small for a plus anywhere, or for one only at (1, 1): a frame draws nothing
// outside them, also where it takes the particles in blocks.
TEST(ParticleSwarm, TinyCanvasesAreDrawnOnlyInside)
{
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {1, 120}, {160, 1}, {2, 2}, {2, 50}, {3, 3}, {3, 1}};
    constexpr Pixel GUARD = 0x12345678;
    constexpr std::size_t MARGIN = 1024;
    for (const auto& size : sizes) {
        const std::size_t area = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
        // Sixteen particles at rest on and around every pixel of the canvas's top-left 4x4.
        std::vector<SwarmParticle> start;
        for (int k = 0; k < 16; ++k)
            start.push_back(liveAt(500.0f + static_cast<float>(k % 4) + 0.5f, 100.0f + static_cast<float>(k / 4) + 0.5f));
        // Particles as many as the widest block twice, in one frame (a frame clears the canvas).
        std::vector<Pixel> memory(MARGIN + area + MARGIN, GUARD);
        std::fill(memory.begin() + MARGIN, memory.begin() + MARGIN + static_cast<std::ptrdiff_t>(area), BLACK);
        Bitmap canvas{size.width, size.height, memory.data() + MARGIN};
        drawParticles(canvas, start.data(), static_cast<std::int32_t>(start.size()), ViewOrigin{500, 100});
        for (std::size_t i = 0; i < MARGIN; ++i) {
            ASSERT_EQ(memory[i], GUARD) << size.width << "x" << size.height << ", " << MARGIN - i << " before";
            ASSERT_EQ(memory[MARGIN + area + i], GUARD) << size.width << "x" << size.height << ", " << i << " after";
        }
        for (std::size_t i = 0; i < area; ++i) {
            // The only plus that fits: centred on (1, 1) of the 3x3, corners left black.
            const bool lit = size.width == 3 && size.height == 3 && (i % 2 == 1 || i == 4);
            EXPECT_EQ(memory[MARGIN + i] != BLACK, lit) << size.width << "x" << size.height << ", pixel " << i;
        }
    }
}

TEST(ParticleSwarm, ObstaclesPushOutwardFromInsideOnly)
{
    // Obstacle 0 has radius 60. From half way, 30 to the right of the centre, the factor is 3600 /
    // (900 + 3600) - 0.5 = 0.3 and the point moves 30 * 0.3 = 9 outward, from 119 to 128. At the
    // centre the offset is zero and on the rim the factor is zero, so neither moves.
    const struct {
        const char* name;
        Vec2 in;
        float pushFactor;
        Vec2 out;
    } cases[] = {
        {"centre of obstacle 0", {89.0f, 234.0f}, 1.0f, {89.0f, 234.0f}},
        {"rim of obstacle 0", {149.0f, 234.0f}, 1.0f, {149.0f, 234.0f}},
        {"just outside obstacle 0", {149.01f, 234.0f}, 1.0f, {149.01f, 234.0f}},
        {"half way in obstacle 0", {119.0f, 234.0f}, 1.0f, {128.0f, 234.0f}},
        {"above centre of obstacle 0", {89.0f, 204.0f}, 1.05f, {89.0f, 194.5500030517578f}},
        {"next to the centre", {89.5f, 234.0f}, 1.0f, {89.74996185302734f, 234.0f}},
        {"centre of obstacle 3", {154.0f, 520.0f}, 1.0f, {154.0f, 520.0f}},
        {"inside obstacle 2", {82.0f, 402.0f}, 1.0f, {82.0f, 396.0f}},
    };
    for (const auto& c : cases) {
        const Vec2 out = pushOutOfObstacles(c.in, c.pushFactor);
        EXPECT_EQ(out.x, c.out.x) << c.name;
        EXPECT_EQ(out.y, c.out.y) << c.name;
    }
}

// The obstacles one after another, each from the position the one before left, as plainly
// stated; the effect first tests all four at once and skips the rest when none holds the point.
Vec2 plainPush(Vec2 position, float pushFactor)
{
    for (const SwarmObstacle& obstacle : swarmObstacles) {
        const float dx = obstacle.centre.x - position.x;
        const float dy = obstacle.centre.y - position.y;
        // The products are formed in double and only the sum is rounded to float; another rounding
        // could change which points count as inside and break the exact comparison.
        const float d2 = static_cast<float>(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
        if (d2 <= obstacle.radiusSquared) {
            const double r2 = obstacle.radiusSquared;
            // Runs from half the push factor at the centre down to 0 on the rim, so the push fades
            // out without a jump.
            const float f = static_cast<float>((r2 / (d2 + r2) - 0.5) * pushFactor);
            // The offset points from the particle to the centre, so subtracting it moves the
            // particle outward.
            position.x -= dx * f;
            position.y -= dy * f;
        }
    }
    return position;
}

TEST(ParticleSwarm, PushMatchesThePlainFormulaAroundEveryObstacle)
{
    for (const SwarmObstacle& obstacle : swarmObstacles) {
        // Two pixels beyond the rim, so the grid covers points on both sides of it.
        const float reach = obstacle.radius + 2.0f;
        for (float dy = -reach; dy <= reach; dy += 0.37f)
            for (float dx = -reach; dx <= reach; dx += 0.29f) {
                const Vec2 in{obstacle.centre.x + dx, obstacle.centre.y + dy};
                for (const float pushFactor : {1.0f, 1.05f}) {
                    const Vec2 expected = plainPush(in, pushFactor);
                    const Vec2 out = pushOutOfObstacles(in, pushFactor);
                    ASSERT_EQ(out.x, expected.x) << in.x << ", " << in.y;
                    ASSERT_EQ(out.y, expected.y) << in.x << ", " << in.y;
                }
            }
        // Points exactly on the rim, where d2 equals the radius squared.
        for (const Vec2 d : {Vec2{obstacle.radius, 0.0f}, Vec2{0.0f, -obstacle.radius}, Vec2{-obstacle.radius, 0.0f}}) {
            const Vec2 in{obstacle.centre.x + d.x, obstacle.centre.y + d.y};
            EXPECT_EQ(pushOutOfObstacles(in, 1.0f).x, plainPush(in, 1.0f).x);
            EXPECT_EQ(pushOutOfObstacles(in, 1.0f).y, plainPush(in, 1.0f).y);
        }
    }
}

TEST(ParticleSwarm, VerletStepWithGravityDampingAndObstacles)
{
    const float dt = 1.0f / 60.0f;
    SwarmParticle particles[3] = {
        {1, 105.0f, 50.0f, 105.01171875f, 49.5f, 1.0f},
        {1, 100.0f, 200.0f, 99.5f, 199.0f, 1.02f},  // runs into obstacle 0
        {0, 1.0f, 2.0f, 3.0f, 4.0f, 1.0f},          // dead slots stay as they are
    };
    stepParticles(particles, 3, dt, 53.0f);
    // The particle repeats its last move, -0.01171875 in x and 0.5 in y, and gravity adds 10 * dt
    // * dt = 0.00278 to y.
    EXPECT_EQ(particles[0].x, 104.98828125f);
    EXPECT_EQ(particles[0].y, 50.502777099609375f);
    // Damping: the stored previous position is the old one plus a thousandth of the move, so the
    // next step carries slightly less speed.
    EXPECT_EQ(particles[0].prevX, 104.99998474121094f);
    EXPECT_EQ(particles[0].prevY, 50.00050354003906f);
    // The plain move ends at (100.5, 201.0028), inside obstacle 0, and the push then carries it up
    // and to the right.
    EXPECT_EQ(particles[1].x, 103.39405822753906f);
    EXPECT_EQ(particles[1].y, 192.69879150390625f);
    // Taken from the move before the push, 100 + 0.5 * 0.001, so the displacement by the obstacle
    // becomes velocity in the next step.
    EXPECT_EQ(particles[1].prevX, 100.00050354003906f);
    EXPECT_EQ(particles[1].prevY, 200.00100708007812f);
    EXPECT_EQ(particles[2].x, 1.0f);
    EXPECT_EQ(particles[2].prevY, 4.0f);
}

TEST(ParticleSwarm, ParticleDiesMoreThan240PixelsBelowTheCamera)
{
    SwarmParticle particles[2] = {liveAt(10.0f, 293.0f), liveAt(10.0f, 293.5f)};  // clear of the obstacles
    // With dt 0 and particles at rest the given heights are the ones tested, against 53 + 240 =
    // 293.
    stepParticles(particles, 2, 0.0f, 53.0f);
    EXPECT_EQ(particles[0].alive, 1);  // exactly 240 below
    EXPECT_EQ(particles[1].alive, 0);
}

// The death line in blocks and one at a time, for cameras where the difference in double
// rounds onto the line or is not a number: particles at rest on the floats around
// cameraY + 240, and at the ends of the float range.
TEST(ParticleSwarm, DeathLineIsTheSameInBlocks)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float cameraY : {300.0f, 299.99998f, -0.0f, 1e-30f, -1e-30f, 1e-5f, 0.3f, -240.0f, 1e9f, -1e9f, 3.4e38f, -3.4e38f, inf,
                                -inf, nan}) {
        std::vector<SwarmParticle> start;
        const float line = static_cast<float>(static_cast<double>(cameraY) + 240.0);
        float below = line, above = line;
        for (int k = 0; k < 6; ++k) {
            start.push_back(SwarmParticle{1, 1000.0f, below, 1000.0f, below, 1.0f});
            start.push_back(SwarmParticle{1, 1000.0f, above, 1000.0f, above, 1.0f});
            below = std::nextafter(below, -inf);
            above = std::nextafter(above, inf);
        }
        for (const float y : {inf, -inf, nan, 3.4e38f, -3.4e38f, 0.0f, -0.0f, 1e-30f})
            start.push_back(SwarmParticle{1, 1000.0f, y, 1000.0f, y, 1.0f});
        std::vector<SwarmParticle> together = start;
        stepParticles(together.data(), static_cast<std::int32_t>(together.size()), 0.0f, cameraY);
        for (std::size_t i = 0; i < start.size(); ++i) {
            SwarmParticle alone = start[i];
            stepParticles(&alone, 1, 0.0f, cameraY);
            // Where the step left it (doubling the largest floats overflows).
            const bool dies = static_cast<double>(alone.y) - cameraY > 240.0;
            EXPECT_EQ(alone.alive == 0, dies) << "camera " << cameraY << ", y " << start[i].y;
            EXPECT_EQ(together[i].alive, alone.alive) << "camera " << cameraY << ", y " << start[i].y;
        }
    }
}

TEST(ParticleSwarm, FirstParticleAfter3Point0006Seconds)
{
    Random random;
    OwnedBitmap canvas(160, 120);
    const auto early = makeSwarm(random, nullptr);
    early.render(canvas.bitmap(), 0.0f);
    early.render(canvas.bitmap(), 3.0005f);
    EXPECT_EQ(early->count(), 0);

    random.srand(1);
    const auto swarm = makeSwarm(random, nullptr);
    swarm.render(canvas.bitmap(), 0.0f);
    EXPECT_EQ(swarm->count(), 0);
    swarm.render(canvas.bitmap(), 3.0006f);
    ASSERT_EQ(swarm->count(), 1);
    // Spawned at (105.26415, 52.673256) with prevX 105.22474, then moved by one step of 3.0006 s.
    const SwarmParticle& p = swarm->particles()[0];
    EXPECT_EQ(p.alive, 1);
    EXPECT_EQ(p.x, 105.3035659790039f);
    EXPECT_EQ(p.y, 142.70925903320312f);
    EXPECT_EQ(p.prevX, 105.26419067382812f);
    EXPECT_EQ(p.prevY, 52.76329040527344f);
}

TEST(ParticleSwarm, PoolRunsOutAndHugeStepsEnd)
{
    Random random;
    OwnedBitmap canvas(160, 120);
    const auto swarm = makeSwarm(random, nullptr);
    swarm.render(canvas.bitmap(), 0.0f);
    swarm.render(canvas.bitmap(), 40.0f);
    EXPECT_EQ(swarm->count(), ParticleSwarm::CAPACITY);

    const auto jumped = makeSwarm(random, nullptr);
    jumped.render(canvas.bitmap(), 0.0f);
    jumped.render(canvas.bitmap(), 1e30f);
    EXPECT_EQ(jumped->count(), ParticleSwarm::CAPACITY);
    EXPECT_EQ(jumped->cameraX(), 184.0f);
}

TEST(ParticleSwarm, RenderWithoutImageIsTheInheritedNoOp)
{
    Random random;
    OwnedBitmap canvas(160, 120);
    const auto swarm = makeSwarm(random, nullptr);
    Effect& effect = *swarm.swarm;
    effect.render(canvas.bitmap(), 5.0f);
    EXPECT_EQ(canvas.at(80, 60), BLACK);
    EXPECT_EQ(swarm->cameraX(), 0.0f);  // no update happened
}

} // namespace

namespace {

std::uint32_t bitsOf(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Particles that exercise every branch of a step and a glow: on and around each obstacle's
// centre and rim, at the view's borders, dying below the camera, not finite or beyond the int32
// range, signed zeros, idle slots with leftover positions, alive flags other than 1, a spread
// of random ones over the obstacles, and some with push factors that throw them from one
// obstacle into the next.
std::vector<SwarmParticle> awkwardParticles()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<SwarmParticle> particles;
    const auto add = [&](std::uint8_t alive, float x, float y, float prevX, float prevY, float push) {
        particles.push_back(SwarmParticle{alive, x, y, prevX, prevY, push});
    };
    for (const SwarmObstacle& o : swarmObstacles) {
        add(1, o.centre.x, o.centre.y, o.centre.x, o.centre.y, 1.0f);
        add(1, o.centre.x + o.radius, o.centre.y, o.centre.x + o.radius, o.centre.y, 1.05f);
        add(1, o.centre.x, o.centre.y - o.radius, o.centre.x, o.centre.y - o.radius - 0.5f, 1.02f);
        add(1, std::nextafter(o.centre.x + o.radius, 0.0f), o.centre.y, o.centre.x + o.radius, o.centre.y, 1.0f);
        add(1, std::nextafter(o.centre.x - o.radius, 0.0f), o.centre.y, o.centre.x - o.radius, o.centre.y, 1.0f);
        add(3, o.centre.x + 0.5f, o.centre.y + 0.25f, o.centre.x, o.centre.y, 1.04f);
    }
    add(1, 20.0f, 300.0f, 20.0f, 299.0f, 1.0f);          // view border columns and rows
    add(1, 21.0f, 301.0f, 21.0f, 301.0f, 1.0f);
    add(1, 178.9f, 418.9f, 178.9f, 418.9f, 1.0f);
    add(1, 179.5f, 360.0f, 179.5f, 360.0f, 1.0f);        // on the border: not drawn
    add(1, 100.0f, 419.5f, 100.0f, 419.5f, 1.0f);
    add(1, 20.5f, 360.0f, 20.5f, 360.0f, 1.0f);
    add(1, 100.0f, 300.5f, 100.0f, 300.5f, 1.0f);
    // Runs of particles on the first and last columns and rows the plus may take, so that
    // whole blocks lie there.
    for (const Vec2 edge : {Vec2{21.0f, 350.0f}, Vec2{178.9f, 350.0f}, Vec2{100.0f, 301.0f}, Vec2{100.0f, 418.9f}})
        for (int k = 0; k < 16; ++k)
            add(1, edge.x, edge.y, edge.x, edge.y, 1.0f);
    // Whole blocks at rest across the top rim of the highest obstacle and the bottom rim of the
    // lowest, on their centre columns, and on the rows two pixels clear of them: points above or
    // below every obstacle skip the obstacle tests, the others must not.
    {
        const SwarmObstacle* top = &swarmObstacles[0];
        const SwarmObstacle* bottom = &swarmObstacles[0];
        for (const SwarmObstacle& o : swarmObstacles) {
            top = o.centre.y - o.radius < top->centre.y - top->radius ? &o : top;
            bottom = o.centre.y + o.radius > bottom->centre.y + bottom->radius ? &o : bottom;
        }
        const float topRim = top->centre.y - top->radius;
        const float bottomRim = bottom->centre.y + bottom->radius;
        for (const float offset : {-3.0f, -2.0f, -1.5f, -0.5f, 0.5f, 1.5f, 3.0f}) {
            for (int k = 0; k < 16; ++k)
                add(1, top->centre.x, topRim + offset, top->centre.x, topRim + offset, 1.0f);
            for (int k = 0; k < 16; ++k)
                add(1, bottom->centre.x, bottomRim + offset, bottom->centre.x, bottomRim + offset, 1.0f);
        }
        for (int k = 0; k < 16; ++k) // a number for y above them all, but not for x
            add(1, k == 5 ? nan : top->centre.x, topRim - 20.0f, top->centre.x, topRim - 20.0f, 1.0f);
    }
    add(1, 100.0f, 600.0f, 100.0f, 590.0f, 1.0f);        // dies below the camera
    add(1, 100.0f, 540.0f, 100.0f, 540.0f, 1.0f);        // exactly 240 below it at rest: lives
    add(1, 100.0f, 539.9f, 100.0f, 539.9f, 1.0f);
    add(1, nan, 320.0f, 100.0f, 320.0f, 1.0f);
    add(1, 100.0f, nan, 100.0f, 320.0f, 1.0f);
    add(1, inf, 320.0f, 100.0f, 320.0f, 1.0f);
    add(1, 100.0f, -inf, 100.0f, 320.0f, 1.0f);
    add(1, 3e9f, 320.0f, 3e9f, 320.0f, 1.0f);
    add(1, -1e20f, 1e20f, -1e20f, 1e20f, 1.0f);
    add(1, -0.0f, -0.0f, 0.0f, -0.0f, 1.0f);
    add(1, 1e19f, 1e19f, 0.0f, 0.0f, 1.0f);             // squares beyond the float range
    add(1, 1.5e9f, 320.0f, 1.5e9f, 320.0f, 1.0f);       // between 2^30 and 2^31
    add(1, 100.0f, -1.2e9f, 100.0f, -1.2e9f, 1.0f);
    add(1, 2000000128.0f, -2000000000.0f, 2000000128.0f, -2000000000.0f, 1.0f); // drawn from the far origin
    add(1, 2000000000.0f, -1999999872.0f, 2000000000.0f, -1999999872.0f, 1.0f);
    add(0, 89.0f, 240.0f, 88.0f, 239.0f, 1.0f);         // idle slots keep every bit
    add(0, nan, inf, -0.0f, 5.0f, 1.0f);
    add(255, 60.0f, 320.0f, 60.5f, 319.0f, 1.01f);
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<float>((state >> 8) & 0xFFFF) / 65536.0f;
    };
    for (int k = 0; k < 600; ++k) {
        const SwarmObstacle& o = swarmObstacles[k % 4];
        const float x = o.centre.x + (next() - 0.5f) * 2.4f * o.radius;
        const float y = o.centre.y + (next() - 0.5f) * 2.4f * o.radius;
        add(next() < 0.8f ? 1 : 0, x, y, x + (next() - 0.5f), y - next(), 1.0f + 0.05f * next());
    }
    // Push factors far above the demo's, which throw points out of one obstacle into another.
    for (int k = 0; k < 200; ++k) {
        const SwarmObstacle& o = swarmObstacles[k % 4];
        const float x = o.centre.x + (next() - 0.5f) * 2.0f * o.radius;
        const float y = o.centre.y + (next() - 0.5f) * 2.0f * o.radius;
        add(1, x, y, x, y, 1.0f + 60.0f * next());
    }
    return particles;
}

// into += from, pixel by pixel with saturation (a glow's pixels, added in any order).
void addGlow(OwnedBitmap& into, const OwnedBitmap& from)
{
    const Bitmap& glow = from.bitmap();
    const Pixel* pixels = glow.pixels;
    const std::size_t size = static_cast<std::size_t>(glow.width) * static_cast<std::size_t>(glow.height);
    if (std::all_of(pixels, pixels + size, [](Pixel p) { return p == 0; }))
        return;
    for (int y = 0; y < glow.height; ++y)
        for (int x = 0; x < glow.width; ++x)
            into.at(x, y) = addSaturated(into.at(x, y), from.at(x, y));
}

} // namespace

// The frame takes several particles at a time in SIMD registers where the build has them (eight
// with AVX2, four with SSE2 or WebAssembly SIMD), and the ones left over (and a frame of a single
// particle) one by one: every grouping must end each particle bit for bit in the same place and
// give the same pixels.
TEST(ParticleSwarm, ParticlesInBlocksMatchOneByOne)
{
    const std::vector<SwarmParticle> start = awkwardParticles();
    const std::int32_t total = static_cast<std::int32_t>(start.size());
    // The demo's kind of origin, and one far out, where offsets from it pass 32 bits.
    for (const ViewOrigin origin : {ViewOrigin{20, 300}, ViewOrigin{2000000000, -2000000064}})
    for (const float dt : {1.0f / 60.0f, 0.5f, 0.0f}) {
        // One at a time: each particle's end state, and the pixels all their glows add.
        std::vector<SwarmParticle> alone = start;
        OwnedBitmap glows(160, 120);
        for (std::int32_t i = 0; i < total; ++i) {
            OwnedBitmap glow(160, 120);
            drawSwarmFrame(glow.bitmap(), nullptr, &alone[static_cast<std::size_t>(i)], 1, dt, 300.0f, origin);
            addGlow(glows, glow);
        }
        // Frames of `size` particles from `first` on, all at once and split into groups
        // (groups of four never reach the eight-wide form).
        const auto check = [&](std::int32_t first, std::int32_t size, std::int32_t group) {
            std::vector<SwarmParticle> together = start;
            OwnedBitmap all(160, 120);
            for (std::int32_t g = first; g < first + size; g += group) {
                OwnedBitmap part(160, 120);
                const std::int32_t n = std::min(group, first + size - g);
                drawSwarmFrame(part.bitmap(), nullptr, &together[static_cast<std::size_t>(g)], n, dt, 300.0f, origin);
                addGlow(all, part);
            }
            for (std::int32_t i = first; i < first + size; ++i) {
                const SwarmParticle& got = together[static_cast<std::size_t>(i)];
                const SwarmParticle& want = alone[static_cast<std::size_t>(i)];
                ASSERT_EQ(got.alive, want.alive) << "particle " << i << ", dt " << dt << ", groups of " << group;
                ASSERT_EQ(bitsOf(got.x), bitsOf(want.x)) << "particle " << i << ", dt " << dt << ", groups of " << group;
                ASSERT_EQ(bitsOf(got.y), bitsOf(want.y)) << "particle " << i << ", dt " << dt << ", groups of " << group;
                ASSERT_EQ(bitsOf(got.prevX), bitsOf(want.prevX)) << "particle " << i << ", dt " << dt;
                ASSERT_EQ(bitsOf(got.prevY), bitsOf(want.prevY)) << "particle " << i << ", dt " << dt;
                ASSERT_EQ(bitsOf(got.pushFactor), bitsOf(want.pushFactor)) << "particle " << i;
            }
            if (first != 0 || size != total)
                return;
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 160; ++x)
                    ASSERT_EQ(all.at(x, y), glows.at(x, y)) << x << ", " << y << ", dt " << dt << ", groups of " << group;
        };
        check(0, total, total);
        check(0, total, 4);
        check(0, total, 15);
        check(1, 7, 7);
        check(2, 3, 3);
    }
}
