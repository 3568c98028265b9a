/*
 * Does the per-pixel arithmetic for painted pictures: shapes and noise are computed as floats,
 * addMaskLight turns masks into light, and a last pass settles alpha. The shape functions visit
 * pixels through forBox, which clips to the mask, then turn a distance into coverage and keep the
 * larger value. Light piles up unclamped in the colour channels, so lightToAlpha or makeOpaque has
 * to follow the last addition. Noise is hashed afresh from lattice coordinates and a seed, while
 * Random carries state, so the order of its calls decides the result.
 */
#include "picture.h"

#include <algorithm>
#include <cmath>

Colour operator+(Colour x, Colour y)
{
    // Alpha is summed too: two rgb() colours add up to alpha 2, which makeOpaque later resets.
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}

Colour operator*(Colour c, float k)
{
    return {c.r * k, c.g * k, c.b * k, c.a * k};
}

Colour rgb(int r, int g, int b)
{
    return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
}

Colour mix(Colour x, Colour y, float t)
{
    // t is not clamped, so a t of 1.2 between 0 and 1 gives 1.2.
    return x + (y + x * -1.0f) * t;
}

float clamp01(float v)
{
    return std::min(1.0f, std::max(0.0f, v));
}

float smoothStep(float v, float edge0, float edge1)
{
    // The edges must differ, or this divides by zero. With edges 1 and 0, v = 0.25 gives t = 0.75
    // and a result of about 0.84.
    const float t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

float coverage(float d)
{
    // d = -0.5 gives 1, an edge through the pixel's centre gives 0.5, and d = 0.5 gives 0.
    return clamp01(0.5f - d);
}

Picture::Picture(int width, int height, Colour fill)
    : w(width), h(height), pixels(static_cast<std::size_t>(width) * height, fill)
{
}

void Picture::addLight(int x, int y, Colour c, float amount)
{
    if (!contains(x, y))
        return;
    Colour& p = at(x, y);
    p.r += c.r * amount;
    p.g += c.g * amount;
    p.b += c.b * amount;
}

Mask::Mask(int width, int height) : w(width), h(height), values(static_cast<std::size_t>(width) * height, 0.0f)
{
}

namespace {

// One box blur along a line of n values spaced `stride` apart.
void boxLine(float* line, int n, int stride, int radius, bool wrap, std::vector<float>& scratch)
{
    // Results go to scratch first, because writing into the line would feed blurred values into
    // the sums of later cells.
    scratch.assign(static_cast<std::size_t>(n), 0.0f);
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int i = 0; i < n; ++i) {
        float sum = 0.0f;
        for (int k = -radius; k <= radius; ++k) {
            int j = i + k;
            // In C++ -1 % 8 is -1, so n is added before the second remainder, giving cell 7.
            if (wrap)
                j = ((j % n) + n) % n;
            else if (j < 0 || j >= n)
                continue;
            sum += line[static_cast<std::ptrdiff_t>(j) * stride];
        }
        // Cells skipped beyond the ends still count in the divisor, so an unwrapped blur darkens
        // towards the border: in a long line of ones with radius 1, the end cell becomes 2/3.
        scratch[static_cast<std::size_t>(i)] = sum * scale;
    }
    for (int i = 0; i < n; ++i)
        line[static_cast<std::ptrdiff_t>(i) * stride] = scratch[static_cast<std::size_t>(i)];
}

float lattice(int x, int y, int cells, std::uint32_t seed)
{
    // Wrapping the coordinates before hashing makes the noise tile: with 5 cells, x = 5 hashes as
    // 0 and x = -1 as 4.
    const auto wx = static_cast<std::uint32_t>(((x % cells) + cells) % cells);
    const auto wy = static_cast<std::uint32_t>(((y % cells) + cells) % cells);
    return static_cast<float>(hash3(wx, wy, seed) & 0xFFFF) / 65535.0f;
}

} // namespace

