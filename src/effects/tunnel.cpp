#include "effects/tunnel.h"

#include "canvas/canvas_size.h"
#include "base/report.h"
#include "canvas/numeric.h"
#include "canvas/pixel_gather.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int TEXTURE_SIZE = 256;
// Seconds of demo time after a frame of the tunnel within which its texture is taken to be
// still in the cache.
constexpr float WARM_SPAN = 0.25f;

// Reads one pixel of every 64-byte line of the texture's 65,536 texels, in order.
void readThrough(const Pixel* texture)
{
    Pixel sum = 0;
    for (int i = 0; i < TEXTURE_SIZE * TEXTURE_SIZE; i += 16)
        sum += texture[i];
    volatile Pixel sink = sum; // keeps the reads
    (void)sink;
}

// Texel of pixel (column, row): the direction from an eye 60 pixels in front of the centre,
// u = trunc(120 j / d + 80), v = trunc(120 i / d + 60) with d = sqrt(i^2 + j^2 + 3600),
// each wrapped to 0..255 (through + 2560 and the low byte).
std::uint16_t texelOf(int column, int row)
{
    const int i = row - CANVAS_HEIGHT / 2;
    const int j = column - CANVAS_WIDTH / 2;
    const double d = std::sqrt(static_cast<double>(i * i + j * j + 3600));
    const int u = static_cast<int>(120.0 * j / d + 80.0);
    const int v = static_cast<int>(120.0 * i / d + 60.0);
    return static_cast<std::uint16_t>(((u + 2560) & 255) + 256 * ((v + 2560) & 255));
}

// Texture offset at time t: X - 256 Y, X = trunc(100 cos(1.02 t)), Y = trunc(-100 sin(1.23 t)).
std::int32_t offsetAt(float t)
{
    const std::int32_t x = truncToInt(100.0 * std::cos(static_cast<double>(1.02f) * t));
    const std::int32_t y = truncToInt(-100.0 * std::sin(static_cast<double>(1.23f) * t));
    return x - 256 * y;
}

} // namespace

TunnelEffect::TunnelEffect()
{
    table.reset(new (std::nothrow) std::uint16_t[CANVAS_WIDTH * CANVAS_HEIGHT]);
    if (table == nullptr) {
        showMessage("Error", "Not enough memory for the tunnel's lookup table; the tunnel stays dark.");
        return;
    }
    for (int row = 0; row < CANVAS_HEIGHT; ++row)
        for (int column = 0; column < CANVAS_WIDTH; ++column)
            table[row * CANVAS_WIDTH + column] = texelOf(column, row);
}

TunnelEffect::~TunnelEffect() = default;

void TunnelEffect::renderWithImage(Bitmap& target, const Bitmap& image, float t)
{
    const Pixel* texture = image.pixels;
    const std::int32_t textureWidth = image.width;
    const std::int32_t textureHeight = image.height;
    if (table == nullptr || texture == nullptr || textureWidth < TEXTURE_SIZE || textureHeight < TEXTURE_SIZE)
        return;
    if (target.pixels == nullptr)
        return;

    const int rows = std::min(target.height, CANVAS_HEIGHT);
    const int columns = std::min(target.width, CANVAS_WIDTH);
    // Unsigned, so that a negative offset wraps modulo 2^32 and hence modulo 65,536.
    const std::uint32_t offset = static_cast<std::uint32_t>(offsetAt(t));
    // The lookups scatter over the texture; when another scene has pushed it out of the cache
    // they wait on memory one by one, several times longer than the frame's drawing. So when
    // the tunnel was not drawn just before, the texture is first read straight through, which
    // brings it in at the memory's full speed.
    if (!(t > lastTime && t - lastTime < WARM_SPAN) || texture != lastTexture)
        readThrough(texture);
    lastTime = t;
    lastTexture = texture;
    for (int row = 0; row < rows; ++row) {
        const std::uint16_t* entries = table.get() + row * CANVAS_WIDTH;
        Pixel* out = target.pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(target.width);
        int column = 0;
#ifdef __wasm_simd128__
        // Eight entries at a time: the 16-bit add wraps as the mask does.
        const v128_t shift = wasm_i16x8_splat(static_cast<std::int16_t>(offset & 0xFFFFu));
        for (; column + 8 <= columns; column += 8) {
            const v128_t texels = wasm_i16x8_add(wasm_v128_load(entries + column), shift);
            wasm_v128_store(out + column, gatherFourPixels(texture, wasm_u16x8_extract_lane(texels, 0),
                                                           wasm_u16x8_extract_lane(texels, 1),
                                                           wasm_u16x8_extract_lane(texels, 2),
                                                           wasm_u16x8_extract_lane(texels, 3)));
            wasm_v128_store(out + column + 4, gatherFourPixels(texture, wasm_u16x8_extract_lane(texels, 4),
                                                               wasm_u16x8_extract_lane(texels, 5),
                                                               wasm_u16x8_extract_lane(texels, 6),
                                                               wasm_u16x8_extract_lane(texels, 7)));
        }
#endif
        for (; column < columns; ++column)
            out[column] = texture[(entries[column] + offset) & 0xFFFFu];
    }
}
