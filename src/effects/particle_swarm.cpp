#include "effects/particle_swarm.h"
#include "effects/particle_swarm_detail.h"

#include "canvas/numeric.h"
#include "canvas/pixel_rows.h"
#include "canvas/simd.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#ifdef DEMO_SSE2
#include <immintrin.h>
#endif

// Blocks of four particles in SSE2 registers on x86, and in WebAssembly SIMD registers in the
// web build: through emscripten's SSE2 mapping the SSE2 blocks ran about 1.25x slower than one
// particle at a time (the truncations there go lane by lane), so the web build has its own.
#if defined(DEMO_SSE2) && !defined(__wasm_simd128__)
#define SWARM_BLOCKS_OF_FOUR 1
#endif
#if defined(DEMO_SSE2) && defined(__wasm_simd128__)
#define SWARM_BLOCKS_WASM 1
#include <wasm_simd128.h>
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
// Widens an obstacle for the quick float test of whether a point may lie inside it.
[[maybe_unused]] constexpr float OBSTACLE_MARGIN = 1.001f;

// A push keeps the point near its obstacle: with D = centre - position, the pushed point is
// centre - D * (1 + f), f = (r2 / (d2 + r2) - 0.5) * pushFactor, and for d2 <= r2, u = |D| / r,
// its distance from the centre is r * (u + pushFactor * (u / (1 + u^2) - u / 2)), at most
// r * (1 + 0.1502 * pushFactor) (the bracket peaks at u = 0.486), and at most r for a factor
// from -2 to 0. With |pushFactor| up to PUSH_STAYS_NEAR, a pushed point stays far from every
// other obstacle, which the table's circles are checked for here, so no later obstacle can
// push it again.
[[maybe_unused]] constexpr float PUSH_STAYS_NEAR = 2.0f;
constexpr bool pushedPointsStayApart()
{
    for (const SwarmObstacle& from : swarmObstacles)
        for (const SwarmObstacle& other : swarmObstacles) {
            if (&from == &other)
                continue;
            const double dx = from.centre.x - other.centre.x;
            const double dy = from.centre.y - other.centre.y;
            const double reach = from.radius * (1.0 + PUSH_STAYS_NEAR / 6.0) + other.radius * 1.001;
            if (!(reach * reach < dx * dx + dy * dy))
                return false;
        }
    return true;
}
static_assert(pushedPointsStayApart(), "a pushed point may come near another obstacle");

// The rows above and below every obstacle, two pixels clear of them: a point at or above
// ABOVE_OBSTACLES or at or below BELOW_OBSTACLES has, for each obstacle,
// |float(centre.y - y)| >= radius + 2 (the bounds and radii are whole numbers, float rounding
// is monotonic), so dy * dy and, for any x but NaN, dx * dx + dy * dy, rounded to floats,
// exceed the widened square of the radius: it is surely outside each, as the quick float test
// finds.
[[maybe_unused]] constexpr float ABOVE_OBSTACLES = [] {
    float top = swarmObstacles[0].centre.y - swarmObstacles[0].radius;
    for (const SwarmObstacle& o : swarmObstacles)
        top = o.centre.y - o.radius < top ? o.centre.y - o.radius : top;
    return top - 2.0f;
}();
[[maybe_unused]] constexpr float BELOW_OBSTACLES = [] {
    float bottom = swarmObstacles[0].centre.y + swarmObstacles[0].radius;
    for (const SwarmObstacle& o : swarmObstacles)
        bottom = o.centre.y + o.radius > bottom ? o.centre.y + o.radius : bottom;
    return bottom + 2.0f;
}();
constexpr bool bandsClearTheObstacles()
{
    for (const SwarmObstacle& o : swarmObstacles) {
        const double clear = o.radius + 2.0;
        // whole numbers below 2^12, so their sums, differences and squares are exact floats
        if (o.radius != static_cast<float>(static_cast<int>(o.radius)) || o.radius < 0.0f || o.radius > 2048.0f ||
            o.centre.y != static_cast<float>(static_cast<int>(o.centre.y)) || o.centre.y < 0.0f ||
            o.centre.y > 2048.0f || !(clear * clear > static_cast<double>(o.radiusSquared * OBSTACLE_MARGIN)) ||
            o.centre.y - ABOVE_OBSTACLES < clear || BELOW_OBSTACLES - o.centre.y < clear)
            return false;
    }
    return true;
}
static_assert(bandsClearTheObstacles(), "a row beyond the obstacles' bands may come near one");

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

// The least float y that stepParticle's death test, double(y) - cameraY > 240, holds for (the
// test rises with y: a difference rounded to the nearest double never falls as y grows); NaN
// when it holds for none. The blocks then compare floats: y >= deathFrom(cameraY).
[[maybe_unused]] float deathFrom(float cameraY)
{
    const auto dies = [cameraY](std::uint32_t key) {
        // Floats in order: key 0 is -infinity's bits complemented, key 2^32 - 1 +infinity's.
        const std::uint32_t bits = key & 0x80000000u ? key & 0x7FFFFFFFu : ~key;
        float y;
        std::memcpy(&y, &bits, sizeof y);
        return !std::isnan(y) && static_cast<double>(y) - cameraY > DEATH_BELOW_CAMERA;
    };
    constexpr std::uint32_t first = 0x007FFFFFu;  // -infinity
    constexpr std::uint32_t last = 0xFF800000u;   // +infinity
    if (!dies(last))
        return std::numeric_limits<float>::quiet_NaN();
    std::uint32_t low = first, high = last;  // dies(high), and nothing at or below low... yet
    if (dies(low))
        high = low;
    while (high - low > 1) {
        const std::uint32_t middle = low + (high - low) / 2;
        (dies(middle) ? high : low) = middle;
    }
    const std::uint32_t bits = high & 0x80000000u ? high & 0x7FFFFFFFu : ~high;
    float y;
    std::memcpy(&y, &bits, sizeof y);
    return y;
}

// The plus centred on target pixel (px, py), which lies off the border.
inline void glowInside(Bitmap& target, std::int64_t px, std::int64_t py)
{
    constexpr Pixel centre = tintIncrement(GLOW_COLOUR, GLOW_CENTRE);
    constexpr Pixel arm = tintIncrement(GLOW_COLOUR, GLOW_ARM);
    const std::int64_t width = target.width;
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

// The plus-shaped glow at (trunc(x), trunc(y)) in background pixels, unless it would touch the
// target's border.
inline void glowAt(Bitmap& target, std::int32_t x, std::int32_t y, ViewOrigin origin)
{
    const std::int64_t px = static_cast<std::int64_t>(x) - origin.ox;
    const std::int64_t py = static_cast<std::int64_t>(y) - origin.oy;
    if (px < 1 || px >= std::int64_t{target.width} - 1 || py < 1 || py >= std::int64_t{target.height} - 1)
        return;
    glowInside(target, px, py);
}

// The glow of one particle; none for a position that is not a finite int32 after truncation.
inline void glowParticle(Bitmap& target, const SwarmParticle& p, ViewOrigin origin)
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (truncInRange(p.x, x) && truncInRange(p.y, y))
        glowAt(target, x, y, origin);
}

#ifdef SWARM_BLOCKS_OF_FOUR
// Four particles at a time, in SSE2 registers (on x86; see SWARM_BLOCKS_OF_FOUR): every lane
// does the float and double operations of stepParticle in the same order, so each particle
// ends bit for bit where the one-at-a-time step puts it. The glows of the four follow their
// step; the glow's saturating adds of non-negative amounts give the same pixels in any order.
//
// Four particles are 24 words, six loads: word 0 of each holds `alive` (its low byte; the
// other three are padding, carried through unchanged), then x, y, prevX, prevY, pushFactor.
// The unpacks gather each field of the four into one register, lanes in particle order
// 0, 2, 1, 3; the shuffles at the end put the words back where they came from.
struct SwarmLanes {
    __m128 alive, x, y, prevX, prevY, push;
};
static_assert(sizeof(SwarmParticle) == 24 && offsetof(SwarmParticle, x) == 4 && offsetof(SwarmParticle, pushFactor) == 20,
              "six words per particle, alive in the first");

