#pragma once
// Sprite particles: scaled copies of the frames of a sprite strip stream from a slow Lissajous
// point near the top-left corner; each one whose life runs out turns into a child showing the
// next, smaller frame. Driven by demo time, the strip and spectrum bins 1 and 3 (a sideways
// push). A frame walks the array once and adds one clipped, scaled sprite per visible
// particle from tables prepared per strip frame (SpriteTables); when many are drawn, what they
// add is summed first and added in one pass (AdditiveSum): 15 to 40 us a frame on one core of
// a current server processor, the busiest frames about 0.1 ms.

#include "canvas/additive_sprite.h"
#include "canvas/effect.h"
#include "canvas/random.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct SpriteParticle {
    float x, y;          // top-left corner on the target, pixels, y downwards
    float vx, vy;        // pixels per unit of scaled time (3 units per second)
    std::int32_t frame;  // strip frame shown
    float life;          // remaining life, scaled time
};

// Edge in pixels of the sprite that shows strip frame `frame` of frameCount frames of
// frameSize pixels: trunc(frameSize * float((frameCount - frame + 1) * 0.7f)), saturated.
std::int32_t spriteSize(std::int32_t frameSize, std::int32_t frameCount, std::int32_t frame);

// The additive tables of strip frames (AdditiveSprite) for the strips, sizes and amounts drawn
// lately, the latest 32 frames' (a few MB at most): a scene coming back to a strip, or one
// prepared in advance, finds its tables built. The sprite particles own theirs, so each demo
// has its own.
class SpriteTables {
public:
    // The tables for frame `frame` of strip drawn size x size with amount add (1..255): the kept
    // ones, made sure of, or new ones in place of the longest unused. The reference lasts until
    // the next call.
    const AdditiveSprite& frame(const Bitmap& strip, std::int32_t frame, std::int32_t size, std::int32_t add);
    // Builds in advance the tables an additive draw of strip with amount add prepares on the
    // first frame that shows each of its frames.
    void prepareStrip(const Bitmap& strip, std::int32_t add);

private:
    struct Kept {
        const Pixel* strip = nullptr;
        std::int32_t stripWidth = 0, frameSize = 0, frame = 0, size = 0, add = 0;
        std::uint64_t used = 0; // when last asked for, by a count of requests
        AdditiveSprite sprite;
    };
    static constexpr std::size_t KEPT_FRAMES = 32;
    std::vector<Kept> kept;
    std::uint64_t requests = 0;
};

// Draws the particles, strip frame by strip frame (frame 0 first), each in array order, as
// blitScaled(cell, target, trunc(x), trunc(y), size, size, add, alpha). Particles whose frame
// is not in 0..frameCount-1 are not drawn, nor are those whose sprite lies wholly off the
// target, which covers NaN, infinite and any other position beyond the int32 range. The
// additive tables come from tables (without it, from tables made for this call alone).
void drawSpriteParticles(const PixelView& target, const Bitmap& strip, std::int32_t frameCount,
                         const std::vector<SpriteParticle>& particles, std::int32_t add, std::int32_t alpha,
                         SpriteTables& tables);
void drawSpriteParticles(const PixelView& target, const Bitmap& strip, std::int32_t frameCount,
                         const std::vector<SpriteParticle>& particles, std::int32_t add, std::int32_t alpha);

class SpriteParticles : public Effect {
public:
    // Draws from random, which must outlive the effect (the demo owns both).
    explicit SpriteParticles(Random& random) : random(&random) {}

    std::int32_t alpha = 255;  // opacity of the blits, set by the scenes
    std::int32_t add = 0;      // additive amount of the blits (0: alpha blending), set by the scenes

    // Emits and moves the particles to the music's spectrum (512 bins), then draws them with
    // `image` as the strip: square frames of image.height pixels side by side. A strip without
    // pixels or height skips the call.
    void renderWithImage(Bitmap& target, const Bitmap& image, float t, const float* spectrum);
    // The same in silence.
    void renderWithImage(Bitmap& target, const Bitmap& image, float t) override;

    // Emits one particle and moves all of them to demo time t; spectrum holds 512 bins.
    void update(float t, const float* spectrum);
    // Builds the additive tables of strip drawn with amount add now, not on its first frame.
    void prepareStrip(const Bitmap& strip, std::int32_t add) { tables.prepareStrip(strip, add); }

    const std::vector<SpriteParticle>& particles() const { return particleList; }
    float lastTime() const { return lastUpdateTime; }          // -1 before the first update
    std::int32_t frameCount() const { return stripFrameCount; } // frames of the last strip

private:
    Random* random; // never null
    float lastUpdateTime = -1.0f;
    std::int32_t stripFrameCount = 0;
    std::vector<SpriteParticle> particleList;  // insertion order, no upper bound
    std::vector<SpriteParticle> childQueue;    // children born during one update
    SpriteTables tables;                       // the additive tables of the strips drawn
};
