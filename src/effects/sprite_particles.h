#pragma once
// Sprite particles: scaled copies of the frames of a sprite strip stream from a slow Lissajous
// point near the top-left corner; each one whose life runs out turns into a child showing the
// next, smaller frame. Driven by demo time, the strip and spectrum bins 1 and 3 (a sideways
// push). No tables; a frame walks the array once and adds one clipped, scaled sprite per
// particle: about 1 ms at the busiest frame of a 60 fps run (5 million pixels added).

#include "canvas/effect.h"
#include "canvas/random.h"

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

// Draws the particles, strip frame by strip frame (frame 0 first), each in array order, as
// blitScaled(cell, target, trunc(x), trunc(y), size, size, add, alpha). Particles whose frame
// is not in 0..frameCount-1 are not drawn, nor are those whose sprite lies wholly off the
// target, which covers NaN, infinite and any other position beyond the int32 range.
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

    const std::vector<SpriteParticle>& particles() const { return particleList; }
    float lastTime() const { return lastUpdateTime; }          // -1 before the first update
    std::int32_t frameCount() const { return stripFrameCount; } // frames of the last strip

private:
    Random* random; // never null
    float lastUpdateTime = -1.0f;
    std::int32_t stripFrameCount = 0;
    std::vector<SpriteParticle> particleList;  // insertion order, no upper bound
    std::vector<SpriteParticle> childQueue;    // children born during one update
};