inline SwarmLanes loadSwarmLanes(const SwarmParticle* p)
{
    const float* words = reinterpret_cast<const float*>(p);
    const __m128 v0 = _mm_loadu_ps(words), v1 = _mm_loadu_ps(words + 4), v2 = _mm_loadu_ps(words + 8);
    const __m128 v3 = _mm_loadu_ps(words + 12), v4 = _mm_loadu_ps(words + 16), v5 = _mm_loadu_ps(words + 20);
    const __m128 t0 = _mm_unpacklo_ps(v0, v3); // a0 a2 x0 x2
    const __m128 t1 = _mm_unpackhi_ps(v0, v3); // y0 y2 px0 px2
    const __m128 t2 = _mm_unpacklo_ps(v1, v4); // py0 py2 f0 f2
    const __m128 t3 = _mm_unpackhi_ps(v1, v4); // a1 a3 x1 x3
    const __m128 t4 = _mm_unpacklo_ps(v2, v5); // y1 y3 px1 px3
    const __m128 t5 = _mm_unpackhi_ps(v2, v5); // py1 py3 f1 f3
    return {_mm_movelh_ps(t0, t3), _mm_movehl_ps(t3, t0), _mm_movelh_ps(t1, t4),
            _mm_movehl_ps(t4, t1), _mm_movelh_ps(t2, t5), _mm_movehl_ps(t5, t2)};
}

inline void storeSwarmLanes(SwarmParticle* p, const SwarmLanes& l)
{
    float* words = reinterpret_cast<float*>(p);
    const __m128 t0 = _mm_movelh_ps(l.alive, l.x), t3 = _mm_movehl_ps(l.x, l.alive);
    const __m128 t1 = _mm_movelh_ps(l.y, l.prevX), t4 = _mm_movehl_ps(l.prevX, l.y);
    const __m128 t2 = _mm_movelh_ps(l.prevY, l.push), t5 = _mm_movehl_ps(l.push, l.prevY);
    constexpr int EVEN = _MM_SHUFFLE(2, 0, 2, 0);
    constexpr int ODD = _MM_SHUFFLE(3, 1, 3, 1);
    _mm_storeu_ps(words, _mm_shuffle_ps(t0, t1, EVEN));
    _mm_storeu_ps(words + 4, _mm_shuffle_ps(t2, t3, EVEN));
    _mm_storeu_ps(words + 8, _mm_shuffle_ps(t4, t5, EVEN));
    _mm_storeu_ps(words + 12, _mm_shuffle_ps(t0, t1, ODD));
    _mm_storeu_ps(words + 16, _mm_shuffle_ps(t2, t3, ODD));
    _mm_storeu_ps(words + 20, _mm_shuffle_ps(t4, t5, ODD));
}

// float(double(a) * a + double(b) * b) per lane: dot(D, D) of four vectors.
inline __m128 dotSelf4(__m128 a, __m128 b)
{
    const __m128d aLow = _mm_cvtps_pd(a), aHigh = _mm_cvtps_pd(_mm_movehl_ps(a, a));
    const __m128d bLow = _mm_cvtps_pd(b), bHigh = _mm_cvtps_pd(_mm_movehl_ps(b, b));
    return _mm_movelh_ps(_mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(aLow, aLow), _mm_mul_pd(bLow, bLow))),
                         _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(aHigh, aHigh), _mm_mul_pd(bHigh, bHigh))));
}

// float((r2 / (double(d2) + r2) - 0.5) * double(push)) per lane.
inline __m128 pushAmount4(__m128 d2, double radiusSquared, __m128 push)
{
    const __m128d r2 = _mm_set1_pd(radiusSquared);
    const __m128d half = _mm_set1_pd(0.5);
    const auto amount = [&](__m128 d, __m128 f) {
        return _mm_cvtpd_ps(_mm_mul_pd(_mm_sub_pd(_mm_div_pd(r2, _mm_add_pd(_mm_cvtps_pd(d), r2)), half), _mm_cvtps_pd(f)));
    };
    return _mm_movelh_ps(amount(d2, push), amount(_mm_movehl_ps(d2, d2), _mm_movehl_ps(push, push)));
}

inline __m128 select4(__m128 mask, __m128 yes, __m128 no)
{
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// Lanes whose point may lie inside the obstacle: the square in float differs from dot's by a
// few units in the last place, far inside the margin, and a NaN counts as maybe. Lanes it lets
// through go to the exact test, so it only has to never miss.
inline __m128 nearObstacle4(const SwarmObstacle& obstacle, __m128 x, __m128 y)
{
    const __m128 dx = _mm_sub_ps(_mm_set1_ps(obstacle.centre.x), x);
    const __m128 dy = _mm_sub_ps(_mm_set1_ps(obstacle.centre.y), y);
    const __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
    return _mm_cmpngt_ps(d2, _mm_set1_ps(obstacle.radiusSquared * OBSTACLE_MARGIN));
}

// The obstacle push of each lane, as push() does it one obstacle after another. The obstacles
// lie apart, so a point is near at most one of them, and only that one can push it: each lane
// takes its own obstacle's centre and radius, and one exact test and push serve all four.
// That equals the sequence unless a pushed point lands near another obstacle, which a later one
// could push again (a push factor far above the demo's 1.05 can do that), or a lane is near
// two at once (obstacles that overlapped): then the lanes go through the obstacles in turn.
inline void pushOut4(__m128& x, __m128& y, __m128 push)
{
    const __m128 zero = _mm_setzero_ps();
    __m128 any = zero, twice = zero, cx = zero, cy = zero, r2 = zero;
    __m128 nearOf[4];
    for (int k = 0; k < 4; ++k) {
        const SwarmObstacle& obstacle = swarmObstacles[k];
        const __m128 near = nearObstacle4(obstacle, x, y);
        nearOf[k] = near;
        twice = _mm_or_ps(twice, _mm_and_ps(any, near));
        any = _mm_or_ps(any, near);
        cx = select4(near, _mm_set1_ps(obstacle.centre.x), cx);
        cy = select4(near, _mm_set1_ps(obstacle.centre.y), cy);
        r2 = select4(near, _mm_set1_ps(obstacle.radiusSquared), r2);
    }
    if (_mm_movemask_ps(any) == 0)
        return;
    if (_mm_movemask_ps(twice) == 0) {
        const __m128 dx = _mm_sub_ps(cx, x);
        const __m128 dy = _mm_sub_ps(cy, y);
        const __m128 d2 = dotSelf4(dx, dy);
        const __m128 inside = _mm_and_ps(any, _mm_cmple_ps(d2, r2));
        const __m128d half = _mm_set1_pd(0.5);
        const auto amount = [&](__m128 d, __m128 r, __m128 f) {
            const __m128d rd = _mm_cvtps_pd(r);
            return _mm_cvtpd_ps(_mm_mul_pd(_mm_sub_pd(_mm_div_pd(rd, _mm_add_pd(_mm_cvtps_pd(d), rd)), half), _mm_cvtps_pd(f)));
        };
        const __m128 f = _mm_movelh_ps(amount(d2, r2, push),
                                       amount(_mm_movehl_ps(d2, d2), _mm_movehl_ps(r2, r2), _mm_movehl_ps(push, push)));
        const __m128 pushedX = select4(inside, _mm_sub_ps(x, _mm_mul_ps(dx, f)), x);
        const __m128 pushedY = select4(inside, _mm_sub_ps(y, _mm_mul_ps(dy, f)), y);
        __m128 again = zero;
        for (int k = 0; k < 4; ++k)
            again = _mm_or_ps(again, _mm_andnot_ps(nearOf[k], nearObstacle4(swarmObstacles[k], pushedX, pushedY)));
        if (_mm_movemask_ps(_mm_and_ps(again, inside)) == 0) {
            x = pushedX;
            y = pushedY;
            return;
        }
    }
    for (const SwarmObstacle& obstacle : swarmObstacles) {
        const __m128 dx = _mm_sub_ps(_mm_set1_ps(obstacle.centre.x), x);
        const __m128 dy = _mm_sub_ps(_mm_set1_ps(obstacle.centre.y), y);
        const __m128 d2 = dotSelf4(dx, dy);
        const __m128 inside = _mm_cmple_ps(d2, _mm_set1_ps(obstacle.radiusSquared));
        if (_mm_movemask_ps(inside) == 0)
            continue;
        const __m128 f = pushAmount4(d2, obstacle.radiusSquared, push);
        x = select4(inside, _mm_sub_ps(x, _mm_mul_ps(dx, f)), x);
        y = select4(inside, _mm_sub_ps(y, _mm_mul_ps(dy, f)), y);
    }
}

// Verlet step, damping, obstacles and death for the live lanes of four particles; the others
// keep every bit.
inline void stepParticles4(SwarmLanes& l, __m128 gravityY, double cameraY)
{
    const __m128i aliveByte = _mm_and_si128(_mm_castps_si128(l.alive), _mm_set1_epi32(0xFF));
    const __m128 live = _mm_castsi128_ps(_mm_xor_si128(_mm_cmpeq_epi32(aliveByte, _mm_setzero_si128()), _mm_set1_epi32(-1)));
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 damping = _mm_set1_ps(DAMPING);
    // (position * 2 - previous) + gravity, gravity x being 0: the add keeps -0 + 0 = +0.
    __m128 x = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(l.x, two), l.prevX), _mm_setzero_ps());
    __m128 y = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(l.y, two), l.prevY), gravityY);
    const __m128 prevX = _mm_add_ps(l.x, _mm_mul_ps(_mm_sub_ps(x, l.x), damping));
    const __m128 prevY = _mm_add_ps(l.y, _mm_mul_ps(_mm_sub_ps(y, l.y), damping));
    pushOut4(x, y, l.push);
    // double(y) - cameraY > 240 clears the alive byte.
    const __m128d camera = _mm_set1_pd(cameraY);
    const __m128d limit = _mm_set1_pd(DEATH_BELOW_CAMERA);
    const __m128d deadLow = _mm_cmpgt_pd(_mm_sub_pd(_mm_cvtps_pd(y), camera), limit);
    const __m128d deadHigh = _mm_cmpgt_pd(_mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(y, y)), camera), limit);
    const __m128 dead = _mm_and_ps(live, _mm_shuffle_ps(_mm_castpd_ps(deadLow), _mm_castpd_ps(deadHigh), _MM_SHUFFLE(2, 0, 2, 0)));
    l.alive = _mm_andnot_ps(_mm_and_ps(dead, _mm_castsi128_ps(_mm_set1_epi32(0xFF))), l.alive);
    l.x = select4(live, x, l.x);
    l.y = select4(live, y, l.y);
    l.prevX = select4(live, prevX, l.prevX);
    l.prevY = select4(live, prevY, l.prevY);
}

