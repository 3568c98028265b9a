// The three full-screen backgrounds: a synthwave dusk (velmora), a blue night sky and a
// dark hearth for the flames. All 160x120 and opaque.

#include "artwork.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int W = 160;
constexpr int H = 120;

// Vertical gradient through colour stops at the given heights (ascending).
Colour gradient(float y, const float* at, const Colour* colours, int stops)
{
    if (y <= at[0])
        return colours[0];
    for (int i = 1; i < stops; ++i)
        if (y <= at[i])
            return mix(colours[i - 1], colours[i], smoothStep(y, at[i - 1], at[i]));
    return colours[stops - 1];
}

// Adds a soft round glow of radius r around (cx, cy).
void addGlow(Picture& p, float cx, float cy, float r, Colour c, float strength)
{
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            const float dx = x + 0.5f - cx;
            const float dy = y + 0.5f - cy;
            p.addLight(x, y, c, strength * std::exp(-(dx * dx + dy * dy) / (r * r)));
        }
}

// Mountain ridge height above the horizon at column x: higher towards the sides.
float ridge(float x, float base, float amplitude, std::uint32_t seed)
{
    const float side = std::fabs(x - W / 2.0f) / (W / 2.0f);
    return base + amplitude * tileFbm(x / 400.0f, 0.5f, 8, 4, seed) * (0.25f + 0.75f * side);
}

} // namespace

bool paintVelmora(Picture& out, std::string&)
{
    out = Picture(W, H);
    const float horizon = 80.0f;
    const float skyAt[] = {0.0f, 40.0f, 66.0f, horizon};
    const Colour skyColours[] = {rgb(10, 3, 34), rgb(58, 12, 84), rgb(170, 40, 110), rgb(250, 110, 90)};

    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            out.at(x, y) = gradient(y + 0.5f, skyAt, skyColours, 4);

    // Faint stars in the upper sky.
    Random random(0x7E1A0A);
    for (int i = 0; i < 40; ++i) {
        const int x = static_cast<int>(random.range(0, W));
        const int y = static_cast<int>(random.range(0, 44));
        const float level = random.range(0.15f, 0.6f) * (1.0f - y / 50.0f);
        out.addLight(x, y, rgb(255, 220, 255), level);
    }

    // The sun: yellow to pink from top to bottom, cut by bands that widen towards the horizon.
    const float sunX = 80.0f, sunY = 58.0f, sunR = 28.0f;
    addGlow(out, sunX, sunY, 44.0f, rgb(255, 60, 140), 0.35f);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float dx = x + 0.5f - sunX;
            const float dy = y + 0.5f - sunY;
            float inside = coverage(std::sqrt(dx * dx + dy * dy) - sunR);
            const float band = y + 0.5f - (sunY - 4.0f);
            if (band > 0.0f) {
                const float period = 7.0f;
                const float gap = 0.8f + band / 7.0f;
                if (std::fmod(band, period) < gap)
                    inside = 0.0f;
            }
            const Colour sun = mix(rgb(255, 236, 110), rgb(255, 50, 130), smoothStep(y + 0.5f, sunY - sunR, sunY + sunR));
            out.at(x, y) = mix(out.at(x, y), sun, inside);
        }

    // Two mountain ranges in front of the sun, each with a lit rim.
    for (int layer = 0; layer < 2; ++layer) {
        const Colour body = layer == 0 ? rgb(48, 12, 70) : rgb(20, 5, 36);
        const Colour rim = layer == 0 ? rgb(255, 120, 200) : rgb(140, 60, 220);
        const float base = layer == 0 ? 6.0f : 1.0f;
        const float amplitude = layer == 0 ? 60.0f : 34.0f;
        for (int x = 0; x < W; ++x) {
            const float top = horizon - ridge(x + 0.5f, base, amplitude, 31u + layer);
            for (int y = 0; y < static_cast<int>(horizon); ++y) {
                const float d = top - (y + 0.5f);
                const float inside = coverage(d);
                if (inside <= 0.0f)
                    continue;
                const float edge = std::exp(-(y + 0.5f - top) / 1.5f);
                out.at(x, y) = mix(out.at(x, y), mix(body, rim, 0.6f * edge), inside);
            }
        }
    }

    // The ground: a dark plane with a glowing perspective grid and the sun's reflection.
    // Grid columns fan out from the vanishing point, 16 pixels apart at the bottom row;
    // grid rows sit at equal steps of depth, 80 / (rows below the horizon).
    for (int y = static_cast<int>(horizon); y < H; ++y) {
        const float below = y + 0.5f - horizon;
        const float fade = smoothStep(below, 0.0f, 36.0f);
        const float depth = 80.0f / below;
        const float rowDistance = std::fabs(depth - std::round(depth)) * below * below / 80.0f;
        for (int x = 0; x < W; ++x) {
            Colour c = mix(rgb(30, 8, 50), rgb(12, 2, 24), fade);
            const float column = (x + 0.5f - W / 2.0f) * 2.5f / below;
            const float columnDistance = std::fabs(column - std::round(column)) * below / 2.5f;
            const float line = std::max(coverage(columnDistance - 0.5f) * smoothStep(below, 2.0f, 14.0f),
                                        coverage(rowDistance - 0.5f));
            c = mix(c, rgb(255, 70, 210), line * (0.3f + 0.7f * fade));
            const float reflect = std::exp(-std::pow((x + 0.5f - sunX) / 14.0f, 2.0f)) * (1.0f - fade) * 0.5f;
            c = c + rgb(255, 110, 120) * reflect;
            out.at(x, y) = c;
        }
    }
    makeOpaque(out);
    return true;
}

