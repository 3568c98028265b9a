#pragma once
// Particle swarm: up to 50,000 glowing points pour from a source at (105, 50) of the credits
// picture (image slot 8), fall under weak gravity and are pushed out of four round obstacles
// while a camera glides past each of them; driven by demo time alone. One pool allocated at
// creation, two constant tables; a frame is a Verlet step, four obstacle tests and a
// five-pixel glow per live particle, about 0.5 ms with all 50,000 alive.

#include "canvas/effect.h"
#include "canvas/random.h"

#include <cstdint>
#include <memory>

// A pair of floats; every operation rounds its result to single precision.
struct Vec2 {
    float x, y;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
inline Vec2& operator+=(Vec2& a, Vec2 b) { return a = a + b; }
inline Vec2& operator-=(Vec2& a, Vec2 b) { return a = a - b; }
// a.x * b.x + a.y * b.y in double precision, rounded once to a float.
inline float dot(Vec2 a, Vec2 b)
{
    return static_cast<float>(static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y);
}

struct SwarmParticle {
    std::uint8_t alive;  // non-zero while the particle takes part
    float x, y;          // position, background pixels, y downwards
    float prevX, prevY;  // previous position; velocity is position minus previous position
    float pushFactor;    // 1.0 .. 1.05, scales the obstacle push; fixed per slot
};

class ParticleSwarm : public Effect {
public:
    static constexpr std::int32_t CAPACITY = 50000;

    // Clears target, draws background (image slot 8) at the camera and the particles over it.
    void renderWithImage(Bitmap& target, const Bitmap& background, float t) override;

    std::int32_t count() const { return handedOut; }  // slots handed out so far
    const SwarmParticle* particles() const { return pool.get(); }
    float cameraX() const { return camera.x; }
    float cameraY() const { return camera.y; }

    // Allocates the pool; each slot draws its pushFactor from random, which the swarm keeps
    // drawing from and which must outlive it (the demo owns both). Without memory for the pool
    // nothing is drawn and hasPool() is false.
    explicit ParticleSwarm(Random& random);
    bool hasPool() const { return pool != nullptr; }

private:
    void spawn(SwarmParticle& particle);
    void moveCamera(float dt);

    Random& random;
    float lastTime = -1.0f;            // -1: no update yet
    std::int32_t handedOut = 0;        // slots are handed out in index order, never reused
    std::unique_ptr<SwarmParticle[]> pool;
    float emitAccumulator = -3.0f;     // seconds not yet turned into particles
    Vec2 camera{0.0f, 0.0f};           // background point at the centre of the view
    std::int32_t segment = 0;          // camera path segment, 0..7
    float segmentTime = 0.0f;          // seconds spent in the current segment
};

// Allocates the swarm and its pool (each slot draws its pushFactor from random); null when
// memory runs out.
std::unique_ptr<ParticleSwarm> createParticleSwarm(Random& random);
