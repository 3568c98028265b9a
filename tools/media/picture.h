#pragma once
// The painting toolkit of the media generator: float pictures, coverage masks, tileable
// noise, blurs and a seeded generator. Everything is deterministic: the same code makes
// the same bytes on every run.
//
// Two ways to paint:
// - opaque pictures (backgrounds): colour channels 0..1, alpha 1 everywhere;
// - light pictures (sprites, ornaments, the tunnel texture): paint emitted light into the
//   colour channels, then lightToAlpha() turns it into colour and alpha, because the demo
//   shows a pixel as colour times alpha (and adds sprites as colour times alpha).

#include <cstdint>
#include <vector>

struct Colour {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

Colour operator+(Colour x, Colour y);
Colour operator*(Colour c, float k);
// Colour from 0..255 channel values, alpha 1.
Colour rgb(int r, int g, int b);
// x + (y - x) * t on every channel.
Colour mix(Colour x, Colour y, float t);

float clamp01(float v);
// 0 below edge0, 1 above edge1, the cubic 3v^2 - 2v^3 between (edge0 > edge1 reverses it).
float smoothStep(float v, float edge0, float edge1);
// Anti-aliased coverage of a pixel whose centre lies at signed distance d from an edge
// (negative inside): a one-pixel ramp.
float coverage(float d);

// width x height colours, row by row; the pixel (x, y) covers [x, x+1) x [y, y+1).
class Picture {
public:
    Picture() : Picture(0, 0) {}
    Picture(int width, int height, Colour fill = {});
    int width() const { return w; }
    int height() const { return h; }
    Colour& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * w + x]; }
    const Colour& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * w + x]; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    // Adds light c * amount to the colour channels of a pixel; ignores pixels outside.
    void addLight(int x, int y, Colour c, float amount);

private:
    int w;
    int h;
    std::vector<Colour> pixels;
};

// A grid of floats (coverage, heights): the same layout as Picture.
class Mask {
public:
    Mask(int width, int height);
    int width() const { return w; }
    int height() const { return h; }
    float& at(int x, int y) { return values[static_cast<std::size_t>(y) * w + x]; }
    float at(int x, int y) const { return values[static_cast<std::size_t>(y) * w + x]; }
    // 0 outside the grid.
    float sample(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h ? at(x, y) : 0.0f; }

private:
    int w;
    int h;
    std::vector<float> values;
};

// Three box blurs of radius r (close to a Gaussian of sigma ~ r); wrap makes the blur tile.
void blur(Mask& mask, int radius, bool wrap = false);

// Light pictures: alpha = the largest colour channel (at most 1), colour = light / alpha.
void lightToAlpha(Picture& picture);

// Opaque pictures: sets alpha to 1 everywhere.
void makeOpaque(Picture& picture);

// Mirrors the top-left quarter onto the other three (for four-fold symmetric art).
void mirrorQuadrants(Picture& picture);

// 32-bit hash of three words (integer mixing, no floating point).
std::uint32_t hash3(std::uint32_t a, std::uint32_t b, std::uint32_t c);

// Value noise 0..1 on a lattice of `cells` x `cells` squares over the unit square, wrapped,
// so noise(u + 1, v) == noise(u, v): tiles with period 1 in both directions.
float tileNoise(float u, float v, int cells, std::uint32_t seed);
// Sum of `octaves` layers of tileNoise, cells doubling and weight halving per layer, scaled to 0..1.
float tileFbm(float u, float v, int cells, int octaves, std::uint32_t seed);

// Seeded sequence of numbers (xorshift32): the generator's own, independent of the demo's.
class Random {
public:
    explicit Random(std::uint32_t seed);
    std::uint32_t next();
    // Uniform in [0, 1).
    float uniform();
    // Uniform in [lo, hi).
    float range(float lo, float hi);

private:
    std::uint32_t state;
};

// Fully saturated colour of hue h (0..1 wraps round red, yellow, green, cyan, blue, magenta).
Colour hue(float h);

// Shapes drawn into masks with anti-aliased edges; each keeps the larger of the old value
// and the shape's coverage, so overlapping strokes do not brighten.
// A line of the given width with round ends.
void strokeLine(Mask& mask, float x0, float y0, float x1, float y1, float width);
// A filled disc.
void fillDisc(Mask& mask, float cx, float cy, float radius);
// A spiral around (cx, cy): radius r0 * exp(growth * |angle - a0|) for angle a0..a1 (radians,
// y down), drawn as a line of the given width.
void strokeSpiral(Mask& mask, float cx, float cy, float r0, float growth, float a0, float a1, float width);
// A filled ellipse of half-axes rx, ry, rotated by `angle`.
void fillEllipse(Mask& mask, float cx, float cy, float rx, float ry, float angle);

// Adds colour * amount * mask to the light of each pixel (mask and picture of equal size,
// or the mask placed with its top-left at (left, top)).
void addMaskLight(Picture& picture, const Mask& mask, Colour colour, float amount, int left = 0, int top = 0);
