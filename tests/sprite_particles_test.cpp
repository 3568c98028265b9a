#include "effects/sprite_particles.h"

#include "canvas/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

const std::vector<float> silence(512, 0.0f);

// A strip of `frames` square frames of `size` pixels; frame i is opaque and coloured
// (40 * (i + 1), 255 - 30 * i, 7 * i) so each frame can be told apart.
struct Strip : OwnedBitmap {
    Strip(int frames, int size);
};

Strip::Strip(int frames, int size) : OwnedBitmap(frames * size, size)
{
    OwnedBitmap& strip = *this;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < frames * size; ++x) {
            const std::uint32_t i = static_cast<std::uint32_t>(x / size);
            strip.at(x, y) = makePixel(40 * (i + 1), 255 - 30 * i, 7 * i, 255);
        }
}

bool sameCanvas(const OwnedBitmap& a, const OwnedBitmap& b)
{
    for (int y = 0; y < a.bitmap().height; ++y)
        for (int x = 0; x < a.bitmap().width; ++x)
            if (a.at(x, y) != b.at(x, y))
                return false;
    return true;
}

bool blank(const OwnedBitmap& canvas)
{
    OwnedBitmap empty(canvas.bitmap().width, canvas.bitmap().height);
    return sameCanvas(canvas, empty);
}

SpriteParticle particleAt(float x, float y, int frame)
{
    return SpriteParticle{x, y, 0.0f, 0.0f, frame, 1.0f};
}

TEST(SpriteParticles, EmissionPointFollowsTheLissajousPath)
{
    Random random;
    const struct {
        float t;
        float x, y;
    } cases[] = {{0.0f, 0.0f, 0.0f}, {1.0f, 18.0f, 23.0f}, {2.0f, 34.0f, 35.0f}, {10.0f, -36.0f, 23.0f}};
    for (const auto& c : cases) {
        SpriteParticles sprites(random);
        sprites.update(c.t, silence.data());
        ASSERT_EQ(sprites.particles().size(), 1u);
        EXPECT_EQ(sprites.particles()[0].x, c.x) << "t = " << c.t;
        EXPECT_EQ(sprites.particles()[0].y, c.y) << "t = " << c.t;
    }
}

TEST(SpriteParticles, NewParticleTakesTwoDrawsAndStartsAtFrameZero)
{
    Random random;
    random.srand(1);  // draws 41, 18467: speeds (1 - 10) * 0.1f and (7 - 10) * 0.1f, rounded once
    const Strip strip(8, 32);
    OwnedBitmap canvas(160, 120);
    SpriteParticles sprites(random);
    sprites.renderWithImage(canvas.bitmap(), strip.bitmap(), 1.0f);
    const SpriteParticle& p = sprites.particles()[0];
    EXPECT_EQ(p.vx, -0.9000000357627869f);
    EXPECT_EQ(p.vy, -0.30000001192092896f);
    EXPECT_EQ(p.frame, 0);
    EXPECT_EQ(p.life, 0.3f);
    EXPECT_EQ(sprites.lastTime(), 1.0f);
}

TEST(SpriteParticles, FirstUpdateAndUpdateAfterTimeZeroDoNotMove)
{
    Random random;
    SpriteParticles sprites(random);
    sprites.update(0.0f, silence.data());
    sprites.update(5.0f, silence.data());  // lastTime 0 counts as no previous update: dt 0
    ASSERT_EQ(sprites.particles().size(), 2u);
    EXPECT_EQ(sprites.particles()[0].x, 0.0f);
    EXPECT_EQ(sprites.particles()[0].y, 0.0f);
    EXPECT_EQ(sprites.particles()[0].life, 0.3f);
    EXPECT_EQ(sprites.lastTime(), 5.0f);
}