void blur(Mask& mask, int radius, bool wrap)
{
    if (radius <= 0)
        return;
    std::vector<float> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < mask.height(); ++y)
            boxLine(&mask.at(0, y), mask.width(), 1, radius, wrap, scratch);
        // Columns use the mask's width as stride, which relies on the row-by-row layout.
        for (int x = 0; x < mask.width(); ++x)
            boxLine(&mask.at(x, 0), mask.height(), mask.width(), radius, wrap, scratch);
    }
}

void lightToAlpha(Picture& picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            Colour& p = picture.at(x, y);
            const float peak = std::max({p.r, p.g, p.b, 0.0f});
            // Unlit pixels become transparent black here, which also keeps the division below away
            // from zero.
            if (peak <= 0.0f) {
                p = {};
                continue;
            }
            // Light (0.5, 0.25, 0) becomes colour (1, 0.5, 0) with alpha 0.5, whose product is the
            // light again. Light (2, 1, 0) gets the same colour with alpha 1: the excess
            // brightness is lost but the hue stays.
            const float a = std::min(peak, 1.0f);
            p = {p.r / peak, p.g / peak, p.b / peak, a};
        }
    }
}

void makeOpaque(Picture& picture)
{
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.at(x, y).a = 1.0f;
}

void mirrorQuadrants(Picture& picture)
{
    const int w = picture.width();
    const int h = picture.height();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Rounding the half up keeps the middle column of an odd width: for w = 5, columns 0
            // to 2 stay, 3 copies 1 and 4 copies 0. Source pixels map to themselves, so working in
            // place is sound.
            const int sx = x < (w + 1) / 2 ? x : w - 1 - x;
            const int sy = y < (h + 1) / 2 ? y : h - 1 - y;
            picture.at(x, y) = picture.at(sx, sy);
        }
    }
}

