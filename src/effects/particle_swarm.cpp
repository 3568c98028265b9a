#include "effects/particle_swarm.h"
#include "effects/particle_swarm_detail.h"

#include "canvas/numeric.h"
#include "canvas/simd.h"

#include <algorithm>
#include <cmath>
#include <new>

#ifdef DEMO_SSE2
#include <emmintrin.h>
#endif

namespace {

constexpr Vec2 SOURCE{105.0f, 50.0f};
constexpr float SPAWN_INTERVAL = 0.0006f;  // seconds of demo time per particle
constexpr float GRAVITY = 10.0f;           // pixels per second squared
constexpr float DAMPING = 0.001f;          // share of the velocity lost per step
constexpr double DEATH_BELOW_CAMERA = 240.0;
constexpr Pixel GLOW_COLOUR = 0xFF0090B0;  // R 176, G 144, B 0
constexpr std::int32_t GLOW_CENTRE = 30;
constexpr std::int32_t GLOW_ARM = 10;

// The per-channel increments (colour.C * amount) >> 8 of a tint as R, G, B bytes, with 255 in
// the alpha byte: added with saturation, that sets the alpha to 255.
constexpr Pixel tintIncrement(Pixel colour, std::int32_t amount)
{
    const auto part = [amount](std::uint32_t channel) { return (channel * static_cast<std::uint32_t>(amount)) >> 8; };
    return makePixel(part(pixelR(colour)), part(pixelG(colour)), part(pixelB(colour)), 255);
}

// Whether a push can happen at all: some obstacle holds the position, by the same d2 as push.
// If none holds it, none pushes, so the sequential test that follows can be skipped. The SSE2
// version tests all four at once with the same float and double operations.
inline bool insideAnyObstacle(Vec2 position)
{
#ifdef DEMO_SSE2
    static_assert(sizeof swarmObstacles / sizeof swarmObstacles[0] == 4, "one SSE lane per obstacle");
    const __m128 cx = _mm_setr_ps(swarmObstacles[0].centre.x, swarmObstacles[1].centre.x, swarmObstacles[2].centre.x,
                                  swarmObstacles[3].centre.x);
    const __m128 cy = _mm_setr_ps(swarmObstacles[0].centre.y, swarmObstacles[1].centre.y, swarmObstacles[2].centre.y,
                                  swarmObstacles[3].centre.y);
    const __m128 r2 = _mm_setr_ps(swarmObstacles[0].radiusSquared, swarmObstacles[1].radiusSquared,
                                  swarmObstacles[2].radiusSquared, swarmObstacles[3].radiusSquared);
    const __m128 dx = _mm_sub_ps(cx, _mm_set1_ps(position.x));
    const __m128 dy = _mm_sub_ps(cy, _mm_set1_ps(position.y));
    const __m128d dxLow = _mm_cvtps_pd(dx);
    const __m128d dxHigh = _mm_cvtps_pd(_mm_movehl_ps(dx, dx));
    const __m128d dyLow = _mm_cvtps_pd(dy);
    const __m128d dyHigh = _mm_cvtps_pd(_mm_movehl_ps(dy, dy));
    const __m128 d2Low = _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(dxLow, dxLow), _mm_mul_pd(dyLow, dyLow)));
    const __m128 d2High = _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(dxHigh, dxHigh), _mm_mul_pd(dyHigh, dyHigh)));
    return _mm_movemask_ps(_mm_cmple_ps(_mm_movelh_ps(d2Low, d2High), r2)) != 0;
#else
    for (const SwarmObstacle& obstacle : swarmObstacles) {
        const Vec2 d = obstacle.centre - position;
        if (dot(d, d) <= obstacle.radiusSquared)
            return true;
    }
    return false;
#endif
}

// The obstacle push of pushOutOfObstacles, inlined into the particle loop.
inline Vec2 push(Vec2 position, float pushFactor)
{
    if (!insideAnyObstacle(position))
        return position;
    for (const SwarmObstacle& obstacle : swarmObstacles) {
        const Vec2 d = obstacle.centre - position;
        const float d2 = dot(d, d);
        if (d2 <= obstacle.radiusSquared) {
            const double r2 = obstacle.radiusSquared;
            const float f = static_cast<float>((r2 / (d2 + r2) - 0.5) * pushFactor);
            position -= d * f;
        }
    }
    return position;
}

