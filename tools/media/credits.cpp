// The swarm's background (credits02), 320x608, opaque: a dark starfield the orange particle
// stream glows on, the "vOOk" logo above the source at (105, 50), and the four obstacles as
// dark orbs with neon rims at their exact centres and radii, each carrying one line of the
// credits, so the text stays clear while the particles flow round it. A trail of faint dots
// marks the camera's path; the last views end on a thank-you, placed where the camera is
// when the swarm's scene ends (x about 161) and where it stops a second later (x 184).

#include "artwork.h"
#include "pixel_font.h"

#include <cmath>

namespace {

constexpr int W = 320;
constexpr int H = 608;

struct Orb {
    float x, y, radius;
    const char* label;
    Colour rim;
};

// Centres and radii of the swarm's obstacles; the particles are pushed out of these circles.
const Orb orbs[] = {
    {89.0f, 234.0f, 60.0f, "code", {0.3f, 0.9f, 1.0f, 1}},
    {225.0f, 326.0f, 55.0f, "graphics", {1.0f, 0.35f, 0.85f, 1}},
    {82.0f, 422.0f, 40.0f, "music", {0.55f, 1.0f, 0.35f, 1}},
    {154.0f, 520.0f, 54.0f, "vOOk", {1.0f, 0.8f, 0.3f, 1}},
};

// The camera's keyframes: the path the view travels.
const float cameraPath[][2] = {{100, 53}, {89, 234}, {225, 326}, {82, 422}, {154, 520}, {114, 540}, {184, 540}};

// Draws text centred on (cx, cy) with a coloured halo.
bool letter(Picture& out, const std::string& text, float cx, float cy, int scale, Colour ink, Colour glow,
            std::string& error)
{
    Mask mask(W, H);
    const int left = static_cast<int>(std::lround(cx - textWidth(text, scale) / 2.0f));
    const int top = static_cast<int>(std::lround(cy - GLYPH_CAP_HEIGHT * scale / 2.0f));
    if (!drawText(mask, text, left, top, scale, error))
        return false;
    Mask halo = mask;
    blur(halo, scale + 1);
    addMaskLight(out, halo, glow, 1.3f);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (mask.at(x, y) > 0.0f) {
                // Ink shaded from light at the top of the letters to the ink colour below.
                const float shade = (y - top) / static_cast<float>(GLYPH_CAP_HEIGHT * scale);
                out.at(x, y) = mix(mix(ink, {1, 1, 1, 1}, 0.6f), ink, shade);
            }
    return true;
}

void paintSky(Picture& out)
{
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float u = (x + 0.5f) / W;
            const float v = (y + 0.5f) / H;
            Colour c = mix(rgb(12, 4, 30), rgb(3, 10, 30), v);
            const float cloud = tileFbm(u * 0.5f, v, 5, 5, 808u);
            const float cloud2 = tileFbm(u * 0.5f, v, 4, 5, 909u);
            c = c + rgb(90, 30, 140) * (0.28f * smoothStep(cloud, 0.45f, 0.8f));
            c = c + rgb(20, 60, 140) * (0.25f * smoothStep(cloud2, 0.5f, 0.85f));
            out.at(x, y) = c;
        }
    Random random(0xC0FFEE);
    for (int i = 0; i < 420; ++i) {
        const int x = static_cast<int>(random.range(0, W));
        const int y = static_cast<int>(random.range(0, H));
        out.addLight(x, y, rgb(200, 210, 255), random.range(0.08f, 0.4f));
    }
}

void paintPathDots(Picture& out)
{
    Mask dots(W, H);
    const int keys = sizeof cameraPath / sizeof cameraPath[0];
    float carry = 0.0f;
    for (int k = 0; k + 1 < keys; ++k) {
        const float dx = cameraPath[k + 1][0] - cameraPath[k][0];
        const float dy = cameraPath[k + 1][1] - cameraPath[k][1];
        const float length = std::sqrt(dx * dx + dy * dy);
        for (float s = carry; s < length; s += 7.0f) {
            const float x = cameraPath[k][0] + dx * s / length;
            const float y = cameraPath[k][1] + dy * s / length;
            bool inOrb = false;
            for (const Orb& orb : orbs)
                inOrb = inOrb || std::hypot(x - orb.x, y - orb.y) < orb.radius + 4.0f;
            if (!inOrb)
                fillDisc(dots, x, y, 0.9f);
            carry = s + 7.0f - length;
        }
    }
    addMaskLight(out, dots, rgb(120, 140, 255), 0.35f);
}

void paintOrb(Picture& out, const Orb& orb)
{
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float dx = x + 0.5f - orb.x;
            const float dy = y + 0.5f - orb.y;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float inside = coverage(d - orb.radius);
            // A dark sphere, lit faintly from the upper left in the rim's colour.
            const float lx = (dx + orb.radius * 0.4f) / orb.radius;
            const float ly = (dy + orb.radius * 0.4f) / orb.radius;
            const float sheen = std::exp(-(lx * lx + ly * ly) * 2.0f);
            const Colour body = rgb(4, 3, 12) + orb.rim * (0.1f + 0.18f * sheen);
            Colour c = mix(out.at(x, y), body, inside);
            // The neon rim and its halo, both sides of the circle.
            const float edge = d - orb.radius;
            c = c + orb.rim * coverage(std::fabs(edge + 1.0f) - 1.2f);
            c = c + orb.rim * (0.45f * std::exp(-edge * edge / 18.0f));
            out.at(x, y) = c;
        }
}

} // namespace

bool paintCredits(Picture& out, std::string& error)
{
    out = Picture(W, H);
    paintSky(out);
    paintPathDots(out);

    // The source of the stream: a small ring the particles pour out of.
    Mask source(W, H);
    fillDisc(source, 105.0f, 50.0f, 6.0f);
    Mask hole(W, H);
    fillDisc(hole, 105.0f, 50.0f, 4.5f);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            source.at(x, y) -= hole.at(x, y);
    Mask sourceGlow = source;
    blur(sourceGlow, 3);
    addMaskLight(out, sourceGlow, rgb(255, 160, 60), 1.5f);
    addMaskLight(out, source, rgb(255, 220, 150), 1.0f);

    if (!letter(out, "vOOk", 100.0f, 22.0f, 4, rgb(255, 90, 200), rgb(60, 120, 255), error))
        return false;

    for (const Orb& orb : orbs) {
        paintOrb(out, orb);
        if (!letter(out, orb.label, orb.x, orb.y, 2, orb.rim, orb.rim * 0.6f, error))
            return false;
    }
    if (!letter(out, "thanks for watching!", 165.0f, 588.0f, 1, rgb(255, 220, 140), rgb(255, 120, 40), error))
        return false;
    makeOpaque(out);
    return true;
}