// At t = 2 (dt = 3) the first particle dies: its child joins the end and is moved in the same
// pass, while the particle emitted at t = 2, which moved up into its place, is passed over.
TEST(SpriteParticles, RespawnAppendsAMovedChildAndPassesOverTheNext)
{
    Random random;
    random.srand(1);
    const Strip strip(8, 32);
    OwnedBitmap canvas(160, 120);
    SpriteParticles sprites(random);
    sprites.renderWithImage(canvas.bitmap(), strip.bitmap(), 1.0f);
    sprites.renderWithImage(canvas.bitmap(), strip.bitmap(), 2.0f);
    const std::vector<SpriteParticle>& list = sprites.particles();
    ASSERT_EQ(list.size(), 2u);

    EXPECT_EQ(list[0].x, 34.0f);  // emitted at t = 2, not moved
    EXPECT_EQ(list[0].y, 35.0f);
    EXPECT_EQ(list[0].life, 0.3f);

    const SpriteParticle& child = list[1];  // draws 19169, 15724: vx (2 - 1) * 0.1f, life 4
    EXPECT_EQ(child.x, 15.600000381469727f);
    EXPECT_EQ(child.y, 20.30000114440918f);
    EXPECT_EQ(child.vx, 0.10000000149011612f);
    EXPECT_EQ(child.vy, -0.6000000238418579f);  // twice the parent's
    EXPECT_EQ(child.frame, 1);
    EXPECT_EQ(child.life, 1.0f);  // 4 - 3
}