std::uint32_t hash3(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    // The shifts carry high bits down into the low ones, which matters because lattice() keeps
    // just the low 16 bits.
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

float tileNoise(float u, float v, int cells, std::uint32_t seed)
{
    const float x = u * static_cast<float>(cells);
    const float y = v * static_cast<float>(cells);
    // Floor, unlike a plain cast, rounds negatives down: x = -0.25 lies in cell -1 at fraction
    // 0.75, so the noise stays continuous across zero.
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const float tx = smoothStep(x - fx, 0.0f, 1.0f);
    const float ty = smoothStep(y - fy, 0.0f, 1.0f);
    const float top = lattice(ix, iy, cells, seed) * (1 - tx) + lattice(ix + 1, iy, cells, seed) * tx;
    const float bottom = lattice(ix, iy + 1, cells, seed) * (1 - tx) + lattice(ix + 1, iy + 1, cells, seed) * tx;
    return top * (1 - ty) + bottom * ty;
}

float tileFbm(float u, float v, int cells, int octaves, std::uint32_t seed)
{
    float sum = 0.0f;
    float weight = 1.0f;
    float total = 0.0f;
    for (int k = 0; k < octaves; ++k) {
        // Each layer gets its own seed so that the layers do not share lattice values. Cell counts
        // stay whole numbers, which keeps the sum tiling.
        sum += tileNoise(u, v, cells << k, seed + static_cast<std::uint32_t>(k) * 7919u) * weight;
        total += weight;
        weight *= 0.5f;
    }
    // For 5 octaves total is 1.9375. At least one octave is needed, otherwise this is 0 / 0.
    return sum / total;
}

// Xorshift can never leave state 0, so a zero seed is replaced.
Random::Random(std::uint32_t seed) : state(seed != 0 ? seed : 0x1234567u)
{
}

std::uint32_t Random::next()
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

float Random::uniform()
{
    // 24 bits fit a float exactly, so the largest result is 16777215 / 16777216, just below 1.
    return static_cast<float>(next() >> 8) / 16777216.0f;
}

float Random::range(float lo, float hi)
{
    return lo + (hi - lo) * uniform();
}

Colour hue(float h)
{
    // Keeps the fractional part, so -0.25 becomes 0.75. A hue of 0.5 then gives r 0, g 1, b 1,
    // which is cyan.
    h -= std::floor(h);
    const float r = clamp01(std::fabs(h * 6.0f - 3.0f) - 1.0f);
    const float g = clamp01(2.0f - std::fabs(h * 6.0f - 2.0f));
    const float b = clamp01(2.0f - std::fabs(h * 6.0f - 4.0f));
    return {r, g, b, 1.0f};
}

namespace {

// Runs f(x, y) for every pixel of the mask that may lie within `margin` of the box.
template <typename F>
void forBox(Mask& mask, float x0, float y0, float x1, float y1, float margin, F f)
{
    // The corners may come in either order, and a box wholly outside the mask leaves an empty
    // loop.
    const int left = std::max(0, static_cast<int>(std::floor(std::min(x0, x1) - margin)));
    const int right = std::min(mask.width() - 1, static_cast<int>(std::ceil(std::max(x0, x1) + margin)));
    const int top = std::max(0, static_cast<int>(std::floor(std::min(y0, y1) - margin)));
    const int bottom = std::min(mask.height() - 1, static_cast<int>(std::ceil(std::max(y0, y1) + margin)));
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            f(x, y);
}

void keepMax(float& value, float c)
{
    value = std::max(value, c);
}

} // namespace

void strokeLine(Mask& mask, float x0, float y0, float x1, float y1, float width)
{
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float length2 = dx * dx + dy * dy;
    forBox(mask, x0, y0, x1, y1, width + 1.0f, [&](int x, int y) {
        const float px = x + 0.5f - x0;
        const float py = y + 0.5f - y0;
        // Clamping the projection to the segment makes the ends round; a line of zero length
        // becomes a dot instead of dividing by zero.
        const float t = length2 > 0.0f ? clamp01((px * dx + py * dy) / length2) : 0.0f;
        const float ex = px - t * dx;
        const float ey = py - t * dy;
        keepMax(mask.at(x, y), coverage(std::sqrt(ex * ex + ey * ey) - width * 0.5f));
    });
}

void fillDisc(Mask& mask, float cx, float cy, float radius)
{
    forBox(mask, cx, cy, cx, cy, radius + 1.0f, [&](int x, int y) {
        const float dx = x + 0.5f - cx;
        const float dy = y + 0.5f - cy;
        keepMax(mask.at(x, y), coverage(std::sqrt(dx * dx + dy * dy) - radius));
    });
}

void strokeSpiral(Mask& mask, float cx, float cy, float r0, float growth, float a0, float a1, float width)
{
    const int steps = 64;
    float px = cx + r0 * std::cos(a0);
    float py = cy + r0 * std::sin(a0);
    for (int i = 1; i <= steps; ++i) {
        const float a = a0 + (a1 - a0) * static_cast<float>(i) / steps;
        // Negative growth winds inwards: r0 = 5 and growth -0.22 over 1.8 pi radians end at a
        // radius of about 1.4. The absolute value lets a1 lie below a0.
        const float r = r0 * std::exp(growth * std::fabs(a - a0));
        const float x = cx + r * std::cos(a);
        const float y = cy + r * std::sin(a);
        strokeLine(mask, px, py, x, y, width);
        px = x;
        py = y;
    }
}

void fillEllipse(Mask& mask, float cx, float cy, float rx, float ry, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float reach = std::max(rx, ry);
    forBox(mask, cx, cy, cx, cy, reach + 1.0f, [&](int x, int y) {
        const float dx = x + 0.5f - cx;
        const float dy = y + 0.5f - cy;
        // Turns the offset into the ellipse's own axes, scaled so the outline is at n = 1; both
        // half-axes must be non-zero.
        const float u = (dx * c + dy * s) / rx;
        const float v = (-dx * s + dy * c) / ry;
        const float n = std::sqrt(u * u + v * v);
        // Distance estimate in pixels: the normalised radius times the smaller half-axis.
        keepMax(mask.at(x, y), coverage((n - 1.0f) * std::min(rx, ry)));
    });
}

void addMaskLight(Picture& picture, const Mask& mask, Colour colour, float amount, int left, int top)
{
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            picture.addLight(left + x, top + y, colour, amount * mask.at(x, y));
}