// The glows of the lanes still alive after their step.
inline void glowParticles4(Bitmap& target, const SwarmLanes& l, ViewOrigin origin)
{
    const __m128i aliveByte = _mm_and_si128(_mm_castps_si128(l.alive), _mm_set1_epi32(0xFF));
    const __m128 range = _mm_set1_ps(2147483648.0f);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    // |v| < 2^31 is false for NaN, as truncInRange's test.
    const __m128 drawable = _mm_and_ps(_mm_cmplt_ps(_mm_and_ps(l.x, magnitude), range),
                                       _mm_cmplt_ps(_mm_and_ps(l.y, magnitude), range));
    const int mask = _mm_movemask_ps(_mm_andnot_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(aliveByte, _mm_setzero_si128())), drawable));
    if (mask == 0)
        return;
    alignas(16) std::int32_t xs[4];
    alignas(16) std::int32_t ys[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(xs), _mm_cvttps_epi32(l.x));
    _mm_store_si128(reinterpret_cast<__m128i*>(ys), _mm_cvttps_epi32(l.y));
    for (int lane = 0; lane < 4; ++lane)
        if (mask & (1 << lane))
            glowAt(target, xs[lane], ys[lane], origin);
}
#endif

#ifdef SWARM_BLOCKS_WASM
// The blocks of four in WebAssembly SIMD, written for it: the SSE2 form's conversions and
// truncations go through emscripten's mapping, some of them lane by lane. Each lane does the
// float and double operations of stepParticle in the same order, as in the SSE2 form; the
// doubles take two lanes a register. Lanes are in particle order 0, 2, 1, 3, the unpacks of
// the SSE2 form, which the engines turn into single instructions.
struct SwarmLanesWasm {
    v128_t alive, x, y, prevX, prevY, push;
};
static_assert(sizeof(SwarmParticle) == 24 && offsetof(SwarmParticle, x) == 4 && offsetof(SwarmParticle, pushFactor) == 20,
              "six words per particle, alive in the first");

inline v128_t unpackLow(v128_t a, v128_t b) { return wasm_i32x4_shuffle(a, b, 0, 4, 1, 5); }
inline v128_t unpackHigh(v128_t a, v128_t b) { return wasm_i32x4_shuffle(a, b, 2, 6, 3, 7); }
inline v128_t lowPairs(v128_t a, v128_t b) { return wasm_i64x2_shuffle(a, b, 0, 2); }  // a0 a1 b0 b1
inline v128_t highPairs(v128_t a, v128_t b) { return wasm_i64x2_shuffle(a, b, 1, 3); } // a2 a3 b2 b3

inline SwarmLanesWasm loadSwarmLanesWasm(const SwarmParticle* p)
{
    const float* words = reinterpret_cast<const float*>(p);
    const v128_t v0 = wasm_v128_load(words), v1 = wasm_v128_load(words + 4), v2 = wasm_v128_load(words + 8);
    const v128_t v3 = wasm_v128_load(words + 12), v4 = wasm_v128_load(words + 16), v5 = wasm_v128_load(words + 20);
    const v128_t t0 = unpackLow(v0, v3);  // a0 a2 x0 x2
    const v128_t t1 = unpackHigh(v0, v3); // y0 y2 px0 px2
    const v128_t t2 = unpackLow(v1, v4);  // py0 py2 f0 f2
    const v128_t t3 = unpackHigh(v1, v4); // a1 a3 x1 x3
    const v128_t t4 = unpackLow(v2, v5);  // y1 y3 px1 px3
    const v128_t t5 = unpackHigh(v2, v5); // py1 py3 f1 f3
    return {lowPairs(t0, t3), highPairs(t0, t3), lowPairs(t1, t4),
            highPairs(t1, t4), lowPairs(t2, t5), highPairs(t2, t5)};
}

inline void storeSwarmLanesWasm(SwarmParticle* p, const SwarmLanesWasm& l)
{
    float* words = reinterpret_cast<float*>(p);
    const v128_t t0 = lowPairs(l.alive, l.x), t3 = highPairs(l.alive, l.x);
    const v128_t t1 = lowPairs(l.y, l.prevX), t4 = highPairs(l.y, l.prevX);
    const v128_t t2 = lowPairs(l.prevY, l.push), t5 = highPairs(l.prevY, l.push);
    wasm_v128_store(words, wasm_i32x4_shuffle(t0, t1, 0, 2, 4, 6));
    wasm_v128_store(words + 4, wasm_i32x4_shuffle(t2, t3, 0, 2, 4, 6));
    wasm_v128_store(words + 8, wasm_i32x4_shuffle(t4, t5, 0, 2, 4, 6));
    wasm_v128_store(words + 12, wasm_i32x4_shuffle(t0, t1, 1, 3, 5, 7));
    wasm_v128_store(words + 16, wasm_i32x4_shuffle(t2, t3, 1, 3, 5, 7));
    wasm_v128_store(words + 20, wasm_i32x4_shuffle(t4, t5, 1, 3, 5, 7));
}

// The doubles of lanes 0, 1 and of lanes 2, 3, and four floats back from two such pairs.
inline v128_t lowDoubles(v128_t v) { return wasm_f64x2_promote_low_f32x4(v); }
inline v128_t highDoubles(v128_t v) { return wasm_f64x2_promote_low_f32x4(wasm_i64x2_shuffle(v, v, 1, 1)); }
inline v128_t toFloats(v128_t low, v128_t high)
{
    return wasm_i64x2_shuffle(wasm_f32x4_demote_f64x2_zero(low), wasm_f32x4_demote_f64x2_zero(high), 0, 2);
}

// The constants of the blocks in registers. The engines build a v128.const anew wherever it is
// used (three instructions for a splat), so the blocks take theirs from values made once a
// frame, splats of numbers read from memory (volatile, which keeps the compiler from folding
// them back into constants).
struct WasmConstants {
    v128_t centreX[4], centreY[4], nearSquared[4], radiusSquared[4];
    v128_t two, damping, half, staysNear, aliveByte, range, smallRange, one, nearTwice, rowAdd, armAdd, above, below;
};

