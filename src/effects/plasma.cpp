#include "effects/plasma.h"

#include "canvas/canvas_size.h"
#include "base/report.h"
#include "canvas/numeric.h"
#include "canvas/pixel_gather.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int TEXTURE_SIZE = 256;
constexpr int SMOOTHING_PASSES = 16;

// Fills the texture with rand() & 127, smooths it in place sixteen times with the mean of the
// four wrapped neighbours (texels later in a pass see the new values), then remaps each texel.
void buildTexture(std::uint8_t* texels, Random& random)
{
    for (int i = 0; i < TEXTURE_SIZE * TEXTURE_SIZE; ++i)
        texels[i] = static_cast<std::uint8_t>(random.rand() & 127);

    constexpr int mask = TEXTURE_SIZE - 1;
    for (int pass = 0; pass < SMOOTHING_PASSES; ++pass)
        for (int row = 0; row < TEXTURE_SIZE; ++row) {
            const std::uint8_t* above = texels + ((row - 1) & mask) * TEXTURE_SIZE;
            const std::uint8_t* below = texels + ((row + 1) & mask) * TEXTURE_SIZE;
            std::uint8_t* line = texels + row * TEXTURE_SIZE;
            for (int column = 0; column < TEXTURE_SIZE; ++column) {
                const int sum = line[(column - 1) & mask] + line[(column + 1) & mask] + above[column] + below[column];
                line[column] = static_cast<std::uint8_t>(sum / 4);
            }
        }

    for (int i = 0; i < TEXTURE_SIZE * TEXTURE_SIZE; ++i)
        texels[i] = plasmaRemap(texels[i]);
}

#ifdef __wasm_simd128__
// out[0..3] = the colours of angles First..First + 3 of the sixteen in rays.
template <int First>
inline void fourColours(const Pixel* colours, v128_t rays, Pixel* out)
{
    wasm_v128_store(out, gatherFourPixels(colours, wasm_u8x16_extract_lane(rays, First),
                                          wasm_u8x16_extract_lane(rays, First + 1),
                                          wasm_u8x16_extract_lane(rays, First + 2),
                                          wasm_u8x16_extract_lane(rays, First + 3)));
}
#endif

} // namespace

std::uint8_t plasmaAngleByte(int column, int row)
{
    constexpr double raysPerRadian = 40.74366543152521; // 128 / pi
    float x = static_cast<float>(column - CANVAS_WIDTH / 2);
    float y = static_cast<float>(row - CANVAS_HEIGHT / 2) * 1.2f;
    // A tiny positive x avoids dividing by zero and sends the centre column through the right-hand
    // branch: straight down becomes ray 63, straight up -64, stored as 192.
    if (x == 0.0f)
        x = 0.000001f;
    if (y == 0.0f)
        y = 0.000001f;
    const double q = std::atan(static_cast<double>(y) / static_cast<double>(x));
    // Left of the centre the ray count runs back from 127, which puts the exact left
    // diagonals one ray lower than the plain angle.
    const double b = x > 0.0f ? std::floor(q * raysPerRadian) : 127.0 - std::floor(q * -raysPerRadian);
    return static_cast<std::uint8_t>(static_cast<int>(b) & 255);
}

std::uint8_t plasmaRemap(int smoothed)
{
    // Multiplying first keeps the thirds: 64 gives 160 / 3 = 53. Values below 32 turn negative and
    // wrap, so 20 gives -20, stored as 236.
    return static_cast<std::uint8_t>((5 * (smoothed - 32) / 3) & 255);
}

std::int32_t plasmaOffset(float t)
{
    return truncToInt(50.0 * static_cast<double>(t));
}

PlasmaEffect::PlasmaEffect(Random& random)
{
    texels.reset(new (std::nothrow) std::uint8_t[TEXTURE_SIZE * TEXTURE_SIZE]);
    table.reset(new (std::nothrow) std::uint8_t[CANVAS_WIDTH * CANVAS_HEIGHT]);
    if (texels == nullptr || table == nullptr) {
        showMessage("Error", "Not enough memory for the plasma's texture and table; the plasma stays dark.");
        texels.reset();
        table.reset();
        return;
    }
    buildTexture(texels.get(), random);
    for (int row = 0; row < CANVAS_HEIGHT; ++row)
        for (int column = 0; column < CANVAS_WIDTH; ++column)
            table[row * CANVAS_WIDTH + column] = plasmaAngleByte(column, row);
}

PlasmaEffect::~PlasmaEffect() = default;

void PlasmaEffect::render(Bitmap& target, float t)
{
    if (table == nullptr || target.pixels == nullptr)
        return;
    const int rows = std::min(target.height, CANVAS_HEIGHT);
    const int columns = std::min(target.width, CANVAS_WIDTH);
    // Every pixel of a ray reads the same texel, 256 * angle + offset (unsigned, so the sum wraps
    // modulo 2^32 and hence modulo 65,536): the frame's 256 colours first, then one lookup a pixel.
    const std::uint32_t offset = static_cast<std::uint32_t>(plasmaOffset(t));
    Pixel colours[256];
    for (std::uint32_t angle = 0; angle < 256; ++angle) {
        const std::uint32_t v = texels[(256 * angle + offset) & 0xFFFFu];
        colours[angle] = v * 0x020204u | 0xFF000000u;
    }
    for (int row = 0; row < rows; ++row) {
        const std::uint8_t* angles = table.get() + row * CANVAS_WIDTH;
        Pixel* out = target.pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(target.width);
        int column = 0;
#ifdef __wasm_simd128__
        // Sixteen angles at a time.
        for (; column + 16 <= columns; column += 16) {
            const v128_t rays = wasm_v128_load(angles + column);
            fourColours<0>(colours, rays, out + column);
            fourColours<4>(colours, rays, out + column + 4);
            fourColours<8>(colours, rays, out + column + 8);
            fourColours<12>(colours, rays, out + column + 12);
        }
#endif
        for (; column < columns; ++column)
            out[column] = colours[angles[column]];
    }
}