// Many updates against a plain model of the step, particle for particle and bit for bit: the
// walk by position over a list whose removed particles are erased (the one moving up into the
// place is passed over) and whose children are appended and reached in the same pass. Time steps
// of every size, pushes from nothing to infinite, and strips of 8 and 3 frames in turn, so that
// particles rise out, fall away, die into children at every frame, are clamped to fewer frames,
// and run to infinities and NaN; runs of kept particles of every length between.
TEST(SpriteParticles, UpdatesMatchThePlainStepOverManyFrames)
{
    struct Model {
        Random random;
        std::vector<SpriteParticle> list;
        float last = -1.0f;
        void update(float t, double push, std::int32_t frames)
        {
            SpriteParticle born{};
            born.x = static_cast<float>(static_cast<std::int32_t>(std::sin(static_cast<double>(0.4f) * t) * 48.00000190734863));
            born.y = static_cast<float>(static_cast<std::int32_t>(std::sin(static_cast<double>(0.7f) * t) * 36.000001430511475));
            born.vx = static_cast<float>((random.rand() % 20 - 10) * static_cast<double>(0.1f));
            born.vy = static_cast<float>((random.rand() % 20 - 10) * static_cast<double>(0.1f));
            born.frame = 0;
            born.life = 0.3f;
            list.push_back(born);
            const float dt = last > 0.0f ? static_cast<float>(3.0 * (static_cast<double>(t) - last)) : 0.0f;
            last = t;
            for (std::size_t i = 0; i < list.size(); ++i) {
                SpriteParticle& p = list[i];
                p.x = static_cast<float>(p.x + static_cast<double>(dt) * p.vx);
                p.y = static_cast<float>(p.y + static_cast<double>(dt) * p.vy);
                p.vx = static_cast<float>(p.vx + push);
                p.life = p.life - dt;
                if (p.y < -64.0f) {
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                } else if (p.life > 0.0f) {
                    p.frame = std::min(p.frame, frames - 1);
                } else {
                    SpriteParticle child{};
                    child.x = p.x;
                    child.y = p.y;
                    child.vx = static_cast<float>((random.rand() % 3 - 1) * static_cast<double>(0.1f));
                    child.vy = 2.0f * p.vy;
                    child.frame = std::min(p.frame + 1, frames - 1);
                    child.life = static_cast<float>(random.rand() % 10);
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                    list.push_back(child);
                }
            }
        }
    };
    const auto bits = [](float v) {
        std::uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    Random random;
    SpriteParticles sprites(random);
    Model model;
    const Strip eight(8, 4);
    const Strip three(3, 4);
    OwnedBitmap canvas(16, 12);
    std::vector<float> spectrum(512, 0.0f);
    float t = 0.0f;
    for (int frame = 0; frame < 1500; ++frame) {
        const float infinity = std::numeric_limits<float>::infinity();
        t += frame % 211 == 0 ? 0.0f : frame % 97 == 0 ? 7.0f : frame % 13 == 0 ? 0.4f : 1.0f / 60.0f;
        spectrum[1] = frame % 50 == 0 ? 0.7f : frame % 3 == 0 ? 0.01f : 0.0f;
        spectrum[3] = frame == 1200 ? infinity : frame == 1201 ? -infinity : -0.002f * (frame % 7);
        const bool fewer = (frame / 100) % 2 == 1;
        sprites.renderWithImage(canvas.bitmap(), fewer ? three.bitmap() : eight.bitmap(), t, spectrum.data());
        model.update(t, static_cast<double>(spectrum[3]) + spectrum[1], fewer ? 3 : 8);
        const std::vector<SpriteParticle>& list = sprites.particles();
        ASSERT_EQ(list.size(), model.list.size()) << "frame " << frame;
        for (std::size_t k = 0; k < list.size(); ++k) {
            const SpriteParticle& a = list[k];
            const SpriteParticle& b = model.list[k];
            ASSERT_TRUE(bits(a.x) == bits(b.x) && bits(a.y) == bits(b.y) && bits(a.vx) == bits(b.vx) &&
                        bits(a.vy) == bits(b.vy) && a.frame == b.frame && bits(a.life) == bits(b.life))
                << "frame " << frame << " particle " << k << " of " << list.size();
        }
    }
}

TEST(SpriteParticles, ParticleRisingAboveTheTopIsRemovedWithoutAChild)
{
    Random random;
    random.srand(1);
    SpriteParticles sprites(random);
    sprites.update(1.0f, silence.data());    // y 23, vy -0.3
    sprites.update(101.0f, silence.data());  // dt 300: y -67, removed before its life is looked at
    ASSERT_EQ(sprites.particles().size(), 1u);
    EXPECT_EQ(sprites.particles()[0].x, 20.0f);  // the particle of t = 101, passed over
    EXPECT_EQ(sprites.particles()[0].y, 35.0f);
    EXPECT_EQ(random.rand(), 19169);  // only the four emission draws were taken
}

TEST(SpriteParticles, SpectrumBinsOneAndThreePushSideways)
{
    Random random;
    std::vector<float> spectrum(512, 0.0f);
    spectrum[1] = 0.25f;
    spectrum[3] = 0.5f;
    spectrum[2] = 100.0f;  // other bins play no part
    random.srand(1);
    SpriteParticles pushed(random);
    pushed.update(1.0f, spectrum.data());
    EXPECT_EQ(pushed.particles()[0].vx, static_cast<float>(-0.9000000357627869f + 0.75));

    random.srand(1);
    SpriteParticles quiet(random);
    quiet.update(1.0f, silence.data());
    EXPECT_EQ(quiet.particles()[0].vx, -0.9000000357627869f);
}

TEST(SpriteParticles, SpriteSizes)
{
    const struct {
        int frameSize, frameCount;
        std::vector<int> sizes;
    } cases[] = {
        {32, 8, {201, 179, 156, 134, 112, 89, 67, 44}},
        {32, 4, {112, 89, 67, 44}},
        {64, 4, {224, 179, 134, 89}},
    };
    for (const auto& c : cases)
        for (int frame = 0; frame < c.frameCount; ++frame)
            EXPECT_EQ(spriteSize(c.frameSize, c.frameCount, frame), c.sizes[static_cast<std::size_t>(frame)])
                << c.frameCount << " frames of " << c.frameSize << ", frame " << frame;
}

TEST(SpriteParticles, DrawsEachFrameAtItsSizeAndLaterFramesOnTop)
{
    const Strip strip(4, 8);
    OwnedBitmap canvas(160, 120);
    // Frame 1 first in the array, frame 0 second: frame 0 is still drawn first.
    const std::vector<SpriteParticle> list = {particleAt(30.0f, 20.0f, 1), particleAt(20.9f, 10.5f, 0)};
    drawSpriteParticles(canvas.bitmap(), strip.bitmap(), 4, list, 0, 255);

    const int size0 = spriteSize(8, 4, 0);  // 28, at (20, 10)
    const int size1 = spriteSize(8, 4, 1);  // 22, at (30, 20)
    const Pixel frame0 = blendAlpha(0, makePixel(40, 255, 0, 255), 255);
    const Pixel frame1 = blendAlpha(frame0, makePixel(80, 225, 7, 255), 255);
    EXPECT_EQ(canvas.at(20, 10), frame0);
    EXPECT_EQ(canvas.at(20 + size0 - 1, 10 + size0 - 1), frame1);  // overlap: frame 1 on top
    EXPECT_EQ(canvas.at(30 + size1 - 1, 20 + size1 - 1), blendAlpha(0, makePixel(80, 225, 7, 255), 255));
    EXPECT_EQ(canvas.at(30 + size1, 20), 0u);
    EXPECT_EQ(canvas.at(19, 10), 0u);
    EXPECT_EQ(canvas.at(20, 9), 0u);
}

TEST(SpriteParticles, AdditiveAmountAndFrameOutsideTheStripAreRespected)
{
    const Strip strip(2, 4);
    OwnedBitmap canvas(160, 120);
    const std::vector<SpriteParticle> list = {particleAt(5.0f, 5.0f, 0), particleAt(50.0f, 50.0f, 2),
                                              particleAt(60.0f, 60.0f, -1)};
    drawSpriteParticles(canvas.bitmap(), strip.bitmap(), 2, list, 64, 255);
    EXPECT_EQ(canvas.at(5, 5), blendAdd(0, makePixel(40, 255, 0, 255), 64));
    EXPECT_EQ(canvas.at(50, 50), 0u);
    EXPECT_EQ(canvas.at(60, 60), 0u);
}

// The drawing as plainly stated: for each strip frame, copy the cell, then blit every
// particle showing that frame, in array order, with blitScaled.
void referenceDraw(Bitmap& target, const Bitmap& strip, int frameCount, const std::vector<SpriteParticle>& particles,
                   int add, int alpha)
{
    const int h = strip.height;
    OwnedBitmap cell(h, h);
    for (int i = 0; i < frameCount; ++i) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < h; ++x)
                cell.at(x, y) = strip.pixels[y * strip.width + i * h + x];
        // h times the float scale in double precision: 300 x 1.4f is 419.99999, where a float
        // product would round to 420.
        const int size =
            static_cast<int>(static_cast<double>(h) * static_cast<float>((frameCount - i + 1) * static_cast<double>(0.7f)));
        for (const SpriteParticle& p : particles)
            if (p.frame == i)
                blitScaled(cell.bitmap(), target, static_cast<int>(p.x), static_cast<int>(p.y), size, size, add, alpha);
    }
}