WasmConstants wasmConstants()
{
    static const volatile float obstacles[4][4] = {
        {swarmObstacles[0].centre.x, swarmObstacles[0].centre.y, swarmObstacles[0].radiusSquared * OBSTACLE_MARGIN,
         swarmObstacles[0].radiusSquared},
        {swarmObstacles[1].centre.x, swarmObstacles[1].centre.y, swarmObstacles[1].radiusSquared * OBSTACLE_MARGIN,
         swarmObstacles[1].radiusSquared},
        {swarmObstacles[2].centre.x, swarmObstacles[2].centre.y, swarmObstacles[2].radiusSquared * OBSTACLE_MARGIN,
         swarmObstacles[2].radiusSquared},
        {swarmObstacles[3].centre.x, swarmObstacles[3].centre.y, swarmObstacles[3].radiusSquared * OBSTACLE_MARGIN,
         swarmObstacles[3].radiusSquared},
    };
    static const volatile float floats[7] = {2.0f,          DAMPING,        PUSH_STAYS_NEAR, 2147483648.0f,
                                             1073741824.0f, ABOVE_OBSTACLES, BELOW_OBSTACLES};
    static const volatile double half = 0.5;
    static const volatile std::int32_t ints[5] = {0xFF, 1, -3, static_cast<std::int32_t>(tintIncrement(GLOW_COLOUR, GLOW_CENTRE)),
                                                  static_cast<std::int32_t>(tintIncrement(GLOW_COLOUR, GLOW_ARM))};
    WasmConstants c;
    for (int k = 0; k < 4; ++k) {
        c.centreX[k] = wasm_f32x4_splat(obstacles[k][0]);
        c.centreY[k] = wasm_f32x4_splat(obstacles[k][1]);
        c.nearSquared[k] = wasm_f32x4_splat(obstacles[k][2]);
        c.radiusSquared[k] = wasm_f32x4_splat(obstacles[k][3]);
    }
    c.two = wasm_f32x4_splat(floats[0]);
    c.damping = wasm_f32x4_splat(floats[1]);
    c.staysNear = wasm_f32x4_splat(floats[2]);
    c.range = wasm_f32x4_splat(floats[3]);
    c.smallRange = wasm_f32x4_splat(floats[4]);
    c.above = wasm_f32x4_splat(floats[5]);
    c.below = wasm_f32x4_splat(floats[6]);
    c.half = wasm_f64x2_splat(half);
    c.aliveByte = wasm_i32x4_splat(ints[0]);
    c.one = wasm_i32x4_splat(ints[1]);
    c.nearTwice = wasm_i32x4_splat(ints[2]);
    const std::int32_t arm = ints[4];
    c.rowAdd = wasm_i32x4_make(arm, ints[3], arm, 0);
    c.armAdd = wasm_i32x4_make(arm, 0, 0, 0);
    return c;
}

// float(double(a) * a + double(b) * b) per lane: dot(D, D) of four vectors.
inline v128_t dotSelfWasm(v128_t a, v128_t b)
{
    const auto half = [](v128_t a2, v128_t b2) { return wasm_f64x2_add(wasm_f64x2_mul(a2, a2), wasm_f64x2_mul(b2, b2)); };
    return toFloats(half(lowDoubles(a), lowDoubles(b)), half(highDoubles(a), highDoubles(b)));
}

// float((r2 / (double(d2) + r2) - 0.5) * double(push)) per lane, r2 per lane.
inline v128_t pushAmountWasm(v128_t d2, v128_t r2, v128_t push, const WasmConstants& c)
{
    const v128_t half = c.half;
    const auto amount = [half](v128_t d, v128_t r, v128_t f) {
        return wasm_f64x2_mul(wasm_f64x2_sub(wasm_f64x2_div(r, wasm_f64x2_add(d, r)), half), f);
    };
    return toFloats(amount(lowDoubles(d2), lowDoubles(r2), lowDoubles(push)),
                    amount(highDoubles(d2), highDoubles(r2), highDoubles(push)));
}

// Lanes whose point may lie inside the obstacle, as nearObstacle4 (a NaN counts as maybe).
inline v128_t nearObstacleWasm(int k, v128_t x, v128_t y, const WasmConstants& c)
{
    const v128_t dx = wasm_f32x4_sub(c.centreX[k], x);
    const v128_t dy = wasm_f32x4_sub(c.centreY[k], y);
    const v128_t d2 = wasm_f32x4_add(wasm_f32x4_mul(dx, dx), wasm_f32x4_mul(dy, dy));
    return wasm_v128_not(wasm_f32x4_gt(d2, c.nearSquared[k]));
}

// The obstacle push of each lane, as pushOut4: one exact test and push with each lane's own
// obstacle, unless a lane is near two, or a pushed point with a push factor beyond
// PUSH_STAYS_NEAR lands near another obstacle; then the lanes go through the obstacles in turn.
inline void pushOutWasm(v128_t& x, v128_t& y, v128_t push, const WasmConstants& c)
{
    // Points above or below all the obstacles (most of the swarm at first) are far from each;
    // so is one whose x is NaN, whose d2 is NaN, inside no obstacle, for every test below.
    if (wasm_i32x4_all_true(wasm_v128_or(wasm_f32x4_le(y, c.above), wasm_f32x4_ge(y, c.below))))
        return;
    // far[k]: all ones where the point is surely outside obstacle k (a NaN is not).
    v128_t far[4];
    for (int k = 0; k < 4; ++k) {
        const v128_t dx = wasm_f32x4_sub(c.centreX[k], x);
        const v128_t dy = wasm_f32x4_sub(c.centreY[k], y);
        const v128_t d2 = wasm_f32x4_add(wasm_f32x4_mul(dx, dx), wasm_f32x4_mul(dy, dy));
        far[k] = wasm_f32x4_gt(d2, c.nearSquared[k]);
    }
    const v128_t allFar = wasm_v128_and(wasm_v128_and(far[0], far[1]), wasm_v128_and(far[2], far[3]));
    if (wasm_i32x4_all_true(allFar))
        return;
    // Far masks are -1: a sum above -3 means near two or more.
    const v128_t farCount = wasm_i32x4_add(wasm_i32x4_add(far[0], far[1]), wasm_i32x4_add(far[2], far[3]));
    if (!wasm_v128_any_true(wasm_i32x4_gt(farCount, c.nearTwice))) {
        // Each lane near one obstacle at most: its centre and radius, or zeros.
        v128_t cx = wasm_v128_andnot(c.centreX[0], far[0]);
        v128_t cy = wasm_v128_andnot(c.centreY[0], far[0]);
        v128_t r2 = wasm_v128_andnot(c.radiusSquared[0], far[0]);
        for (int k = 1; k < 4; ++k) {
            cx = wasm_v128_or(cx, wasm_v128_andnot(c.centreX[k], far[k]));
            cy = wasm_v128_or(cy, wasm_v128_andnot(c.centreY[k], far[k]));
            r2 = wasm_v128_or(r2, wasm_v128_andnot(c.radiusSquared[k], far[k]));
        }
        const v128_t dx = wasm_f32x4_sub(cx, x);
        const v128_t dy = wasm_f32x4_sub(cy, y);
        const v128_t d2 = dotSelfWasm(dx, dy);
        const v128_t inside = wasm_v128_andnot(wasm_f32x4_le(d2, r2), allFar);
        const v128_t f = pushAmountWasm(d2, r2, push, c);
        const v128_t pushedX = wasm_v128_bitselect(wasm_f32x4_sub(x, wasm_f32x4_mul(dx, f)), x, inside);
        const v128_t pushedY = wasm_v128_bitselect(wasm_f32x4_sub(y, wasm_f32x4_mul(dy, f)), y, inside);
        const v128_t staysNear = wasm_f32x4_le(wasm_f32x4_abs(push), c.staysNear);
        bool alone = !wasm_v128_any_true(wasm_v128_andnot(inside, staysNear));
        if (!alone) {
            v128_t again = wasm_i32x4_splat(0);
            for (int k = 0; k < 4; ++k)
                again = wasm_v128_or(again, wasm_v128_and(nearObstacleWasm(k, pushedX, pushedY, c), far[k]));
            alone = !wasm_v128_any_true(wasm_v128_and(again, inside));
        }
        if (alone) {
            x = pushedX;
            y = pushedY;
            return;
        }
    }
    for (int k = 0; k < 4; ++k) {
        const v128_t dx = wasm_f32x4_sub(c.centreX[k], x);
        const v128_t dy = wasm_f32x4_sub(c.centreY[k], y);
        const v128_t d2 = dotSelfWasm(dx, dy);
        const v128_t inside = wasm_f32x4_le(d2, c.radiusSquared[k]);
        if (!wasm_v128_any_true(inside))
            continue;
        const v128_t f = pushAmountWasm(d2, c.radiusSquared[k], push, c);
        x = wasm_v128_bitselect(wasm_f32x4_sub(x, wasm_f32x4_mul(dx, f)), x, inside);
        y = wasm_v128_bitselect(wasm_f32x4_sub(y, wasm_f32x4_mul(dy, f)), y, inside);
    }
}

inline v128_t liveLanesWasm(v128_t alive, const WasmConstants& c)
{
    return wasm_i32x4_ne(wasm_v128_and(alive, c.aliveByte), wasm_i32x4_splat(0));
}

