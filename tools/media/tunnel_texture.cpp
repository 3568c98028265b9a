// The tunnel's 256x256 texture (lent-tex): a 4x4 grid of neon rings on dark, glowing
// plates, joined by thin rails with rivets. Every term is periodic over the 256 pixels, so
// the texture tiles in both directions. The tunnel copies texels with their alpha and the
// screen shows colour times alpha, so each texel's light is split into the two: alpha is
// nearly full on the plates and falls to a third in the seams between them (rings and rails
// always full), and the colour carries the rest. Plates kept nearly opaque matter: text
// shadows and sprites blended over the tunnel raise alpha, and on a faint-alpha plate that
// would light up its colour instead of darkening or tinting it.

#include "artwork.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int SIZE = 256;
constexpr int CELL = 64;
constexpr int CELLS = SIZE / CELL;

// Distance from v to the nearest multiple of `period`.
float toGrid(float v, float period)
{
    const float m = std::fmod(v, period);
    return std::min(m, period - m);
}

} // namespace

bool paintTunnelTexture(Picture& out, std::string&)
{
    out = Picture(SIZE, SIZE);
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            const float px = x + 0.5f;
            const float py = y + 0.5f;
            const int i = x / CELL;
            const int j = y / CELL;
            // Ring colours walk round the hue circle diagonally, whole turns per texture.
            const Colour neon = hue(0.55f + static_cast<float>((i + j) % CELLS) / CELLS * 0.5f);
            const Colour neonSoft = mix(neon, {1, 1, 1, 1}, 0.35f);
            const float cx = px - (i * CELL + CELL / 2.0f);
            const float cy = py - (j * CELL + CELL / 2.0f);
            const float r = std::sqrt(cx * cx + cy * cy);

            // Plate: dim violet-blue, grained by seamless noise, darker towards its seams.
            const float grain = tileFbm(px / SIZE, py / SIZE, 8, 4, 2024u);
            const float seam = std::min(toGrid(px, CELL), toGrid(py, CELL));
            const float plate = (0.2f + 0.26f * grain) * smoothStep(seam, 0.0f, 10.0f);
            Colour light = Colour{0.35f, 0.25f, 0.9f, 0} * plate;

            // Rails along the seams with a soft glow, and rivets where they cross.
            light = light + Colour{0.2f, 0.6f, 1.0f, 0} * (0.55f * std::exp(-seam * seam / 2.0f));
            const float gx = toGrid(px, CELL);
            const float gy = toGrid(py, CELL);
            const float rivet = std::sqrt(gx * gx + gy * gy);
            light = light + Colour{0.9f, 0.95f, 1.0f, 0} * (coverage(rivet - 3.0f) * 0.9f);

            // The ring, its halo and a bright core.
            const float ring = coverage(std::fabs(r - 19.0f) - 1.6f);
            const float halo = std::exp(-(r - 19.0f) * (r - 19.0f) / 30.0f);
            const float core = coverage(r - 4.0f) + 0.7f * std::exp(-r * r / 40.0f);
            light = light + neon * (0.55f * halo) + neonSoft * ring + neonSoft * (0.9f * core);

            // Four ticks around each ring, turning the cells into dials.
            const bool besideX = std::fabs(cx) > 23.0f && std::fabs(cx) < 28.0f;
            const bool besideY = std::fabs(cy) > 23.0f && std::fabs(cy) < 28.0f;
            const float tickH = besideX ? coverage(std::fabs(cy) - 0.8f) : 0.0f;
            const float tickV = besideY ? coverage(std::fabs(cx) - 0.8f) : 0.0f;
            light = light + neon * (0.8f * std::max(tickH, tickV));
            // The alpha pattern: grained plates, dark seams; never below the light itself.
            const float pattern = (0.35f + 0.6f * smoothStep(seam, 0.0f, 8.0f)) * (0.9f + 0.1f * grain);
            const float alpha = std::max({pattern, light.r, light.g, light.b});
            out.at(x, y) = {std::min(1.0f, light.r / alpha), std::min(1.0f, light.g / alpha),
                            std::min(1.0f, light.b / alpha), std::min(1.0f, alpha)};
        }
    }
    return true;
}
