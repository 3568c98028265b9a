#include "effects/metaballs.h"

#include "canvas/numeric.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace {

constexpr int CHANNELS = 3;
constexpr int POINTS = 8;

// Phases of a channel's points k and k + 4: phi = a t + b across, psi = p t + q down.
struct Motion {
    float a, b, p, q;
};
constexpr Motion motions[CHANNELS][4] = {
    {{3.5345f, 3.41624f, 2.013f, 2.4576f},
     {1.3468f, 5.7546f, 0.9453f, 3.573f},
     {1.4573f, 8.5653f, 2.7313f, 3.5357f},
     {0.8345f, 3.47f, 3.7225f, 5.635f}},
    {{1.2355345f, 3.41624f, 2.23013f, 2.4576f},
     {3.233468f, 5.7546f, 0.6249453f, 3.573f},
     {1.3574573f, 8.5653f, 3.237313f, 3.5357f},
     {1.478345f, 3.47f, 1.2346723f, 5.635f}},
    {{3.54f, 3.41624f, 1.8553f, 2.4576f},
     {0.8568f, 5.7546f, 0.2753f, 3.573f},
     {0.854573f, 8.5653f, 3.54313f, 3.5357f},
     {1.48345f, 3.47f, 1.3567225f, 5.635f}},
};

// A wobble term: trunc(amplitude * wave(multiplier * position + speed * t)), wave sin or cos.
struct Wobble {
    double amplitude;
    bool sine;
    float multiplier;
    float speed;
};
// Row terms shift the horizontal distance, column terms the vertical one.
constexpr Wobble rowWobbles[CHANNELS] = {
    {10.0, true, 0.0401f, 2.25235f}, {18.0, false, 0.0856f, 1.231423f}, {20.0, true, 0.0634f, 3.351234f}};
constexpr Wobble columnWobbles[CHANNELS] = {
    {14.0, false, 0.08301f, 3.125235f}, {20.0, true, 0.03356f, 2.71423f}, {10.0, false, 0.04354f, 1.561234f}};
constexpr int MAX_WOBBLE = 20; // the largest amplitude above

std::int32_t wobble(const Wobble& w, std::int32_t position, float t)
{
    const double phase = static_cast<double>(w.multiplier) * position + static_cast<double>(w.speed) * t;
    return truncToInt(w.amplitude * (w.sine ? std::sin(phase) : std::cos(phase)));
}

// The accumulator after one point at squared distance d2 > 0 with root = float sqrt(d2):
// trunc(accumulator + 4 / (root * 0.915) * 255), in double precision.
std::int32_t addPoint(std::int32_t accumulator, float root)
{
    const double amount = static_cast<double>(4.0f) / (static_cast<double>(root) * static_cast<double>(0.915f)) *
                          static_cast<double>(255.0f);
    return truncToInt(accumulator + amount);
}

struct Points {
    MetaballsPoint of[CHANNELS][POINTS];
};

Points pointsAt(std::int32_t width, std::int32_t height, float t)
{
    Points points;
    for (int channel = 0; channel < CHANNELS; ++channel)
        metaballsPoints(channel, width, height, t, points.of[channel]);
    return points;
}

// The tabled renderer keeps a row of squared distances as 16-bit values in fixed buffers.
constexpr int MAX_TABLED_WIDTH = 256;

#ifndef __wasm_simd128__
constexpr int LANES = 16;

// 0, 1, ..., 255 as 16-bit values: read instead of computed, they keep the distance loop in
// 16-bit lanes (eight squares per SSE2 multiply).
constexpr auto columnNumbers = [] {
    std::array<std::int16_t, MAX_TABLED_WIDTH> numbers{};
    for (int i = 0; i < MAX_TABLED_WIDTH; ++i)
        numbers[i] = static_cast<std::int16_t>(i);
    return numbers;
}();
#endif

// True when no squared distance of this frame can reach the end of the square-root table,
// whatever the wobble: |dx| <= |x - px| + 20 and |dy| <= |y - py| + 20.
bool distancesFitTable(const Points& points, std::int32_t width, std::int32_t height)
{
    std::int64_t largest = 0;
    for (const auto& channel : points.of)
        for (const MetaballsPoint& p : channel) {
            const std::int64_t dx = std::max(std::llabs(p.x), std::llabs(std::int64_t{width} - 1 - p.x)) + MAX_WOBBLE;
            const std::int64_t dy = std::max(std::llabs(p.y), std::llabs(std::int64_t{height} - 1 - p.y)) + MAX_WOBBLE;
            largest = std::max(largest, dx * dx + dy * dy);
        }
    return largest < MetaballsEffect::SQRT_TABLE_SIZE;
}