// Strips whose sprites are all prepared from a copy of their frame (8 of 32 pixels, sprites of
// 44 to 201), all drawn straight from the strip (1 of 300, a 420-pixel sprite; in alpha mode
// all of them), both (3 of 100: 280, 210, 140), and 40 frames of 1 pixel.
TEST(SpriteParticles, DrawingMatchesThePlainAlgorithm)
{
    Random random;
    const struct {
        int frames, size;
    } strips[] = {{8, 32}, {1, 300}, {3, 100}, {40, 1}};
    for (const auto& s : strips) {
        Strip strip(s.frames, s.size);
        for (int x = 0; x < strip.bitmap().width; ++x)  // vary alpha and colour inside each frame
            for (int y = 0; y < s.size; ++y)
                strip.at(x, y) = (strip.at(x, y) & 0x00FFFFFFu) | static_cast<Pixel>((x * 7 + y * 19) & 255) << 24;
        random.srand(5);
        std::vector<SpriteParticle> list;
        for (int k = 0; k < 300; ++k)
            list.push_back(particleAt(static_cast<float>(random.rand() % 450 - 250) + 0.75f,
                                      static_cast<float>(random.rand() % 400 - 250) - 0.25f,
                                      random.rand() % (s.frames + 2) - 1));
        for (const int add : {0, 16, 64}) {
            OwnedBitmap expected(160, 120);
            OwnedBitmap actual(160, 120);
            referenceDraw(expected.bitmap(), strip.bitmap(), s.frames, list, add, 200);
            drawSpriteParticles(actual.bitmap(), strip.bitmap(), s.frames, list, add, 200);
            EXPECT_TRUE(sameCanvas(actual, expected)) << s.frames << " frames of " << s.size << ", add " << add;
        }
    }
}