// Verlet step, damping, obstacles and death for the live lanes of four particles; the others
// keep every bit.
inline void stepParticlesWasm(SwarmLanesWasm& l, v128_t live, v128_t gravityY, v128_t deathY, const WasmConstants& c)
{
    const v128_t two = c.two;
    const v128_t damping = c.damping;
    // (position * 2 - previous) + gravity, gravity x being 0: the add keeps -0 + 0 = +0.
    v128_t x = wasm_f32x4_add(wasm_f32x4_sub(wasm_f32x4_mul(l.x, two), l.prevX), wasm_f32x4_splat(0.0f));
    v128_t y = wasm_f32x4_add(wasm_f32x4_sub(wasm_f32x4_mul(l.y, two), l.prevY), gravityY);
    const v128_t prevX = wasm_f32x4_add(l.x, wasm_f32x4_mul(wasm_f32x4_sub(x, l.x), damping));
    const v128_t prevY = wasm_f32x4_add(l.y, wasm_f32x4_mul(wasm_f32x4_sub(y, l.y), damping));
    pushOutWasm(x, y, l.push, c);
    // double(y) - cameraY > 240, as y >= deathFrom(cameraY), clears the alive byte.
    const v128_t dead = wasm_v128_and(live, wasm_f32x4_ge(y, deathY));
    l.alive = wasm_v128_andnot(l.alive, wasm_v128_and(dead, c.aliveByte));
    // Slots are handed out in order and die in runs, so a block is mostly all live.
    if (wasm_i32x4_all_true(live)) {
        l.x = x;
        l.y = y;
        l.prevX = prevX;
        l.prevY = prevY;
        return;
    }
    l.x = wasm_v128_bitselect(x, l.x, live);
    l.y = wasm_v128_bitselect(y, l.y, live);
    l.prevX = wasm_v128_bitselect(prevX, l.prevX, live);
    l.prevY = wasm_v128_bitselect(prevY, l.prevY, live);
}

// glowInside in WebAssembly SIMD, with the adds made once: the row as one saturating add of
// four pixels, each vertical arm as a 32-bit load and store.
inline void glowInsideWasm(Bitmap& target, std::int64_t px, std::int64_t py, const WasmConstants& c)
{
    const std::int64_t width = target.width;
    Pixel* pixel = target.pixels + py * width + px;
    wasm_v128_store(pixel - 1, wasm_u8x16_add_sat(wasm_v128_load(pixel - 1), c.rowAdd));
    for (Pixel* vertical : {pixel - width, pixel + width})
        wasm_v128_store32_lane(vertical, wasm_u8x16_add_sat(wasm_v128_load32_zero(vertical), c.armAdd), 0);
}

// The glows of the lanes still alive after their step, as glowParticles8 does them.
// The view's float bounds, a pixel and more beyond it: a point whose plus lies inside the
// target, trunc(x) - ox from 1 to width - 2, has ox < x < ox + width - 1 (likewise y).
struct WasmView {
    bool bounded;  // the bounds are exact: origin and size below 2^24
    v128_t left, right, top, bottom;
};

WasmView wasmView(const Bitmap& target, ViewOrigin origin)
{
    constexpr std::int64_t EXACT = std::int64_t{1} << 24;
    WasmView view{};
    view.bounded = std::abs(std::int64_t{origin.ox}) < EXACT && std::abs(std::int64_t{origin.oy}) < EXACT &&
                   target.width < EXACT && target.height < EXACT;
    if (view.bounded) {
        view.left = wasm_f32x4_splat(static_cast<float>(origin.ox - 2));
        view.right = wasm_f32x4_splat(static_cast<float>(origin.ox + target.width + 2));
        view.top = wasm_f32x4_splat(static_cast<float>(origin.oy - 2));
        view.bottom = wasm_f32x4_splat(static_cast<float>(origin.oy + target.height + 2));
    }
    return view;
}

inline void glowParticlesWasm(Bitmap& target, const SwarmLanesWasm& l, ViewOrigin origin, bool smallOrigin,
                              const WasmView& view, const WasmConstants& c)
{
    // Most of the swarm lies outside the view: those blocks end here (NaN lanes too).
    if (view.bounded && !wasm_v128_any_true(wasm_v128_and(
                            wasm_v128_and(wasm_f32x4_gt(l.x, view.left), wasm_f32x4_lt(l.x, view.right)),
                            wasm_v128_and(wasm_f32x4_gt(l.y, view.top), wasm_f32x4_lt(l.y, view.bottom)))))
        return;
    const v128_t ax = wasm_f32x4_abs(l.x);
    const v128_t ay = wasm_f32x4_abs(l.y);
    // |v| < 2^31 is false for NaN, as truncInRange's test.
    const v128_t range = c.range;
    const v128_t drawableLanes = wasm_v128_and(liveLanesWasm(l.alive, c),
                                               wasm_v128_and(wasm_f32x4_lt(ax, range), wasm_f32x4_lt(ay, range)));
    if (!wasm_v128_any_true(drawableLanes))
        return;
    const int drawable = static_cast<int>(wasm_i32x4_bitmask(drawableLanes));
    // In range, the saturating truncation is C's.
    const v128_t xs = wasm_i32x4_trunc_sat_f32x4(l.x);
    const v128_t ys = wasm_i32x4_trunc_sat_f32x4(l.y);
    alignas(16) std::int32_t px[4];
    alignas(16) std::int32_t py[4];
    // Below 2^30 on both sides the offsets from the origin fit 32 bits, and one unsigned compare
    // each tests 1 <= px < width - 1 and 1 <= py < height - 1 (smallOrigin also holds that
    // width - 2 and height - 2 are not negative); the rare other lanes take glowAt.
    const v128_t near = c.smallRange;
    const int easy = smallOrigin ? drawable & static_cast<int>(wasm_i32x4_bitmask(
                                                  wasm_v128_and(wasm_f32x4_lt(ax, near), wasm_f32x4_lt(ay, near))))
                                 : 0;
    if (easy != 0) {
        const v128_t dx = wasm_i32x4_sub(xs, wasm_i32x4_splat(origin.ox + 1)); // px - 1
        const v128_t dy = wasm_i32x4_sub(ys, wasm_i32x4_splat(origin.oy + 1));
        const v128_t in = wasm_v128_and(wasm_u32x4_lt(dx, wasm_i32x4_splat(target.width - 2)),
                                        wasm_u32x4_lt(dy, wasm_i32x4_splat(target.height - 2)));
        int inside = easy & static_cast<int>(wasm_i32x4_bitmask(in));
        if (inside != 0) {
            const v128_t one = c.one;
            wasm_v128_store(px, wasm_i32x4_add(dx, one));
            wasm_v128_store(py, wasm_i32x4_add(dy, one));
            for (; inside != 0; inside &= inside - 1) {
                const int lane = __builtin_ctz(static_cast<unsigned>(inside));
                glowInsideWasm(target, px[lane], py[lane], c);
            }
        }
    }
    int rest = drawable & ~easy;
    if (rest == 0)
        return;
    wasm_v128_store(px, xs);
    wasm_v128_store(py, ys);
    for (; rest != 0; rest &= rest - 1) {
        const int lane = __builtin_ctz(static_cast<unsigned>(rest));
        glowAt(target, px[lane], py[lane], origin);
    }
}