#ifndef __wasm_simd128__
// A channel's level at column x: min(255, sum of the eight points' capped amounts).
inline std::uint32_t channelLevel(const std::uint8_t* amounts, const std::uint16_t (*distances)[MAX_TABLED_WIDTH],
                                  std::int32_t x)
{
    const std::uint32_t sum = amounts[distances[0][x]] + amounts[distances[1][x]] + amounts[distances[2][x]] +
                              amounts[distances[3][x]] + amounts[distances[4][x]] + amounts[distances[5][x]] +
                              amounts[distances[6][x]] + amounts[distances[7][x]];
    return std::min(sum, 255u);
}
#endif

} // namespace

void metaballsPoints(int channel, std::int32_t width, std::int32_t height, float t, MetaballsPoint points[8])
{
    const double halfWidth = width / 2;
    const double halfHeight = height / 2;
    const double reachX = width * 0.25;
    const double reachY = height * 0.25;
    for (int k = 0; k < 4; ++k) {
        const Motion& m = motions[channel][k];
        const double phi = static_cast<double>(m.a) * t + static_cast<double>(m.b);
        const double psi = static_cast<double>(m.p) * t + static_cast<double>(m.q);
        points[k] = {truncToInt(halfWidth + reachX * std::sin(phi)), truncToInt(halfHeight + reachY * std::cos(psi))};
        points[k + 4] = {truncToInt(halfWidth + reachX * std::cos(phi)),
                         truncToInt(halfHeight + reachY * std::sin(psi))};
    }
}

MetaballsEffect::MetaballsEffect()
{
    amountTable[0] = 255;
    sqrtTable[0] = 0.0f;
    for (int i = 1; i < SQRT_TABLE_SIZE; ++i) {
        sqrtTable[i] = static_cast<float>(std::sqrt(static_cast<double>(i)));
        amountTable[i] = static_cast<std::uint8_t>(std::min(addPoint(0, sqrtTable[i]), 255));
    }
}

void MetaballsEffect::render(Bitmap& target, float t)
{
    renderArea(target, t, SourceArea{0, 0, target.width, target.height});
}

void MetaballsEffect::renderArea(Bitmap& target, float t, SourceArea area)
{
    if (target.pixels == nullptr || target.width <= 0 || target.height <= 0)
        return;
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    area.right = std::min(area.right, target.width);
    area.bottom = std::min(area.bottom, target.height);
    if (area.left >= area.right || area.top >= area.bottom)
        return;
    if (target.width <= MAX_TABLED_WIDTH && distancesFitTable(pointsAt(target.width, target.height, t),
                                                               target.width, target.height))
        renderTabled(target, t, area);
    else
        renderExact(target, t, area);
}

// The fast form. As long as an accumulator is below 255, adding a point's exact amount and
// truncating equals adding the truncated amount (the tests check every accumulator 0..254 at
// every table index), and once it reaches 255 it stays there; so each channel is
// min(255, sum of the capped amounts), read from amountTable.
void MetaballsEffect::renderTabled(Bitmap& target, float t, const SourceArea& area) const
{
    const std::int32_t width = target.width;
    const Points points = pointsAt(width, target.height, t);
    const int left = area.left;

    alignas(64) std::int16_t columnTerms[CHANNELS][MAX_TABLED_WIDTH] = {};
    for (int channel = 0; channel < CHANNELS; ++channel)
        for (int x = left; x < area.right; ++x)
            columnTerms[channel][x - left] = static_cast<std::int16_t>(wobble(columnWobbles[channel], x, t));

#ifdef __wasm_simd128__
    // WebAssembly: a channel's eight squared distances at a pixel are one register (a 16-bit
    // lane per point), dx = x + dx0 and dy = dy0 + the column term, and the amounts are read
    // lane by lane. A row of distances kept in memory, as below, costs this build an address
    // sum of its own for each of the 24 reads a pixel. The lanes wrap modulo 65,536 as the
    // 16-bit distances below do, and hold the same values (all below 40,000 here).
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        v128_t dx0[CHANNELS], dy0[CHANNELS];
        for (int channel = 0; channel < CHANNELS; ++channel) {
            const int rowTerm = wobble(rowWobbles[channel], y, t);
            alignas(16) std::int16_t across[POINTS], down[POINTS];
            for (int k = 0; k < POINTS; ++k) {
                across[k] = static_cast<std::int16_t>(left + rowTerm - points.of[channel][k].x);
                down[k] = static_cast<std::int16_t>(y - points.of[channel][k].y);
            }
            dx0[channel] = wasm_v128_load(across);
            dy0[channel] = wasm_v128_load(down);
        }
        Pixel* row = target.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + left;
        for (std::int32_t x = 0; x < area.right - left; ++x) {
            const v128_t column = wasm_i16x8_splat(static_cast<std::int16_t>(x));
            std::uint32_t level[CHANNELS];
            for (int channel = 0; channel < CHANNELS; ++channel) {
                const v128_t dx = wasm_i16x8_add(dx0[channel], column);
                const v128_t dy = wasm_i16x8_add(dy0[channel], wasm_i16x8_splat(columnTerms[channel][x]));
                const v128_t d2 = wasm_i16x8_add(wasm_i16x8_mul(dx, dx), wasm_i16x8_mul(dy, dy));
                const std::uint8_t* amounts = amountTable;
                const std::uint32_t sum =
                    amounts[wasm_u16x8_extract_lane(d2, 0)] + amounts[wasm_u16x8_extract_lane(d2, 1)] +
                    amounts[wasm_u16x8_extract_lane(d2, 2)] + amounts[wasm_u16x8_extract_lane(d2, 3)] +
                    amounts[wasm_u16x8_extract_lane(d2, 4)] + amounts[wasm_u16x8_extract_lane(d2, 5)] +
                    amounts[wasm_u16x8_extract_lane(d2, 6)] + amounts[wasm_u16x8_extract_lane(d2, 7)];
                level[channel] = std::min(sum, 255u);
            }
            row[x] = makePixel(level[0], level[1], level[2], 255);
        }
    }