// The effect's own frames, over a canvas that keeps what the frames before drew, against the
// plain drawing of its particles: at 60 frames a second and after pauses (a scene coming back
// to the particles of an earlier one) of just over and under a second, 5 s and 24 s, with the
// time going back a little as the flames' time does. Enough particles show to be summed.
TEST(SpriteParticles, FramesAfterAPauseDrawAsThePlainAlgorithm)
{
    Random random;
    SpriteParticles sprites(random);
    sprites.add = 64;
    sprites.alpha = 255;
    Strip strip(8, 32);
    for (int x = 0; x < strip.bitmap().width; ++x)
        for (int y = 0; y < 32; ++y)
            strip.at(x, y) = (strip.at(x, y) & 0x00FFFFFFu) | static_cast<Pixel>(((x / 8) * 40 + y * 3) & 255) << 24;
    OwnedBitmap actual(160, 120);
    OwnedBitmap expected(160, 120);
    const float pauses[] = {0.0f, 1.01f, 0.99f, 5.0f, 24.0f, -0.02f};
    float t = 16.0f;
    int frame = 0;
    for (const float pause : pauses) {
        t += pause;
        for (int k = 0; k < 40; ++k, ++frame) {
            if (k > 0)
                t += 1.0f / 60.0f;
            for (int y = 0; y < 120; ++y) // what the frame before left, dimmed
                for (int x = 0; x < 160; ++x)
                    expected.at(x, y) = actual.at(x, y) = (actual.at(x, y) >> 1) & 0x7F7F7F7Fu;
            sprites.renderWithImage(actual.bitmap(), strip.bitmap(), t, silence.data());
            referenceDraw(expected.bitmap(), strip.bitmap(), 8, sprites.particles(), 64, 255);
            ASSERT_TRUE(sameCanvas(actual, expected)) << "frame " << frame << " at " << t << " s";
        }
    }
}

// Positions that are NaN, infinite or beyond the int32 range draw nothing; the sprite that
// is in range is drawn exactly as it would be alone.
TEST(SpriteParticles, RunawayPositionsAreNotDrawn)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Strip strip(4, 32);
    const SpriteParticle inRange = particleAt(-40.0f, 30.0f, 2);
    std::vector<SpriteParticle> list = {particleAt(nan, 0.0f, 0),   particleAt(0.0f, nan, 0),
                                        particleAt(inf, 0.0f, 0),   particleAt(0.0f, -inf, 1),
                                        particleAt(3e9f, 10.0f, 0), particleAt(10.0f, -1e30f, 0),
                                        particleAt(-3e9f, -3e9f, 3), inRange,
                                        particleAt(1e38f, 1e38f, 2)};
    OwnedBitmap all(160, 120);
    drawSpriteParticles(all.bitmap(), strip.bitmap(), 4, list, 64, 255);
    OwnedBitmap alone(160, 120);
    drawSpriteParticles(alone.bitmap(), strip.bitmap(), 4, {inRange}, 64, 255);
    EXPECT_FALSE(blank(alone));
    EXPECT_TRUE(sameCanvas(all, alone));
}

// Speeds double at every respawn: with long steps the falling particles reach infinite and,
// after a step of length 0, NaN positions. Updating and drawing them stays defined.
TEST(SpriteParticles, RunawaySpeedsReachInfinityAndNaNSafely)
{
    Random random;
    random.srand(1);
    const Strip strip(8, 32);
    OwnedBitmap canvas(160, 120);
    SpriteParticles sprites(random);
    float t = 1.0f;
    for (int step = 0; step < 200; ++step, t += 100.0f)
        sprites.renderWithImage(canvas.bitmap(), strip.bitmap(), t);
    sprites.renderWithImage(canvas.bitmap(), strip.bitmap(), t - 100.0f);  // same time again: dt 0

    bool nanSeen = false, infSeen = false, beyondInt32 = false;
    for (const SpriteParticle& p : sprites.particles()) {
        nanSeen |= std::isnan(p.y);
        infSeen |= std::isinf(p.vy);
        beyondInt32 |= std::isfinite(p.y) && std::fabs(p.y) > 2147483648.0f;
    }
    EXPECT_TRUE(nanSeen);
    EXPECT_TRUE(infSeen);
    EXPECT_TRUE(beyondInt32);
}

TEST(SpriteParticles, NarrowStripDrawsNothingButParticlesLive)
{
    Random random;
    random.srand(1);
    const OwnedBitmap strip(16, 32);
    OwnedBitmap canvas(160, 120);
    SpriteParticles sprites(random);
    sprites.renderWithImage(canvas.bitmap(), strip.bitmap(), 1.0f);
    sprites.renderWithImage(canvas.bitmap(), strip.bitmap(), 2.0f);
    EXPECT_EQ(sprites.frameCount(), 0);
    EXPECT_TRUE(blank(canvas));
    ASSERT_EQ(sprites.particles().size(), 2u);
    EXPECT_EQ(sprites.particles()[0].frame, 0);   // passed over after the respawn
    EXPECT_EQ(sprites.particles()[1].frame, -1);  // the child: frameCount - 1
}

