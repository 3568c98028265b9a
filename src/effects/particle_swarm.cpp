#include "effects/particle_swarm.h"

#include "canvas/numeric.h"
#include "canvas/random.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr Vec2 SOURCE{105.0f, 50.0f};
constexpr float SPAWN_INTERVAL = 0.0006f;  // seconds of demo time per particle
constexpr float GRAVITY = 10.0f;           // pixels per second squared
constexpr float DAMPING = 0.001f;          // share of the velocity lost per step
constexpr double DEATH_BELOW_CAMERA = 240.0;
constexpr Pixel GLOW_COLOUR = 0xFF0090B0;  // R 176, G 144, B 0
constexpr std::int32_t GLOW_CENTRE = 30;
constexpr std::int32_t GLOW_ARM = 10;

// The per-channel increments (colour.C * amount) >> 8 of a tint, packed as R, G, B bytes.
constexpr std::uint32_t tintIncrement(Pixel colour, std::int32_t amount)
{
    const auto part = [amount](std::uint32_t channel) { return (channel * static_cast<std::uint32_t>(amount)) >> 8; };
    return makePixel(part(pixelR(colour)), part(pixelG(colour)), part(pixelB(colour)), 0);
}

// min(255, p.C + increment.C) for R, G and B; alpha 255.
inline Pixel addIncrement(Pixel p, std::uint32_t increment)
{
    const std::uint32_t r = std::min<std::uint32_t>(255, pixelR(p) + pixelR(increment));
    const std::uint32_t g = std::min<std::uint32_t>(255, pixelG(p) + pixelG(increment));
    const std::uint32_t b = std::min<std::uint32_t>(255, pixelB(p) + pixelB(increment));
    return makePixel(r, g, b, 255);
}

// trunc(v) when that is an int32; false for NaN, infinities and values beyond the range.
inline bool truncInRange(float v, std::int32_t& out)
{
    if (!(std::fabs(v) < 2147483648.0f))
        return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

} // namespace

float random01()
{
    const std::uint32_t v = static_cast<std::uint32_t>(rng::rand());
    const std::uint32_t mixed = (v ^ (v >> 8) ^ (v >> 16) ^ (v >> 24)) & 0xFF;
    return static_cast<float>(mixed * static_cast<double>(0.003921569f));
}

float randomRange(float a, float b)
{
    const double unit = random01();
    return static_cast<float>(a + unit * (static_cast<double>(b) - a));
}

Pixel addTint(Pixel pixel, Pixel colour, std::int32_t amount)
{
    return addIncrement(pixel, tintIncrement(colour, amount));
}

Vec2 pushOutOfObstacles(Vec2 position, float pushFactor)
{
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

void stepSwarmParticles(SwarmParticle* particles, std::int32_t count, float dt, float cameraY)
{
    const float dt2 = dt * dt;
    const Vec2 gravity{0.0f, GRAVITY * dt2};
    for (std::int32_t i = 0; i < count; ++i) {
        SwarmParticle& p = particles[i];
        if (!p.alive)
            continue;
        Vec2 position{p.x, p.y};
        Vec2 previous{p.prevX, p.prevY};
        const Vec2 next = (position * 2.0f - previous) + gravity;
        previous = position;
        position = next;
        previous += (position - previous) * DAMPING;
        position = pushOutOfObstacles(position, p.pushFactor);
        p.x = position.x;
        p.y = position.y;
        p.prevX = previous.x;
        p.prevY = previous.y;
        if (static_cast<double>(position.y) - cameraY > DEATH_BELOW_CAMERA)
            p.alive = 0;
    }
}

ViewOrigin swarmViewOrigin(float cameraX, float cameraY)
{
    const float dy = static_cast<float>(static_cast<double>(cameraY) - 60.0);
    return {truncToInt(static_cast<double>(cameraX) - 80.0), truncToInt(dy)};
}

void drawSwarmParticles(Bitmap& target, const SwarmParticle* particles, std::int32_t count, ViewOrigin origin)
{
    if (target.pixels == nullptr)
        return;
    constexpr std::uint32_t centre = tintIncrement(GLOW_COLOUR, GLOW_CENTRE);
    constexpr std::uint32_t arm = tintIncrement(GLOW_COLOUR, GLOW_ARM);
    const std::int64_t width = target.width;
    const std::int64_t height = target.height;
    for (std::int32_t i = 0; i < count; ++i) {
        const SwarmParticle& p = particles[i];
        std::int32_t x = 0;
        std::int32_t y = 0;
        if (!p.alive || !truncInRange(p.x, x) || !truncInRange(p.y, y))
            continue;
        const std::int64_t px = static_cast<std::int64_t>(x) - origin.ox;
        const std::int64_t py = static_cast<std::int64_t>(y) - origin.oy;
        if (px < 1 || px >= width - 1 || py < 1 || py >= height - 1)
            continue;
        Pixel* pixel = target.pixels + py * width + px;
        pixel[0] = addIncrement(pixel[0], centre);
        pixel[-1] = addIncrement(pixel[-1], arm);
        pixel[1] = addIncrement(pixel[1], arm);
        pixel[-width] = addIncrement(pixel[-width], arm);
        pixel[width] = addIncrement(pixel[width], arm);
    }
}

ParticleSwarm::ParticleSwarm(const Bitmap* background, std::unique_ptr<SwarmParticle[]> pool)
    : background(background), pool(std::move(pool))
{
    for (std::int32_t i = 0; i < CAPACITY; ++i) {
        SwarmParticle& p = this->pool[i];
        p.alive = 0;
        p.x = p.y = p.prevX = p.prevY = 0.0f;
        p.pushFactor = randomRange(1.0f, 1.05f);
    }
}

ParticleSwarm* createParticleSwarm(const Bitmap* background)
{
    std::unique_ptr<SwarmParticle[]> pool(new (std::nothrow) SwarmParticle[ParticleSwarm::CAPACITY]);
    if (pool == nullptr)
        return nullptr;
    return new (std::nothrow) ParticleSwarm(background, std::move(pool));
}

void ParticleSwarm::render(Bitmap& target, float t)
{
    update(t);
    if (target.pixels != nullptr && target.width > 0 && target.height > 0)
        std::fill(target.pixels, target.pixels + static_cast<std::size_t>(target.width) * target.height, Pixel{0});
    const ViewOrigin origin = swarmViewOrigin(camera.x, camera.y);
    if (background != nullptr)
        blitScaled(*background, target, -origin.ox, -origin.oy, background->width, background->height, 0, 255);
    drawSwarmParticles(target, pool.get(), handedOut, origin);
}

void ParticleSwarm::update(float t)
{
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

    stepSwarmParticles(pool.get(), handedOut, dt, camera.y);
    moveCamera(dt);
}

void ParticleSwarm::spawn(SwarmParticle& p)
{
    const float a = randomRange(-1.0f, 1.0f);
    const float b = randomRange(-1.0f, 1.0f);
    const float length = static_cast<float>(std::sqrt(static_cast<double>(b) * b + static_cast<double>(a) * a));
    const Vec2 direction = length > 0.001f ? Vec2{b / length, a / length} : Vec2{0.0f, 0.0f};
    const float r = randomRange(0.0f, 5.0f);
    p.x = static_cast<float>(SOURCE.x + static_cast<double>(r) * direction.x);
    p.y = static_cast<float>(SOURCE.y + static_cast<double>(r) * direction.y);
    p.prevX = p.x;
    p.prevY = p.y;
    p.alive = 1;
    p.prevX += randomRange(-0.05f, 0.05f);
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
