#pragma once
// Particle swarm: up to 50,000 glowing points pour from a source at (105, 50) of the credits
// picture (image slot 8), fall under weak gravity and are pushed out of four round obstacles
// while a camera glides past each of them; driven by demo time alone. One pool allocated at
// creation, two constant tables; a frame is a Verlet step, four obstacle tests and a
// five-pixel glow per live particle, about 0.5 ms with all 50,000 alive.

#include "canvas/effect.h"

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

struct SwarmObstacle {
    Vec2 centre;
    float radius;
    float radiusSquared;
};

// A camera keyframe and the length in seconds of the segment that starts at it.
struct CameraKey {
    Vec2 position;
    float duration;
};

// The four circles the stream pours past, top to bottom.
inline constexpr SwarmObstacle swarmObstacles[4] = {
    {{89.0f, 234.0f}, 60.0f, 3600.0f},
    {{225.0f, 326.0f}, 55.0f, 3025.0f},
    {{82.0f, 422.0f}, 40.0f, 1600.0f},
    {{154.0f, 520.0f}, 54.0f, 2916.0f},
};

// The camera path: the source, then each obstacle centre, then across the bottom (25 s).
inline constexpr CameraKey cameraKeys[8] = {
    {{100.0f, 53.0f}, 9.0f}, {{100.0f, 53.0f}, 3.0f}, {{89.0f, 234.0f}, 3.0f},  {{225.0f, 326.0f}, 3.0f},
    {{82.0f, 422.0f}, 3.0f}, {{154.0f, 520.0f}, 1.0f}, {{114.0f, 540.0f}, 3.0f}, {{184.0f, 540.0f}, 0.0f},
};

// The xor of the four bytes of one rng::rand() value, times 0.003921569f: k / 255, k = 0..255.
float random01();
// a + random01() * (b - a), in double precision, rounded to a float.
float randomRange(float a, float b);

// Per channel min(255, pixel.C + ((colour.C * amount) >> 8)) for R, G and B; alpha 255.
Pixel addTint(Pixel pixel, Pixel colour, std::int32_t amount);

// Pushes a position out of each obstacle in table order: with D = centre - position and
// d2 = dot(D, D) <= radiusSquared, position -= D * f, f = (r2 / (d2 + r2) - 0.5) * pushFactor.
Vec2 pushOutOfObstacles(Vec2 position, float pushFactor);

// One physics step of the live particles among the first `count`: Verlet with gravity
// (0, 10 * dt * dt), damping 0.001, the obstacles; a particle more than 240 pixels below
// cameraY dies.
void stepSwarmParticles(SwarmParticle* particles, std::int32_t count, float dt, float cameraY);

// The background pixel at the target's top-left corner: ox = trunc(cameraX - 80),
// oy = trunc(float(cameraY - 60)).
struct ViewOrigin {
    std::int32_t ox, oy;
};
ViewOrigin swarmViewOrigin(float cameraX, float cameraY);

// Adds the glow of the live particles among the first `count` to target: the pixel at
// (trunc(x) - ox, trunc(y) - oy) gets addTint(.., 0xFF0090B0, 30) and its four neighbours
// addTint(.., 0xFF0090B0, 10); particles whose plus would touch the border are skipped,
// as are positions that are not finite numbers within the int32 range.
void drawSwarmParticles(Bitmap& target, const SwarmParticle* particles, std::int32_t count, ViewOrigin origin);

// A whole frame after the emission and the camera: clears target, draws background (if set)
// with its top-left corner at (-ox, -oy), then steps and draws each particle in turn, which
// is stepSwarmParticles followed by drawSwarmParticles in a single pass.
void drawSwarmFrame(Bitmap& target, const Bitmap* background, SwarmParticle* particles, std::int32_t count, float dt,
                    float cameraY, ViewOrigin origin);

class ParticleSwarm : public Effect {
public:
    static constexpr std::int32_t CAPACITY = 50000;

    // Clears target, draws the background at the camera and the particles over it.
    void render(Bitmap& target, float t) override;

    std::int32_t count() const { return handedOut; }  // slots handed out so far
    const SwarmParticle* particles() const { return pool.get(); }
    float cameraX() const { return camera.x; }
    float cameraY() const { return camera.y; }

    // Allocates the pool; each slot draws its pushFactor from the generator. Without memory
    // for the pool nothing is drawn and hasPool() is false.
    explicit ParticleSwarm(const Bitmap* background);
    bool hasPool() const { return pool != nullptr; }

private:
    void spawn(SwarmParticle& particle);
    void moveCamera(float dt);

    float lastTime = -1.0f;            // -1: no update yet
    const Bitmap* background;          // image slot 8's record, not a copy
    std::int32_t handedOut = 0;        // slots are handed out in index order, never reused
    std::unique_ptr<SwarmParticle[]> pool;
    float emitAccumulator = -3.0f;     // seconds not yet turned into particles
    Vec2 camera{0.0f, 0.0f};           // background point at the centre of the view
    std::int32_t segment = 0;          // camera path segment, 0..7
    float segmentTime = 0.0f;          // seconds spent in the current segment
};

// Allocates the swarm and its pool (each slot draws its pushFactor from the generator);
// null when memory runs out. background is kept as a pointer and read at every frame.
std::unique_ptr<ParticleSwarm> createParticleSwarm(const Bitmap* background);
