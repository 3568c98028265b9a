// The particle effects at their heaviest: the swarm with all 50,000 slots alive, and the
// sprite scenes at the frame of a 60 fps run that blends the most pixels.

#include "canvas/random.h"
#include "effects/particle_swarm.h"
#include "effects/particle_swarm_detail.h"
#include "effects/sprite_particles.h"
#include "runtime/scenes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int CANVAS_WIDTH = 160;
constexpr int CANVAS_HEIGHT = 120;

// CPU time of this thread in milliseconds: frame times that other processes do not inflate.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// A strip of soft discs, one hue per frame: mostly translucent, like a sprite with a halo.
struct DiscStrip : OwnedBitmap {
    DiscStrip(int frames, int size) : OwnedBitmap(frames * size, size)
    {
        const float radius = size * 0.5f;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < frames * size; ++x) {
                const float dx = static_cast<float>(x % size) + 0.5f - radius;
                const float dy = static_cast<float>(y) + 0.5f - radius;
                const float d = std::sqrt(dx * dx + dy * dy) / radius;
                const std::uint32_t alpha = d < 1.0f ? static_cast<std::uint32_t>(255.0f * (1.0f - d)) : 0;
                const std::uint32_t i = static_cast<std::uint32_t>(x / size);
                at(x, y) = makePixel(255 - 20 * i, 60 + 20 * i, 40 * i, alpha);
            }
    }
};

// The swarm's background stand-in: a 320 x 640 picture.
struct Backdrop : OwnedBitmap {
    Backdrop() : OwnedBitmap(320, 640)
    {
        for (int y = 0; y < 640; ++y)
            for (int x = 0; x < 320; ++x)
                at(x, y) = makePixel(x & 63, y & 63, (x ^ y) & 63, 255);
    }
};

// The swarm as the demo leaves it at the end of its scene (60 fps from 88 s to 112 s: about
// 35,000 live particles in streams past the obstacles), with the remaining slots filled by
// copies of the live ones in slot order, so that all 50,000 are alive and as clustered as in
// the demo.
struct FullSwarm {
    std::vector<SwarmParticle> pool;
    float cameraX = 0.0f;
    float cameraY = 0.0f;
};

FullSwarm fullSwarm()
{
    Random random;
    random.srand(1);
    OwnedBitmap canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
    const std::unique_ptr<ParticleSwarm> swarm(createParticleSwarm(random));
    for (int k = 0; k < 24 * 60; ++k)
        swarm->renderWithImage(canvas.bitmap(), Bitmap{}, static_cast<float>(88.0 + k / 60.0));
    std::vector<SwarmParticle> alive;
    for (std::int32_t i = 0; i < swarm->count(); ++i)
        if (swarm->particles()[i].alive)
            alive.push_back(swarm->particles()[i]);
    FullSwarm full;
    for (std::size_t i = 0; full.pool.size() < static_cast<std::size_t>(ParticleSwarm::CAPACITY); ++i)
        full.pool.push_back(alive[i % alive.size()]);
    full.cameraX = swarm->cameraX();
    full.cameraY = swarm->cameraY();
    return full;
}

// One swarm frame as render draws it (clear, background, physics and glow) with every slot alive.
void swarmAllAlive(benchmark::State& state)
{
    const FullSwarm start = fullSwarm();
    std::vector<SwarmParticle> pool = start.pool;
    const Backdrop background;
    OwnedBitmap canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
    const ViewOrigin origin = swarmViewOrigin(start.cameraX, start.cameraY);
    int frames = 0;
    for (auto _ : state) {
        if (++frames == 60) {  // a second later some have fallen out of view: start over
            state.PauseTiming();
            pool = start.pool;
            frames = 0;
            state.ResumeTiming();
        }
        drawSwarmFrame(canvas.bitmap(), &background.bitmap(), pool.data(), ParticleSwarm::CAPACITY, 1.0f / 60.0f,
                       start.cameraY, origin);
        benchmark::DoNotOptimize(canvas.bitmap().pixels);
    }
    state.counters["alive"] = static_cast<double>(
        std::count_if(pool.begin(), pool.end(), [](const SwarmParticle& p) { return p.alive != 0; }));
}
BENCHMARK(swarmAllAlive)->Unit(benchmark::kMicrosecond);

// The swarm's scene as the demo plays it at 60 fps (88 s to 112 s), once: the slowest frame
// (CPU time) and when it came, and the mean.
void swarmWholeScene(benchmark::State& state)
{
    Random random;
    double worstMs = 0.0;
    double totalMs = 0.0;
    float worstTime = 0.0f;
    int frames = 0;
    for (auto _ : state) {
        random.srand(1);
        const Backdrop background;
        OwnedBitmap canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
        const std::unique_ptr<ParticleSwarm> swarm(createParticleSwarm(random));
        for (int k = 88 * 60; k < 112 * 60; ++k, ++frames) {
            const float t = static_cast<float>(k / 60.0);
            const double start = threadMilliseconds();
            swarm->renderWithImage(canvas.bitmap(), background.bitmap(), t);
            const double ms = threadMilliseconds() - start;
            totalMs += ms;
            if (ms > worstMs) {
                worstMs = ms;
                worstTime = t;
            }
        }
    }
    state.counters["worstFrameMs"] = worstMs;
    state.counters["worstFrameT"] = worstTime;
    state.counters["meanFrameMs"] = totalMs / frames;
}
BENCHMARK(swarmWholeScene)->Iterations(1)->Unit(benchmark::kMillisecond);