// dst[j] = blendAlpha(0, src[j], 255) for a row: over black each colour is (C * a) >> 8 and the
// alpha a, a = (A * 255) >> 8 (0 for A = 0, which leaves black).
void backgroundOverBlackWasm(Pixel* dst, const Pixel* src, std::size_t count)
{
    const v128_t zero = wasm_i32x4_splat(0);
    const v128_t alphaByte = wasm_i32x4_splat(static_cast<std::int32_t>(0xFF000000u));
    const v128_t one = wasm_i8x16_splat(1);
    const v128_t half = wasm_i8x16_splat(static_cast<std::int8_t>(128));
    // Opaque pixels: a = 254, and (C * 254) >> 8 = C - C / 128 rounded down, which is C - 1 for
    // C from 1 to 128, C - 2 above and 0 for 0; the alpha, 255 - 2 so, gets 1 back.
    const v128_t alphaBack = wasm_i32x4_splat(0x01000000);
    const auto opaque = [one, half, alphaBack](v128_t pixels) {
        return wasm_i32x4_add(wasm_i8x16_add(wasm_u8x16_sub_sat(pixels, one), wasm_u8x16_gt(pixels, half)), alphaBack);
    };
    std::size_t j = 0;
    // A row of opaque pixels, as the pictures mostly are, without a test a block.
    v128_t alphas = alphaByte;
    for (; j + 4 <= count; j += 4)
        alphas = wasm_v128_and(alphas, wasm_v128_load(src + j));
    if (wasm_i32x4_all_true(wasm_i32x4_eq(alphas, alphaByte))) {
        for (j = 0; j + 4 <= count; j += 4)
            wasm_v128_store(dst + j, opaque(wasm_v128_load(src + j)));
    } else {
        j = 0;
    }
    for (; j + 4 <= count; j += 4) {
        const v128_t pixels = wasm_v128_load(src + j);
        if (wasm_i32x4_all_true(wasm_i32x4_eq(wasm_v128_and(pixels, alphaByte), alphaByte))) {
            wasm_v128_store(dst + j, opaque(pixels));
            continue;
        }
        const v128_t a = wasm_u32x4_shr(wasm_i32x4_mul(wasm_u32x4_shr(pixels, 24), wasm_i32x4_splat(255)), 8);
        // a in the four 16-bit lanes of each of pixels 0, 1 and of pixels 2, 3
        const v128_t aLow = wasm_i8x16_shuffle(a, zero, 0, 16, 0, 16, 0, 16, 0, 16, 4, 16, 4, 16, 4, 16, 4, 16);
        const v128_t aHigh = wasm_i8x16_shuffle(a, zero, 8, 16, 8, 16, 8, 16, 8, 16, 12, 16, 12, 16, 12, 16, 12, 16);
        const v128_t low = wasm_u16x8_shr(wasm_i16x8_mul(wasm_u16x8_extend_low_u8x16(pixels), aLow), 8);
        const v128_t high = wasm_u16x8_shr(wasm_i16x8_mul(wasm_u16x8_extend_high_u8x16(pixels), aHigh), 8);
        const v128_t colours = wasm_u8x16_narrow_i16x8(low, high);
        wasm_v128_store(dst + j, wasm_v128_bitselect(wasm_i32x4_shl(a, 24), colours, alphaByte));
    }
    for (; j < count; ++j)
        dst[j] = blendAlpha(0, src[j], 255);
}

// The target cleared and the background blitted at the view, as blitScaled(background, target,
// -ox, -oy, its width, its height, 0, 255) over black does it: a source as wide as the rectangle
// is read column for column and row for row (its float steps are exactly 1, their sums exact up
// to 2^24). Returns false, drawing nothing, for a background beyond that.
bool backgroundWasm(Bitmap& target, const Bitmap& background, ViewOrigin origin)
{
    constexpr std::int32_t EXACT = 1 << 24;
    if (background.pixels == nullptr || background.width <= 0 || background.height <= 0 || background.width > EXACT ||
        background.height > EXACT)
        return false;
    const std::int64_t x = -std::int64_t{origin.ox};
    const std::int64_t y = -std::int64_t{origin.oy};
    const VisibleRect visible = visibleRect(target, x, y, background.width, background.height);
    const std::size_t width = static_cast<std::size_t>(target.width);
    for (std::int64_t i = 0; i < target.height; ++i) {
        Pixel* row = target.pixels + static_cast<std::size_t>(i) * width;
        if (visible.empty() || i < y + visible.firstRow || i >= y + visible.endRow) {
            std::fill(row, row + width, Pixel{0});
            continue;
        }
        const std::size_t first = static_cast<std::size_t>(x + visible.firstColumn);
        const std::size_t end = static_cast<std::size_t>(x + visible.endColumn);
        std::fill(row, row + first, Pixel{0});
        backgroundOverBlackWasm(row + first, background.pixels + static_cast<std::size_t>(i - y) * background.width +
                                                 visible.firstColumn, end - first);
        std::fill(row + end, row + width, Pixel{0});
    }
    return true;
}

// Steps (and, when drawn, glows) the particles from first on in blocks of four; returns where
// the blocks end.
std::int32_t stepBlocksWasm(Bitmap& target, bool drawn, SwarmParticle* particles, std::int32_t first,
                            std::int32_t count, float gravityY, float cameraY, ViewOrigin origin)
{
    const WasmConstants c = wasmConstants();
    const v128_t gravity = wasm_f32x4_splat(gravityY);
    const v128_t deathY = wasm_f32x4_splat(deathFrom(cameraY));
    const bool smallOrigin = std::abs(std::int64_t{origin.ox}) < (1 << 30) && std::abs(std::int64_t{origin.oy}) < (1 << 30) &&
                             target.width >= 2 && target.height >= 2;
    const WasmView view = wasmView(target, origin);
    std::int32_t i = first;
    for (; i + 4 <= count; i += 4) {
        SwarmLanesWasm lanes = loadSwarmLanesWasm(particles + i);
        const v128_t live = liveLanesWasm(lanes.alive, c);
        if (!wasm_v128_any_true(live))
            continue; // four idle slots
        stepParticlesWasm(lanes, live, gravity, deathY, c);
        storeSwarmLanesWasm(particles + i, lanes);
        if (drawn)
            glowParticlesWasm(target, lanes, origin, smallOrigin, view, c);
    }
    return i;
}
#endif

#ifdef DEMO_AVX2
// The same eight particles at a time on AVX2 processors: each 128-bit half of a register holds
// one group of four in the SSE2 form's lane order, and the doubles take four lanes a register.
#define AVX2 __attribute__((target("avx2")))

struct SwarmLanes8 {
    __m256 alive, x, y, prevX, prevY, push;
};

AVX2 inline __m256 loadPair(const float* low, const float* high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high), 1);
}

AVX2 inline void storePair(float* low, float* high, __m256 v)
{
    _mm_storeu_ps(low, _mm256_castps256_ps128(v));
    _mm_storeu_ps(high, _mm256_extractf128_ps(v, 1));
}

// movelh and movehl within each 128-bit half.
AVX2 inline __m256 lowHalves(__m256 a, __m256 b)
{
    return _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(a), _mm256_castps_pd(b)));
}
AVX2 inline __m256 highHalves(__m256 a, __m256 b) // [b2 b3 a2 a3], as movehl(a, b)
{
    return _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(b), _mm256_castps_pd(a)));
}

AVX2 inline SwarmLanes8 loadSwarmLanes8(const SwarmParticle* p)
{
    const float* low = reinterpret_cast<const float*>(p);
    const float* high = reinterpret_cast<const float*>(p + 4);
    const __m256 v0 = loadPair(low, high), v1 = loadPair(low + 4, high + 4), v2 = loadPair(low + 8, high + 8);
    const __m256 v3 = loadPair(low + 12, high + 12), v4 = loadPair(low + 16, high + 16);
    const __m256 v5 = loadPair(low + 20, high + 20);
    const __m256 t0 = _mm256_unpacklo_ps(v0, v3), t1 = _mm256_unpackhi_ps(v0, v3);
    const __m256 t2 = _mm256_unpacklo_ps(v1, v4), t3 = _mm256_unpackhi_ps(v1, v4);
    const __m256 t4 = _mm256_unpacklo_ps(v2, v5), t5 = _mm256_unpackhi_ps(v2, v5);
    return {lowHalves(t0, t3), highHalves(t3, t0), lowHalves(t1, t4),
            highHalves(t4, t1), lowHalves(t2, t5), highHalves(t5, t2)};
}

AVX2 inline void storeSwarmLanes8(SwarmParticle* p, const SwarmLanes8& l)
{
    float* low = reinterpret_cast<float*>(p);
    float* high = reinterpret_cast<float*>(p + 4);
    const __m256 t0 = lowHalves(l.alive, l.x), t3 = highHalves(l.x, l.alive);
    const __m256 t1 = lowHalves(l.y, l.prevX), t4 = highHalves(l.prevX, l.y);
    const __m256 t2 = lowHalves(l.prevY, l.push), t5 = highHalves(l.push, l.prevY);
    constexpr int EVEN = _MM_SHUFFLE(2, 0, 2, 0);
    constexpr int ODD = _MM_SHUFFLE(3, 1, 3, 1);
    storePair(low, high, _mm256_shuffle_ps(t0, t1, EVEN));
    storePair(low + 4, high + 4, _mm256_shuffle_ps(t2, t3, EVEN));
    storePair(low + 8, high + 8, _mm256_shuffle_ps(t4, t5, EVEN));
    storePair(low + 12, high + 12, _mm256_shuffle_ps(t0, t1, ODD));
    storePair(low + 16, high + 16, _mm256_shuffle_ps(t2, t3, ODD));
    storePair(low + 20, high + 20, _mm256_shuffle_ps(t4, t5, ODD));
}

