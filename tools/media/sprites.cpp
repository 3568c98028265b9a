// The sprite strips: square frames side by side, light pictures (the sprites are added to
// the canvas, colour times alpha). The particle effect draws frame 0 largest and first and
// each later frame smaller as a particle ages, one new particle per displayed frame: at 60
// frames per second some 80 particles show the same frame, nearly on top of each other, so
// every frame is drawn faint, with the shape in the middle of the frame and thin lines
// rather than filled areas; the crowd adds up to the full picture.
//   strange_heart:  a red heart beating across 8 frames of 32x32.
//   strange_heart2: a violet disc morphing into a pink heart, 8 frames of 32x32.
//   flame32_02:     a flickering flame cooling from white-yellow to red, 8 frames of 32x32.
//   star:           a four-pointed sparkle turning and tightening, 4 frames of 64x64.

#include "artwork.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float PI = 3.14159265f;
// Heart size in pixels per unit of the heart curve (about 2.3 units wide) in a 32-pixel frame.
constexpr float HEART_SCALE = 7.0f;

// Fades light to nothing over the outer `margin` pixels of a frame, so scaled-up frames
// never show their square edge.
float frameWindow(float x, float y, int size, float margin)
{
    const float edge = std::min(std::min(x, size - x), std::min(y, size - y));
    return smoothStep(edge, 0.0f, margin);
}

// Coverage of the shape (x^2 + y^2 - 1)^3 - m x^2 y^3 <= 0 over one pixel, 4x4 samples:
// m = 0 is the unit circle, m = 1 the classic heart curve (y up).
float heartCoverage(float px, float py, float cx, float cy, float scale, float m)
{
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const float x = (px + (sx + 0.5f) / 4.0f - cx) / scale;
            const float y = -(py + (sy + 0.5f) / 4.0f - cy) / scale;
            const float q = x * x + y * y - 1.0f;
            if (q * q * q - m * x * x * y * y * y <= 0.0f)
                ++inside;
        }
    return inside / 16.0f;
}

// One heart frame into `out` at column offset `left`: a bright outline round a faint body,
// a highlight and a halo. Outlines keep a crowd of overlapping hearts readable, where filled
// hearts would merge into one bright blot.
void heartFrame(Picture& out, int left, int size, float scale, float morph, Colour body, Colour glow, float strength)
{
    Mask shape(size, size);
    Mask outline(size, size);
    const float cx = size / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The curve spans y -1..1.24 about its origin: shift it to centre it in the frame.
            const float outer = heartCoverage(x, y, cx, size / 2.0f + scale * 0.12f, scale, morph);
            const float innerScale = scale - 1.3f;
            const float inner = heartCoverage(x, y, cx, size / 2.0f + innerScale * 0.12f, innerScale, morph);
            shape.at(x, y) = outer;
            outline.at(x, y) = std::max(0.0f, outer - inner);
        }
    Mask halo = outline;
    blur(halo, 1);
    const float cy = size / 2.0f + scale * 0.12f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float hx = (x + 0.5f - (cx - scale * 0.45f)) / scale;
            const float hy = (y + 0.5f - (cy - scale * 0.35f)) / scale;
            const float shine = std::exp(-(hx * hx + hy * hy) * 9.0f);
            Colour light = glow * (0.3f * halo.at(x, y)) + body * (outline.at(x, y) + 0.05f * shape.at(x, y));
            light = light + Colour{1, 1, 1, 0} * (0.25f * shine * shape.at(x, y));
            out.at(left + x, y) = light * (strength * frameWindow(x + 0.5f, y + 0.5f, size, 2.0f));
        }
}

// The flame's colour ramp from cold (0) to white hot (1).
Colour fireColour(float heat)
{
    const Colour stops[] = {{0, 0, 0, 0}, {0.55f, 0.05f, 0.02f, 0}, {1.0f, 0.35f, 0.05f, 0},
                            {1.0f, 0.75f, 0.2f, 0}, {1.0f, 1.0f, 0.8f, 0}};
    const float f = clamp01(heat) * 4.0f;
    const int i = std::min(3, static_cast<int>(f));
    return mix(stops[i], stops[i + 1], f - i);
}

} // namespace

bool paintHeartStrip(Picture& out, std::string&)
{
    const int size = 32;
    out = Picture(size * 8, size);
    // A heartbeat: two beats per cycle, a strong one and a softer echo. The hearts fill only
    // the middle of their frames: drawn up to six times enlarged and by the hundred, they
    // would otherwise cover the screen.
    const float beat[8] = {0.8f, 1.0f, 0.86f, 0.94f, 0.8f, 0.74f, 0.84f, 0.78f};
    for (int f = 0; f < 8; ++f) {
        const Colour body = mix(rgb(255, 30, 80), rgb(255, 70, 120), f / 7.0f);
        const Colour glow = rgb(255, 40, 110);
        heartFrame(out, f * size, size, HEART_SCALE * beat[f], 1.0f, body, glow, f == 0 ? 0.4f : 0.8f);
    }
    lightToAlpha(out);
    return true;
}