// The sprite scenes of the schedule in order, at `fps`, with strips laid out as the demo's
// media: hearts 8 frames of 32 px, stars 4 of 64, flames 8 of 32, other hearts 8 of 32. (The
// additive drawing costs the same whatever the pixels hold.)
struct SpriteRun {
    const DiscStrip hearts{8, 32}, stars{4, 64}, flames{8, 32}, hearts2{8, 32};
    OwnedBitmap screen{CANVAS_WIDTH, CANVAS_HEIGHT};
    Random random;
    SpriteParticles sprites{random};

    const Bitmap* stripFor(int scene) const
    {
        switch (scene) {
        case 2: return &hearts.bitmap();
        case 3: return &stars.bitmap();
        case 6: return &flames.bitmap();
        case 9: return &hearts2.bitmap();
        default: return nullptr;
        }
    }

    // Sets alpha and add as the scene does and draws one frame.
    void frame(int scene, float t)
    {
        if (scene == 2)
            sprites.add = 16;
        else if (scene == 3 || scene == 6)
            sprites.add = 64;
        screen.clear();
        sprites.renderWithImage(screen.bitmap(), *stripFor(scene), t);
    }

    // Pixels the drawn particles cover on the canvas: what the frame's blits cost.
    std::int64_t coveredPixels(int scene) const
    {
        const Bitmap& strip = *stripFor(scene);
        const std::int32_t frames = strip.width / strip.height;
        std::int64_t total = 0;
        for (const SpriteParticle& p : sprites.particles()) {
            if (p.frame < 0 || p.frame >= frames || !std::isfinite(p.x) || !std::isfinite(p.y))
                continue;
            const double size = spriteSize(strip.height, frames, p.frame);
            const double x0 = std::max(0.0, std::trunc(static_cast<double>(p.x)));
            const double y0 = std::max(0.0, std::trunc(static_cast<double>(p.y)));
            const double x1 = std::min<double>(CANVAS_WIDTH, std::trunc(static_cast<double>(p.x)) + size);
            const double y1 = std::min<double>(CANVAS_HEIGHT, std::trunc(static_cast<double>(p.y)) + size);
            if (x1 > x0 && y1 > y0)
                total += static_cast<std::int64_t>((x1 - x0) * (y1 - y0));
        }
        return total;
    }
};

// Calls fn(scene, t) for every frame of the schedule's sprite scenes at fps.
template <typename Fn>
void forEachSpriteFrame(int fps, Fn fn)
{
    for (long k = 0;; ++k) {
        const float t = static_cast<float>(static_cast<double>(k) / fps);
        const int scene = sceneForSlot(sceneSlot(t));
        if (scene < 0)
            return;
        if (scene == 2 || scene == 3 || scene == 6 || scene == 9)
            fn(scene, scene == 6 ? flameSpriteTime(t, 0.0f) : t);
    }
}

// The frame of a 60 fps run whose particles cover the most pixels, drawn again and again
// from the state just before it.
void spritesHeaviestFrame(benchmark::State& state)
{
    long heaviest = 0;
    std::int64_t mostPixels = -1;
    {
        SpriteRun run;
        long index = 0;
        forEachSpriteFrame(60, [&](int scene, float t) {
            run.frame(scene, t);
            const std::int64_t pixels = run.coveredPixels(scene);
            if (pixels > mostPixels) {
                mostPixels = pixels;
                heaviest = index;
            }
            ++index;
        });
    }

    SpriteRun run;
    long index = 0;
    int heavyScene = 0;
    float heavyTime = 0.0f;
    float previousTime = 0.0f;
    forEachSpriteFrame(60, [&](int scene, float t) {
        if (index < heaviest)
            run.frame(scene, t);
        else if (index == heaviest) {
            heavyScene = scene;
            heavyTime = t;
        }
        if (index < heaviest)
            previousTime = t;
        ++index;
    });
    const SpriteParticles before = run.sprites;
    const Random randomBefore = run.random;
    for (auto _ : state) {
        state.PauseTiming();
        run.sprites = before;
        run.random = randomBefore;
        state.ResumeTiming();
        run.frame(heavyScene, heavyTime);
        benchmark::DoNotOptimize(run.screen.bitmap().pixels);
    }
    state.counters["t"] = heavyTime;
    state.counters["dt"] = heavyTime - previousTime;
    state.counters["particles"] = static_cast<double>(run.sprites.particles().size());
    state.counters["coveredPixels"] = static_cast<double>(mostPixels);
}
BENCHMARK(spritesHeaviestFrame)->Unit(benchmark::kMicrosecond);

// Every sprite frame of a whole run at the given rate, once: the slowest frame (CPU time) and
// when it came, the mean, and the largest particle array with the bytes its storage holds.
void spritesWholeRun(benchmark::State& state)
{
    const int fps = static_cast<int>(state.range(0));
    double worstMs = 0.0;
    float worstTime = 0.0f;
    double totalMs = 0.0;
    long frames = 0;
    std::size_t mostParticles = 0;
    std::size_t mostBytes = 0;
    for (auto _ : state) {
        SpriteRun run;
        forEachSpriteFrame(fps, [&](int scene, float t) {
            const double start = threadMilliseconds();
            run.frame(scene, t);
            const double ms = threadMilliseconds() - start;
            if (ms > worstMs) {
                worstMs = ms;
                worstTime = t;
            }
            totalMs += ms;
            ++frames;
            mostParticles = std::max(mostParticles, run.sprites.particles().size());
            mostBytes = std::max(mostBytes, run.sprites.particles().capacity() * sizeof(SpriteParticle));
        });
    }
    state.counters["worstFrameMs"] = worstMs;
    state.counters["worstFrameT"] = worstTime;
    state.counters["meanFrameMs"] = totalMs / static_cast<double>(std::max(frames, 1L));
    state.counters["mostParticles"] = static_cast<double>(mostParticles);
    state.counters["arrayBytes"] = static_cast<double>(mostBytes);
}
BENCHMARK(spritesWholeRun)->Arg(60)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