// A double per lane of the low or high four floats, and back.
AVX2 inline __m256d lowDoubles(__m256 v) { return _mm256_cvtps_pd(_mm256_castps256_ps128(v)); }
AVX2 inline __m256d highDoubles(__m256 v) { return _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)); }
AVX2 inline __m256 toFloats(__m256d low, __m256d high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(low)), _mm256_cvtpd_ps(high), 1);
}

AVX2 inline __m256 dotSelf8(__m256 a, __m256 b)
{
    const __m256d aLow = lowDoubles(a), aHigh = highDoubles(a), bLow = lowDoubles(b), bHigh = highDoubles(b);
    return toFloats(_mm256_add_pd(_mm256_mul_pd(aLow, aLow), _mm256_mul_pd(bLow, bLow)),
                    _mm256_add_pd(_mm256_mul_pd(aHigh, aHigh), _mm256_mul_pd(bHigh, bHigh)));
}

AVX2 inline __m256 pushAmount8(__m256 d2, double radiusSquared, __m256 push)
{
    const __m256d r2 = _mm256_set1_pd(radiusSquared);
    const __m256d half = _mm256_set1_pd(0.5);
    const auto amount = [&](__m256d d, __m256d f) AVX2 {
        return _mm256_mul_pd(_mm256_sub_pd(_mm256_div_pd(r2, _mm256_add_pd(d, r2)), half), f);
    };
    return toFloats(amount(lowDoubles(d2), lowDoubles(push)), amount(highDoubles(d2), highDoubles(push)));
}

// Lanes whose point may lie inside the obstacle: the square in float differs from dot's by a
// few units in the last place, far inside the margin, and a NaN counts as maybe. Lanes it lets
// through go to the exact test, so it only has to never miss.
AVX2 inline __m256 nearObstacle8(const SwarmObstacle& obstacle, __m256 x, __m256 y)
{
    const __m256 dx = _mm256_sub_ps(_mm256_set1_ps(obstacle.centre.x), x);
    const __m256 dy = _mm256_sub_ps(_mm256_set1_ps(obstacle.centre.y), y);
    const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
    return _mm256_cmp_ps(d2, _mm256_set1_ps(obstacle.radiusSquared * OBSTACLE_MARGIN), _CMP_NGT_UQ);
}

// The obstacle push of each lane, as push() does it one obstacle after another. The obstacles
// lie apart, so a point is near at most one of them, and only that one can push it: each lane
// takes its own obstacle's centre and radius, and one exact test and push serve all eight.
// That equals the sequence unless a pushed point lands near another obstacle, which a later one
// could push again (a push factor far above the demo's 1.05 can do that), or a lane is near
// two at once (obstacles that overlapped): then the lanes go through the obstacles in turn.
// With push factors up to PUSH_STAYS_NEAR a pushed point cannot come near another obstacle, so
// the pushed points are tested again only for larger ones.
AVX2 inline void pushOut8(__m256& x, __m256& y, __m256 push)
{
    // far[k]: all ones where the point is surely outside obstacle k (a NaN is not).
    __m256 far[4];
    for (int k = 0; k < 4; ++k) {
        const SwarmObstacle& obstacle = swarmObstacles[k];
        const __m256 dx = _mm256_sub_ps(_mm256_set1_ps(obstacle.centre.x), x);
        const __m256 dy = _mm256_sub_ps(_mm256_set1_ps(obstacle.centre.y), y);
        const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
        far[k] = _mm256_cmp_ps(d2, _mm256_set1_ps(obstacle.radiusSquared * OBSTACLE_MARGIN), _CMP_GT_OQ);
    }
    const __m256 allFar = _mm256_and_ps(_mm256_and_ps(far[0], far[1]), _mm256_and_ps(far[2], far[3]));
    if (_mm256_movemask_ps(allFar) == 0xFF)
        return;
    // Far masks are -1: a sum above -3 means near two or more.
    const __m256i farCount = _mm256_add_epi32(_mm256_add_epi32(_mm256_castps_si256(far[0]), _mm256_castps_si256(far[1])),
                                              _mm256_add_epi32(_mm256_castps_si256(far[2]), _mm256_castps_si256(far[3])));
    if (_mm256_testz_si256(_mm256_cmpgt_epi32(farCount, _mm256_set1_epi32(-3)), _mm256_set1_epi32(-1))) {
        // Each lane near one obstacle at most: its centre and radius, or zeros.
        __m256 cx = _mm256_setzero_ps(), cy = cx, r2 = cx;
        for (int k = 0; k < 4; ++k) {
            const SwarmObstacle& obstacle = swarmObstacles[k];
            cx = _mm256_or_ps(cx, _mm256_andnot_ps(far[k], _mm256_set1_ps(obstacle.centre.x)));
            cy = _mm256_or_ps(cy, _mm256_andnot_ps(far[k], _mm256_set1_ps(obstacle.centre.y)));
            r2 = _mm256_or_ps(r2, _mm256_andnot_ps(far[k], _mm256_set1_ps(obstacle.radiusSquared)));
        }
        const __m256 dx = _mm256_sub_ps(cx, x);
        const __m256 dy = _mm256_sub_ps(cy, y);
        const __m256 d2 = dotSelf8(dx, dy);
        const __m256 inside = _mm256_andnot_ps(allFar, _mm256_cmp_ps(d2, r2, _CMP_LE_OQ));
        const __m256d half = _mm256_set1_pd(0.5);
        const auto amount = [&](__m256d d, __m256d r, __m256d f) AVX2 {
            return _mm256_mul_pd(_mm256_sub_pd(_mm256_div_pd(r, _mm256_add_pd(d, r)), half), f);
        };
        const __m256 f = toFloats(amount(lowDoubles(d2), lowDoubles(r2), lowDoubles(push)),
                                  amount(highDoubles(d2), highDoubles(r2), highDoubles(push)));
        const __m256 pushedX = _mm256_blendv_ps(x, _mm256_sub_ps(x, _mm256_mul_ps(dx, f)), inside);
        const __m256 pushedY = _mm256_blendv_ps(y, _mm256_sub_ps(y, _mm256_mul_ps(dy, f)), inside);
        // Push factors up to PUSH_STAYS_NEAR keep the pushed points away from the others.
        const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
        const __m256 staysNear = _mm256_cmp_ps(_mm256_and_ps(push, magnitude), _mm256_set1_ps(PUSH_STAYS_NEAR), _CMP_LE_OQ);
        bool alone = _mm256_testc_ps(staysNear, inside);  // every inside lane stays near
        if (!alone) {
            __m256 again = _mm256_setzero_ps();
            for (int k = 0; k < 4; ++k)
                again = _mm256_or_ps(again, _mm256_and_ps(far[k], nearObstacle8(swarmObstacles[k], pushedX, pushedY)));
            alone = _mm256_testz_ps(again, inside);
        }
        if (alone) {
            x = pushedX;
            y = pushedY;
            return;
        }
    }
    for (const SwarmObstacle& obstacle : swarmObstacles) {
        const __m256 dx = _mm256_sub_ps(_mm256_set1_ps(obstacle.centre.x), x);
        const __m256 dy = _mm256_sub_ps(_mm256_set1_ps(obstacle.centre.y), y);
        const __m256 d2 = dotSelf8(dx, dy);
        const __m256 inside = _mm256_cmp_ps(d2, _mm256_set1_ps(obstacle.radiusSquared), _CMP_LE_OQ);
        if (_mm256_movemask_ps(inside) == 0)
            continue;
        const __m256 f = pushAmount8(d2, obstacle.radiusSquared, push);
        x = _mm256_blendv_ps(x, _mm256_sub_ps(x, _mm256_mul_ps(dx, f)), inside);
        y = _mm256_blendv_ps(y, _mm256_sub_ps(y, _mm256_mul_ps(dy, f)), inside);
    }
}

AVX2 inline __m256i liveLanes8(__m256 alive)
{
    const __m256i aliveByte = _mm256_and_si256(_mm256_castps_si256(alive), _mm256_set1_epi32(0xFF));
    return _mm256_xor_si256(_mm256_cmpeq_epi32(aliveByte, _mm256_setzero_si256()), _mm256_set1_epi32(-1));
}