bool paintBlueNight(Picture& out, std::string&)
{
    out = Picture(W, H);
    const float skyAt[] = {0.0f, 50.0f, 104.0f};
    const Colour skyColours[] = {rgb(2, 6, 28), rgb(10, 28, 86), rgb(44, 96, 176)};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Colour c = gradient(y + 0.5f, skyAt, skyColours, 3);
            // A faint diagonal band of milky light.
            const float u = (x + 0.5f) / W;
            const float v = (y + 0.5f) / H;
            const float band = std::exp(-std::pow((v - 0.9f * u + 0.05f) / 0.16f, 2.0f));
            c = c + rgb(90, 110, 200) * (0.22f * band * tileFbm(u, v, 6, 4, 77u));
            out.at(x, y) = c;
        }

    // Stars: dim points, and a few bright ones with a small cross of light.
    Random random(0xB10E);
    for (int i = 0; i < 130; ++i) {
        const int x = static_cast<int>(random.range(0, W));
        const int y = static_cast<int>(random.range(0, 96));
        const float level = random.range(0.15f, 0.7f);
        const Colour tint = mix(rgb(170, 200, 255), rgb(255, 250, 220), random.uniform());
        out.addLight(x, y, tint, level);
        if (i % 14 == 0) {
            out.addLight(x, y, tint, 0.5f);
            for (int d = 1; d <= 2; ++d) {
                const float arm = 0.45f / d;
                out.addLight(x - d, y, tint, arm);
                out.addLight(x + d, y, tint, arm);
                out.addLight(x, y - d, tint, arm);
                out.addLight(x, y + d, tint, arm);
            }
        }
    }

    // A crescent moon with a halo.
    const float moonX = 127.0f, moonY = 24.0f, moonR = 10.0f;
    addGlow(out, moonX, moonY, 22.0f, rgb(120, 160, 255), 0.35f);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float dx = x + 0.5f - moonX;
            const float dy = y + 0.5f - moonY;
            const float lit = coverage(std::sqrt(dx * dx + dy * dy) - moonR);
            const float sx = dx + 5.0f;
            const float sy = dy - 3.0f;
            const float shadow = coverage(std::sqrt(sx * sx + sy * sy) - moonR + 1.0f);
            const float crescent = lit * (1.0f - shadow);
            out.at(x, y) = mix(out.at(x, y), rgb(250, 244, 210), crescent);
        }

    // Hills with pine trees along the bottom edge.
    for (int x = 0; x < W; ++x) {
        const float top = 104.0f - 9.0f * tileFbm((x + 0.5f) / 320.0f, 0.3f, 6, 3, 5u);
        for (int y = 0; y < H; ++y) {
            const float inside = coverage(top - (y + 0.5f));
            if (inside <= 0.0f)
                continue;
            const float rim = std::exp(-(y + 0.5f - top) / 1.2f);
            out.at(x, y) = mix(out.at(x, y), mix(rgb(3, 8, 22), rgb(40, 80, 150), 0.5f * rim), inside);
        }
    }
    const int treeX[] = {9, 17, 24, 51, 58, 103, 111, 118, 141, 150};
    const int treeH[] = {11, 16, 9, 13, 8, 12, 18, 10, 14, 9};
    for (int i = 0; i < 10; ++i) {
        const float baseY = 104.0f - 9.0f * tileFbm((treeX[i] + 0.5f) / 320.0f, 0.3f, 6, 3, 5u) + 2.0f;
        for (int row = 0; row < treeH[i]; ++row) {
            const int y = static_cast<int>(baseY) - row;
            const int half = (treeH[i] - row) / 3;
            for (int dx = -half; dx <= half; ++dx)
                if (out.contains(treeX[i] + dx, y))
                    out.at(treeX[i] + dx, y) = rgb(3, 8, 22);
        }
    }
    makeOpaque(out);
    return true;
}