#else
    // The area's columns in blocks of LANES from its left edge; the last block may reach past
    // the area (and the width), into columns computed but not written.
    const int paddedWidth = (area.right - left + LANES - 1) / LANES * LANES;
    // Squared distance of every point to every pixel of the row's part; all below 40,000 here.
    alignas(64) std::uint16_t distances[CHANNELS][POINTS][MAX_TABLED_WIDTH];
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        for (int channel = 0; channel < CHANNELS; ++channel) {
            const int rowTerm = wobble(rowWobbles[channel], y, t);
            const std::int16_t* columnTerm = columnTerms[channel];
            for (int k = 0; k < POINTS; ++k) {
                // |dx| and |dy| stay below 300 even in the padding columns, so 16 bits hold them.
                const auto dx0 = static_cast<std::int16_t>(left + rowTerm - points.of[channel][k].x);
                const auto dy0 = static_cast<std::int16_t>(y - points.of[channel][k].y);
                std::uint16_t* out = distances[channel][k];
                for (int block = 0; block < paddedWidth; block += LANES)
                    for (int lane = 0; lane < LANES; ++lane) {
                        const int x = block + lane;
                        const auto dx = static_cast<std::int16_t>(columnNumbers[x] + dx0);
                        const auto dy = static_cast<std::int16_t>(dy0 + columnTerm[x]);
                        out[x] = static_cast<std::uint16_t>(dx * dx + dy * dy);
                    }
            }
        }

        Pixel* row = target.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + left;
        for (std::int32_t x = 0; x < area.right - left; ++x)
            row[x] = makePixel(channelLevel(amountTable, distances[0], x), channelLevel(amountTable, distances[1], x),
                               channelLevel(amountTable, distances[2], x), 255);
    }
#endif
}

// The formula as it stands, for targets whose distances may leave the table.
void MetaballsEffect::renderExact(Bitmap& target, float t, const SourceArea& area) const
{
    const std::int32_t width = target.width;
    const Points points = pointsAt(width, target.height, t);
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        std::int32_t rowTerms[CHANNELS];
        for (int channel = 0; channel < CHANNELS; ++channel)
            rowTerms[channel] = wobble(rowWobbles[channel], y, t);
        Pixel* row = target.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::int32_t x = area.left; x < area.right; ++x) {
            std::uint32_t level[CHANNELS];
            for (int channel = 0; channel < CHANNELS; ++channel) {
                const std::int32_t columnTerm = wobble(columnWobbles[channel], x, t);
                std::int32_t accumulator = 0;
                for (const MetaballsPoint& p : points.of[channel]) {
                    const std::int64_t dx = std::int64_t{x} - p.x + rowTerms[channel];
                    const std::int64_t dy = std::int64_t{y} - p.y + columnTerm;
                    const std::int64_t d2 = dx * dx + dy * dy;
                    if (d2 == 0)
                        accumulator += 255;
                    else if (d2 < SQRT_TABLE_SIZE)
                        accumulator = addPoint(accumulator, sqrtTable[d2]);
                    else
                        accumulator = addPoint(accumulator, static_cast<float>(std::sqrt(static_cast<double>(d2))));
                }
                level[channel] = static_cast<std::uint32_t>(std::clamp(accumulator, 0, 255));
            }
            row[x] = makePixel(level[0], level[1], level[2], 255);
        }
    }
}
