#include "icon.h"

#include <algorithm>
#include <cmath>

namespace {

// Two balls of radius BALL_RADIUS (in icon widths) at the same height. The band where their
// field (the sum of r^2 / d^2) lies between 1 and HOLE_FIELD reads as two rings fused at
// the waist, as the metaballs scene shows them.
constexpr float BALL_RADIUS = 0.16f;
constexpr float BALL_LEFT = 0.33f;
constexpr float BALL_RIGHT = 0.67f;
constexpr float BALL_Y = 0.5f;
constexpr float HOLE_FIELD = 2.5f;
// The tile: a square inset by TILE_MARGIN with corners of radius TILE_CORNER (icon widths).
constexpr float TILE_MARGIN = 0.03f;
constexpr float TILE_CORNER = 0.2f;

// Signed distance in icon widths from (u, v) to the rounded tile's edge, negative inside.
float tileDistance(float u, float v)
{
    const float half = 0.5f - TILE_MARGIN - TILE_CORNER;
    const float dx = std::max(std::fabs(u - 0.5f) - half, 0.0f);
    const float dy = std::max(std::fabs(v - 0.5f) - half, 0.0f);
    return std::sqrt(dx * dx + dy * dy) - TILE_CORNER;
}

// Approximate signed distance in icon widths from (u, v) to the band 1 <= field <= HOLE_FIELD,
// negative inside: the larger of the distances to its two contours, each (level difference)
// / |gradient|. Near a ball's centre both grow like r^2 / d^2 and the ratio tends to d / 2,
// so the holes stay holes.
float bandDistance(float u, float v)
{
    float field = 0.0f;
    float gx = 0.0f;
    float gy = 0.0f;
    for (const float cx : {BALL_LEFT, BALL_RIGHT}) {
        const float dx = u - cx;
        const float dy = v - BALL_Y;
        const float d2 = std::max(dx * dx + dy * dy, 1e-6f);
        const float f = BALL_RADIUS * BALL_RADIUS / d2;
        field += f;
        gx += -2.0f * f * dx / d2;
        gy += -2.0f * f * dy / d2;
    }
    const float gradient = std::max(std::sqrt(gx * gx + gy * gy), 1e-3f);
    return std::max(1.0f - field, field - HOLE_FIELD) / gradient;
}

} // namespace

void paintIcon(Picture& out, int size)
{
    out = Picture(size, size);
    const float s = static_cast<float>(size);
    const Colour skyTop = rgb(14, 18, 58);
    const Colour skyBottom = rgb(62, 16, 84);
    const Colour ringTop = rgb(255, 236, 120);
    const Colour ringBottom = rgb(255, 96, 40);
    const Colour glow = rgb(255, 140, 60);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (x + 0.5f) / s;
            const float v = (y + 0.5f) / s;
            const float tile = coverage(tileDistance(u, v) * s);
            if (tile <= 0.0f)
                continue;
            // A slow plasma ripple over the gradient, faint enough to leave the rings in front.
            const float ripple = 0.5f + 0.5f * std::sin(9.0f * u + 5.0f * std::sin(6.0f * v));
            Colour c = mix(skyTop, skyBottom, v) + rgb(30, 10, 50) * (0.35f * ripple);

            const float distance = bandDistance(u, v) * s; // in pixels
            const float ring = coverage(distance);
            const float outside = std::max(distance, 0.0f);
            const float halo = std::exp(-(outside * outside) / (0.008f * s * s));
            c = c + glow * (0.6f * halo);
            c = mix(c, mix(ringTop, ringBottom, clamp01((v - 0.3f) / 0.4f)), ring);
            out.at(x, y) = Colour{clamp01(c.r), clamp01(c.g), clamp01(c.b), tile};
        }
}