bool paintHeartMorphStrip(Picture& out, std::string&)
{
    const int size = 32;
    out = Picture(size * 8, size);
    for (int f = 0; f < 8; ++f) {
        const float t = f / 7.0f;
        const Colour body = hue(0.74f + 0.2f * t);
        const Colour glow = mix(rgb(120, 80, 255), rgb(255, 60, 150), t);
        heartFrame(out, f * size, size, HEART_SCALE * (0.85f + 0.15f * t), t, body, glow, f == 0 ? 0.12f : 0.22f);
    }
    lightToAlpha(out);
    return true;
}

bool paintFlameStrip(Picture& out, std::string&)
{
    const int size = 32;
    out = Picture(size * 8, size);
    for (int f = 0; f < 8; ++f) {
        const float age = f / 7.0f;
        const float height = 17.0f - 4.0f * age;
        const float width = 7.0f - 2.0f * age;
        const float phase = f * 2.1f;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float rise = (size - 8.0f - (y + 0.5f)) / height; // 0 at the base, 1 at the tip
                float light = 0.0f;
                if (rise > -0.15f && rise < 1.0f) {
                    const float sway = 2.2f * rise * rise * std::sin(rise * 5.0f + phase);
                    const float profile = width * std::pow(clamp01(1.0f - rise), 0.7f) * std::sqrt(clamp01(rise + 0.15f));
                    const float across = std::fabs(x + 0.5f - size / 2.0f - sway) / std::max(profile, 0.01f);
                    const float flicker = 0.75f + 0.5f * tileFbm((x + 0.5f) / size, (y + 0.5f) / size + f * 0.37f, 4, 3,
                                                                  static_cast<std::uint32_t>(500 + f));
                    light = clamp01(1.0f - across * across) * (1.0f - 0.6f * rise) * flicker;
                }
                const float heat = light * (1.05f - 0.45f * age);
                const float glowDx = (x + 0.5f - size / 2.0f) / 7.0f;
                const float glowDy = (y + 0.5f - (size - 12.0f)) / 7.0f;
                const float glow = (0.3f - 0.2f * age) * std::exp(-(glowDx * glowDx + glowDy * glowDy));
                Colour c = fireColour(heat) + Colour{1.0f, 0.35f, 0.05f, 0} * glow;
                out.at(f * size + x, y) = c * (0.35f * frameWindow(x + 0.5f, y + 0.5f, size, 2.0f));
            }
    }
    lightToAlpha(out);
    return true;
}

bool paintStarStrip(Picture& out, std::string&)
{
    const int size = 64;
    const int frames = 4;
    out = Picture(size * frames, size);
    for (int f = 0; f < frames; ++f) {
        const float t = f / static_cast<float>(frames - 1);
        const float turn = t * PI / 8.0f;
        const float rayLength = 16.0f - 4.0f * t;
        const float coreSize = 3.0f - 0.8f * t;
        const Colour tint = mix(rgb(255, 210, 110), rgb(150, 200, 255), t);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float dx = x + 0.5f - size / 2.0f;
                const float dy = y + 0.5f - size / 2.0f;
                const float r = std::sqrt(dx * dx + dy * dy);
                float light = std::exp(-r * r / (coreSize * coreSize)) * 1.6f;
                light += (f == 0 ? 0.06f : 0.0f) * std::exp(-r / 5.0f);
                // Four long rays and four short diagonal ones.
                for (int k = 0; k < 8; ++k) {
                    const float a = turn + k * PI / 4.0f;
                    const float along = dx * std::cos(a) + dy * std::sin(a);
                    const float off = -dx * std::sin(a) + dy * std::cos(a);
                    if (along <= 0.0f)
                        continue;
                    const float length = k % 2 == 0 ? rayLength : rayLength * 0.45f;
                    const float thickness = (k % 2 == 0 ? 0.9f : 0.6f) * (1.0f - along / (length * 1.6f));
                    if (thickness <= 0.0f)
                        continue;
                    light += std::exp(-off * off / (thickness * thickness)) * std::exp(-along / length) * 0.5f;
                }
                const Colour c = mix(tint, {1, 1, 1, 0}, clamp01(light - 1.0f) * 0.8f) * light;
                out.at(f * size + x, y) = c * (0.6f * frameWindow(x + 0.5f, y + 0.5f, size, 4.0f));
            }
    }
    lightToAlpha(out);
    return true;
}