// trunc(v) when that is an int32; false for NaN, infinities and values beyond the range.
inline bool truncInRange(float v, std::int32_t& out)
{
    if (!(std::fabs(v) < 2147483648.0f))
        return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

// Gravity for one step: (0, 10 * (dt * dt)), each product rounded to a float.
inline Vec2 gravityStep(float dt)
{
    return {0.0f, GRAVITY * (dt * dt)};
}

// Verlet step, damping, obstacles, and death more than 240 pixels below cameraY.
inline void stepParticle(SwarmParticle& p, Vec2 gravity, float cameraY)
{
    Vec2 position{p.x, p.y};
    Vec2 previous{p.prevX, p.prevY};
    const Vec2 next = (position * 2.0f - previous) + gravity;
    previous = position;
    position = next;
    previous += (position - previous) * DAMPING;
    position = push(position, p.pushFactor);
    p.x = position.x;
    p.y = position.y;
    p.prevX = previous.x;
    p.prevY = previous.y;
    if (static_cast<double>(position.y) - cameraY > DEATH_BELOW_CAMERA)
        p.alive = 0;
}

// The plus-shaped glow of one particle, unless it would touch the target's border.
inline void glowParticle(Bitmap& target, const SwarmParticle& p, ViewOrigin origin)
{
    constexpr Pixel centre = tintIncrement(GLOW_COLOUR, GLOW_CENTRE);
    constexpr Pixel arm = tintIncrement(GLOW_COLOUR, GLOW_ARM);
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (!truncInRange(p.x, x) || !truncInRange(p.y, y))
        return;
    const std::int64_t width = target.width;
    const std::int64_t px = static_cast<std::int64_t>(x) - origin.ox;
    const std::int64_t py = static_cast<std::int64_t>(y) - origin.oy;
    if (px < 1 || px >= width - 1 || py < 1 || py >= static_cast<std::int64_t>(target.height) - 1)
        return;
    Pixel* pixel = target.pixels + py * width + px;
#ifdef DEMO_SSE2
    // The row of the plus as one saturating add of four pixels: left arm, centre, right arm and
    // one more that gains nothing (it lies inside the target: px + 2 <= width, py + 1 < height).
    const __m128i rowAdd = _mm_setr_epi32(static_cast<int>(arm), static_cast<int>(centre), static_cast<int>(arm), 0);
    __m128i* row = reinterpret_cast<__m128i*>(pixel - 1);
    _mm_storeu_si128(row, _mm_adds_epu8(_mm_loadu_si128(row), rowAdd));
    const __m128i armAdd = _mm_cvtsi32_si128(static_cast<int>(arm));
    for (Pixel* vertical : {pixel - width, pixel + width})
        *vertical = static_cast<Pixel>(_mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(static_cast<int>(*vertical)), armAdd)));
#else
    pixel[0] = addSaturated(pixel[0], centre);
    pixel[-1] = addSaturated(pixel[-1], arm);
    pixel[1] = addSaturated(pixel[1], arm);
    pixel[-width] = addSaturated(pixel[-width], arm);
    pixel[width] = addSaturated(pixel[width], arm);
#endif
}


} // namespace

float random01(Random& random)
{
    const std::uint32_t v = static_cast<std::uint32_t>(random.rand());
    const std::uint32_t mixed = (v ^ (v >> 8) ^ (v >> 16) ^ (v >> 24)) & 0xFF;
    return static_cast<float>(mixed * static_cast<double>(0.003921569f));
}

float randomRange(Random& random, float a, float b)
{
    const double unit = random01(random);
    return static_cast<float>(a + unit * (static_cast<double>(b) - a));
}

Pixel addTint(Pixel pixel, Pixel colour, std::int32_t amount)
{
    return addSaturated(pixel, tintIncrement(colour, amount));
}

Vec2 pushOutOfObstacles(Vec2 position, float pushFactor)
{
    return push(position, pushFactor);
}

ViewOrigin swarmViewOrigin(float cameraX, float cameraY)
{
    const float dy = static_cast<float>(static_cast<double>(cameraY) - 60.0);
    return {truncToInt(static_cast<double>(cameraX) - 80.0), truncToInt(dy)};
}