bool paintHearth(Picture& out, std::string&)
{
    out = Picture(W, H);
    const int brickW = 20;
    const int brickH = 8;
    for (int y = 0; y < H; ++y) {
        const int row = y / brickH;
        const int shift = (row % 2) * (brickW / 2);
        for (int x = 0; x < W; ++x) {
            const int column = (x + shift) / brickW;
            const bool mortar = y % brickH == 0 || (x + shift) % brickW == 0;
            const std::uint32_t id = hash3(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row), 9u);
            const float shade = 0.75f + 0.5f * static_cast<float>(id & 255) / 255.0f;
            const float grain = 0.8f + 0.4f * tileFbm((x + 0.5f) / W, (y + 0.5f) / H, 16, 3, 12u);
            Colour c = mortar ? rgb(12, 6, 6) : rgb(62, 24, 16) * (shade * grain);
            // Warm light rising from the coals below, dying out towards the top corners.
            const float dx = (x + 0.5f - W / 2.0f) / 90.0f;
            const float dy = (y + 0.5f - (H + 20.0f)) / 95.0f;
            const float light = 0.12f + 1.1f * std::exp(-(dx * dx + dy * dy) * 1.6f);
            c = c * light;
            c.a = 1.0f;
            out.at(x, y) = c;
        }
    }

    // The bed of coals: round lumps, dark inside, glowing where they touch (the cracks
    // between neighbouring cells of the lumps' Voronoi diagram) and hot at the bottom.
    struct Lump {
        float x, y, r;
    };
    Lump lumps[48];
    Random random(0xC0A1);
    for (int i = 0; i < 48; ++i) {
        const float row = static_cast<float>(i % 3);
        lumps[i] = {random.range(-4.0f, W + 4.0f), 104.0f + row * 7.0f + random.range(-2.0f, 2.0f), random.range(6.0f, 9.5f)};
    }
    for (int y = 90; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float nearest = 1e9f;
            float second = 1e9f;
            float coverageOfBed = 0.0f;
            for (const Lump& lump : lumps) {
                const float d = std::hypot(x + 0.5f - lump.x, y + 0.5f - lump.y);
                coverageOfBed = std::max(coverageOfBed, coverage(d - lump.r));
                const float scaled = d / lump.r;
                if (scaled < nearest) {
                    second = nearest;
                    nearest = scaled;
                } else if (scaled < second) {
                    second = scaled;
                }
            }
            if (coverageOfBed <= 0.0f)
                continue;
            const float crack = std::exp(-(second - nearest) * 9.0f);
            const float depth = smoothStep(y + 0.5f, 100.0f, 120.0f);
            const float heat = clamp01(crack * (0.7f + 0.5f * depth) + 0.25f * nearest * depth);
            const Colour coal = mix(rgb(26, 9, 7), mix(rgb(255, 70, 10), rgb(255, 220, 90), smoothStep(heat, 0.6f, 1.0f)),
                                    smoothStep(heat, 0.1f, 0.6f));
            out.at(x, y) = mix(out.at(x, y), coal, coverageOfBed);
        }
    // A low orange glow over the coals.
    for (int y = 80; y < H; ++y)
        for (int x = 0; x < W; ++x)
            out.addLight(x, y, rgb(255, 90, 20), 0.18f * smoothStep(y + 0.5f, 80.0f, 108.0f));
    makeOpaque(out);
    return true;
}
