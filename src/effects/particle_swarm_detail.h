#pragma once
// The particle swarm's parts, for its tests, benchmarks and fuzz target: the obstacles and the
// camera path, the random draws, the tint, the obstacle push and one whole frame of the
// particles. The effect itself is effects/particle_swarm.h.

#include "effects/particle_swarm.h"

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

// The xor of the four bytes of one random.rand() value, times 0.003921569f: k / 255, k = 0..255.
float random01(Random& random);
// a + random01(random) * (b - a), in double precision, rounded to a float.
float randomRange(Random& random, float a, float b);

// Per channel min(255, pixel.C + ((colour.C * amount) >> 8)) for R, G and B; alpha 255.
Pixel addTint(Pixel pixel, Pixel colour, std::int32_t amount);

// Pushes a position out of each obstacle in table order: with D = centre - position and
// d2 = dot(D, D) <= radiusSquared, position -= D * f, f = (r2 / (d2 + r2) - 0.5) * pushFactor.
Vec2 pushOutOfObstacles(Vec2 position, float pushFactor);

// The background pixel at the target's top-left corner: ox = trunc(cameraX - 80),
// oy = trunc(float(cameraY - 60)).
struct ViewOrigin {
    std::int32_t ox, oy;
};
ViewOrigin swarmViewOrigin(float cameraX, float cameraY);

// A whole frame after the emission and the camera: clears target, draws background (if set)
// with its top-left corner at (-ox, -oy), then steps and draws each live particle among the
// first `count` in turn, in a single pass. The step: Verlet with gravity (0, 10 * dt * dt),
// damping 0.001, then the obstacles; a particle more than 240 pixels below cameraY dies. The
// glow: the pixel at (trunc(x) - ox, trunc(y) - oy) gets addTint(.., 0xFF0090B0, 30) and its
// four neighbours addTint(.., 0xFF0090B0, 10); particles whose plus would touch the border are
// skipped, as are positions that are not finite numbers within the int32 range. Without
// target pixels the particles are only stepped.
void drawSwarmFrame(Bitmap& target, const Bitmap* background, SwarmParticle* particles, std::int32_t count, float dt,
                    float cameraY, ViewOrigin origin);