void drawSwarmFrame(Bitmap& target, const Bitmap* background, SwarmParticle* particles, std::int32_t count, float dt,
                    float cameraY, ViewOrigin origin)
{
    const bool drawn = target.pixels != nullptr && target.width > 0 && target.height > 0;
    if (drawn) {
        std::fill(target.pixels, target.pixels + static_cast<std::size_t>(target.width) * target.height, Pixel{0});
        if (background != nullptr)
            blitScaled(*background, target, -origin.ox, -origin.oy, background->width, background->height, 0, 255);
    }
    // One pass: each particle is drawn right after its step, while it is still in cache.
    const Vec2 gravity = gravityStep(dt);
    for (std::int32_t i = 0; i < count; ++i) {
        SwarmParticle& p = particles[i];
        if (!p.alive)
            continue;
        stepParticle(p, gravity, cameraY);
        if (drawn && p.alive)
            glowParticle(target, p, origin);
    }
}

ParticleSwarm::ParticleSwarm(Random& random)
    : random(random), pool(new (std::nothrow) SwarmParticle[CAPACITY])
{
    if (pool == nullptr)
        return;
    for (std::int32_t i = 0; i < CAPACITY; ++i) {
        SwarmParticle& p = pool[i];
        p.alive = 0;
        p.x = p.y = p.prevX = p.prevY = 0.0f;
        p.pushFactor = randomRange(random, 1.0f, 1.05f);
    }
}

std::unique_ptr<ParticleSwarm> createParticleSwarm(Random& random)
{
    std::unique_ptr<ParticleSwarm> created(new (std::nothrow) ParticleSwarm(random));
    if (created == nullptr || !created->hasPool())
        return nullptr;
    return created;
}

void ParticleSwarm::renderWithImage(Bitmap& target, const Bitmap& background, float t)
{
    if (pool == nullptr)
        return;
    if (lastTime == -1.0f)
        lastTime = t;
    const float dt = t - lastTime;
    lastTime = t;

    // Once every slot is handed out the accumulator is never read again, so it is left as it
    // is; that also bounds this loop for any time step.
    emitAccumulator += dt;
    while (handedOut < CAPACITY && emitAccumulator >= SPAWN_INTERVAL) {
        emitAccumulator -= SPAWN_INTERVAL;
        spawn(pool[handedOut++]);
    }

    // The camera's path does not depend on the particles, so it can move first; the particles
    // still die relative to where it was.
    const float previousCameraY = camera.y;
    moveCamera(dt);
    drawSwarmFrame(target, &background, pool.get(), handedOut, dt, previousCameraY, swarmViewOrigin(camera.x, camera.y));
}

void ParticleSwarm::spawn(SwarmParticle& p)
{
    const float a = randomRange(random, -1.0f, 1.0f);
    const float b = randomRange(random, -1.0f, 1.0f);
    const float length = static_cast<float>(std::sqrt(static_cast<double>(b) * b + static_cast<double>(a) * a));
    const Vec2 direction = length > 0.001f ? Vec2{b / length, a / length} : Vec2{0.0f, 0.0f};
    const float r = randomRange(random, 0.0f, 5.0f);
    p.x = static_cast<float>(SOURCE.x + static_cast<double>(r) * direction.x);
    p.y = static_cast<float>(SOURCE.y + static_cast<double>(r) * direction.y);
    p.prevX = p.x;
    p.prevY = p.y;
    p.alive = 1;
    p.prevX += randomRange(random, -0.05f, 0.05f);
}

void ParticleSwarm::moveCamera(float dt)
{
    constexpr std::int32_t LAST = 7;
    segmentTime += dt;
    while (segment < LAST && segmentTime >= cameraKeys[segment].duration) {
        segmentTime -= cameraKeys[segment].duration;
        ++segment;
    }
    if (segment == LAST) {
        camera = cameraKeys[LAST].position;
        return;
    }
    const CameraKey& from = cameraKeys[segment];
    const Vec2 to = cameraKeys[segment + 1].position;
    const float u = segmentTime / from.duration;
    camera.x = static_cast<float>(from.position.x + (static_cast<double>(to.x) - from.position.x) * u);
    camera.y = static_cast<float>(from.position.y + (static_cast<double>(to.y) - from.position.y) * u);
}