AVX2 inline void stepParticles8(SwarmLanes8& l, __m256 gravityY, __m256 deathY)
{
    const __m256 live = _mm256_castsi256_ps(liveLanes8(l.alive));
    const __m256 two = _mm256_set1_ps(2.0f);
    const __m256 damping = _mm256_set1_ps(DAMPING);
    __m256 x = _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(l.x, two), l.prevX), _mm256_setzero_ps());
    __m256 y = _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(l.y, two), l.prevY), gravityY);
    const __m256 prevX = _mm256_add_ps(l.x, _mm256_mul_ps(_mm256_sub_ps(x, l.x), damping));
    const __m256 prevY = _mm256_add_ps(l.y, _mm256_mul_ps(_mm256_sub_ps(y, l.y), damping));
    pushOut8(x, y, l.push);
    // double(y) - cameraY > 240, as y >= deathFrom(cameraY), clears the alive byte.
    const __m256 dead = _mm256_and_ps(live, _mm256_cmp_ps(y, deathY, _CMP_GE_OQ));
    l.alive = _mm256_andnot_ps(_mm256_and_ps(dead, _mm256_castsi256_ps(_mm256_set1_epi32(0xFF))), l.alive);
    l.x = _mm256_blendv_ps(l.x, x, live);
    l.y = _mm256_blendv_ps(l.y, y, live);
    l.prevX = _mm256_blendv_ps(l.prevX, prevX, live);
    l.prevY = _mm256_blendv_ps(l.prevY, prevY, live);
}

// The view's float bounds, as WasmView: a point whose plus lies inside the target has
// ox < x < ox + width - 1 (likewise y); bounded where origin and size are exact in float.
struct View8 {
    bool bounded;
    __m256 left, right, top, bottom;
};

AVX2 View8 view8(const Bitmap& target, ViewOrigin origin)
{
    constexpr std::int64_t EXACT = std::int64_t{1} << 24;
    View8 view{};
    view.bounded = std::abs(std::int64_t{origin.ox}) < EXACT && std::abs(std::int64_t{origin.oy}) < EXACT &&
                   target.width < EXACT && target.height < EXACT;
    if (view.bounded) {
        view.left = _mm256_set1_ps(static_cast<float>(origin.ox - 2));
        view.right = _mm256_set1_ps(static_cast<float>(origin.ox + target.width + 2));
        view.top = _mm256_set1_ps(static_cast<float>(origin.oy - 2));
        view.bottom = _mm256_set1_ps(static_cast<float>(origin.oy + target.height + 2));
    }
    return view;
}

AVX2 inline void glowParticles8(Bitmap& target, const SwarmLanes8& l, ViewOrigin origin, const View8& view)
{
    // Most of the swarm lies outside the view: those blocks end here (NaN lanes too).
    if (view.bounded) {
        const __m256 inX = _mm256_and_ps(_mm256_cmp_ps(l.x, view.left, _CMP_GT_OQ), _mm256_cmp_ps(l.x, view.right, _CMP_LT_OQ));
        const __m256 inY = _mm256_and_ps(_mm256_cmp_ps(l.y, view.top, _CMP_GT_OQ), _mm256_cmp_ps(l.y, view.bottom, _CMP_LT_OQ));
        if (_mm256_testz_ps(inX, inY))
            return;
    }
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 ax = _mm256_and_ps(l.x, magnitude);
    const __m256 ay = _mm256_and_ps(l.y, magnitude);
    const __m256 live = _mm256_castsi256_ps(liveLanes8(l.alive));
    // |v| < 2^31 is false for NaN, as truncInRange's test.
    const __m256 range = _mm256_set1_ps(2147483648.0f);
    const int drawable = _mm256_movemask_ps(_mm256_and_ps(
        live, _mm256_and_ps(_mm256_cmp_ps(ax, range, _CMP_LT_OQ), _mm256_cmp_ps(ay, range, _CMP_LT_OQ))));
    if (drawable == 0)
        return;
    const __m256i xs = _mm256_cvttps_epi32(l.x);
    const __m256i ys = _mm256_cvttps_epi32(l.y);
    alignas(32) std::int32_t px[8];
    alignas(32) std::int32_t py[8];
    // Below 2^30 on both sides the offsets from the origin fit 32 bits, and one unsigned compare
    // each tests 1 <= px < width - 1 and 1 <= py < height - 1 (width - 2 and height - 2 not
    // negative); the rare other lanes take glowAt.
    const __m256 near = _mm256_set1_ps(1073741824.0f);
    const bool small = std::abs(std::int64_t{origin.ox}) < (1 << 30) && std::abs(std::int64_t{origin.oy}) < (1 << 30) &&
                       target.width >= 2 && target.height >= 2;
    const int easy = small ? drawable & _mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(ax, near, _CMP_LT_OQ),
                                                                         _mm256_cmp_ps(ay, near, _CMP_LT_OQ)))
                           : 0;
    if (easy != 0) {
        const __m256i one = _mm256_set1_epi32(1);
        const __m256i dx = _mm256_sub_epi32(xs, _mm256_set1_epi32(origin.ox + 1)); // px - 1
        const __m256i dy = _mm256_sub_epi32(ys, _mm256_set1_epi32(origin.oy + 1));
        // Unsigned dx < width - 2 as signed compares on values shifted by 2^31.
        const __m256i flip = _mm256_set1_epi32(INT_MIN);
        const __m256i inX = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(target.width - 2) ^ 0x80000000u)),
                                               _mm256_xor_si256(dx, flip));
        const __m256i inY = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(target.height - 2) ^ 0x80000000u)),
                                               _mm256_xor_si256(dy, flip));
        int inside = easy & _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(inX, inY)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(px), _mm256_add_epi32(dx, one));
        _mm256_store_si256(reinterpret_cast<__m256i*>(py), _mm256_add_epi32(dy, one));
        for (; inside != 0; inside &= inside - 1) {
            const int lane = __builtin_ctz(static_cast<unsigned>(inside));
            glowInside(target, px[lane], py[lane]);
        }
    }
    int rest = drawable & ~easy;
    if (rest == 0)
        return;
    _mm256_store_si256(reinterpret_cast<__m256i*>(px), xs);
    _mm256_store_si256(reinterpret_cast<__m256i*>(py), ys);
    for (; rest != 0; rest &= rest - 1) {
        const int lane = __builtin_ctz(static_cast<unsigned>(rest));
        glowAt(target, px[lane], py[lane], origin);
    }
}

// Steps (and, when drawn, glows) the particles from first on in blocks of eight; returns where
// the blocks end.
AVX2 std::int32_t stepBlocksAvx2(Bitmap& target, bool drawn, SwarmParticle* particles, std::int32_t first,
                                 std::int32_t count, float gravityY, float cameraY, ViewOrigin origin)
{
    const __m256 gravity = _mm256_set1_ps(gravityY);
    const __m256 deathY = _mm256_set1_ps(deathFrom(cameraY));
    const View8 view = view8(target, origin);
    std::int32_t i = first;
    for (; i + 8 <= count; i += 8) {
        SwarmLanes8 lanes = loadSwarmLanes8(particles + i);
        if (_mm256_testz_si256(liveLanes8(lanes.alive), liveLanes8(lanes.alive)))
            continue;
        stepParticles8(lanes, gravity, deathY);
        storeSwarmLanes8(particles + i, lanes);
        if (drawn)
            glowParticles8(target, lanes, origin, view);
    }
    _mm256_zeroupper();
    return i;
}

#undef AVX2
#endif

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
#ifdef SWARM_BLOCKS_WASM
        // In one pass over the target, without the general blend of each pixel onto black.
        if (background == nullptr || !backgroundWasm(target, *background, origin)) {
#else
        {
#endif
            std::fill(target.pixels, target.pixels + static_cast<std::size_t>(target.width) * target.height, Pixel{0});
            if (background != nullptr)
                blitScaled(*background, target, -origin.ox, -origin.oy, background->width, background->height, 0, 255);
        }
    }
    // One pass: each particle is drawn right after its step, while it is still in cache.
    const Vec2 gravity = gravityStep(dt);
    std::int32_t i = 0;
#ifdef DEMO_AVX2
    if (simdHasAvx2())
        i = stepBlocksAvx2(target, drawn, particles, i, count, gravity.y, cameraY, origin);
#endif
#ifdef SWARM_BLOCKS_OF_FOUR
    const __m128 gravityY = _mm_set1_ps(gravity.y);
    for (; i + 4 <= count; i += 4) {
        SwarmLanes lanes = loadSwarmLanes(particles + i);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(lanes.alive), _mm_set1_epi32(0xFF)),
                                              _mm_setzero_si128())) == 0xFFFF)
            continue; // four idle slots
        stepParticles4(lanes, gravityY, cameraY);
        storeSwarmLanes(particles + i, lanes);
        if (drawn)
            glowParticles4(target, lanes, origin);
    }
#endif
#ifdef SWARM_BLOCKS_WASM
    i = stepBlocksWasm(target, drawn, particles, i, count, gravity.y, cameraY, origin);
#endif
    for (; i < count; ++i) {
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