TEST(SpriteParticles, MissingStripSkipsTheCall)
{
    Random random;
    OwnedBitmap canvas(160, 120);
    SpriteParticles sprites(random);
    const Bitmap empty;
    sprites.renderWithImage(canvas.bitmap(), empty, 1.0f);
    const OwnedBitmap noRows(64, 0);
    sprites.renderWithImage(canvas.bitmap(), noRows.bitmap(), 2.0f);
    EXPECT_TRUE(sprites.particles().empty());
    EXPECT_EQ(sprites.lastTime(), -1.0f);
    EXPECT_TRUE(blank(canvas));
}

TEST(SpriteParticles, FewerFramesClampALivingParticle)
{
    Random random;
    random.srand(1);
    OwnedBitmap canvas(160, 120);
    const Strip eight(8, 32);
    const Strip one(1, 32);
    SpriteParticles sprites(random);
    sprites.renderWithImage(canvas.bitmap(), eight.bitmap(), 1.0f);
    sprites.renderWithImage(canvas.bitmap(), eight.bitmap(), 2.0f);
    ASSERT_EQ(sprites.particles()[1].frame, 1);  // the child of the respawn test, life 1
    sprites.renderWithImage(canvas.bitmap(), one.bitmap(), 2.01f);
    EXPECT_EQ(sprites.frameCount(), 1);
    ASSERT_EQ(sprites.particles().size(), 3u);
    EXPECT_EQ(sprites.particles()[1].frame, 0);
    EXPECT_EQ(sprites.particles()[1].life, 0.9700000286102295f);
}

TEST(SpriteParticles, RenderIsTheInheritedNoOp)
{
    Random random;
    OwnedBitmap canvas(160, 120);
    SpriteParticles sprites(random);
    sprites.render(canvas.bitmap(), 1.0f);
    EXPECT_TRUE(sprites.particles().empty());
    EXPECT_TRUE(blank(canvas));
}

} // namespace

// Tables built in advance, and those kept from earlier draws of several strips, must never
// stand in for different pixels: a strip changed in place after its tables were built (the
// same buffer, as a picture loaded again may get), another amount, and strips drawn in turn
// all draw as the plain algorithm does.
TEST(SpriteParticles, PreparedTablesFollowTheirStripsPixels)
{
    Strip first(4, 32);
    Strip second(3, 20);
    Random rng;
    rng.srand(9);
    std::vector<SpriteParticle> list;
    for (int k = 0; k < 60; ++k)
        list.push_back(particleAt(static_cast<float>(rng.rand() % 200 - 60), static_cast<float>(rng.rand() % 150 - 40),
                                  rng.rand() % 4));
    SpriteTables tables;
    const auto check = [&list, &tables](const Strip& strip, int frames, int add, const char* what) {
        OwnedBitmap expected(160, 120);
        OwnedBitmap actual(160, 120);
        referenceDraw(expected.bitmap(), strip.bitmap(), frames, list, add, 255);
        drawSpriteParticles(actual.bitmap(), strip.bitmap(), frames, list, add, 255, tables);
        EXPECT_TRUE(sameCanvas(actual, expected)) << what;
    };
    tables.prepareStrip(first.bitmap(), 64);
    tables.prepareStrip(second.bitmap(), 16);
    check(first, 4, 64, "prepared in advance");
    check(second, 3, 16, "the second strip, prepared in advance");
    check(first, 4, 16, "another amount");
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 4 * 32; ++x)
            first.at(x, y) = makePixel(static_cast<std::uint32_t>(x * 3), static_cast<std::uint32_t>(y * 5), 90,
                                       static_cast<std::uint32_t>((x + y) * 11) & 255);
    check(first, 4, 64, "changed in place");
    tables.prepareStrip(first.bitmap(), 64);
    check(first, 4, 64, "changed and prepared again");
    check(second, 3, 16, "back to the second strip");
}
