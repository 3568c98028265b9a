#include "effects/tunnel.h"

#include "canvas/canvas_size.h"
#include "base/report.h"
#include "canvas/numeric.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int TEXTURE_SIZE = 256;

// Texel of pixel (column, row): the direction from an eye 60 pixels in front of the centre,
// u = trunc(120 j / d + 80), v = trunc(120 i / d + 60) with d = sqrt(i^2 + j^2 + 3600),
// each wrapped to 0..255 (through + 2560 and the low byte).
std::int32_t texelOf(int column, int row)
{
    const int i = row - CANVAS_HEIGHT / 2;
    const int j = column - CANVAS_WIDTH / 2;
    const double d = std::sqrt(static_cast<double>(i * i + j * j + 3600));
    const int u = static_cast<int>(120.0 * j / d + 80.0);
    const int v = static_cast<int>(120.0 * i / d + 60.0);
    return ((u + 2560) & 255) + 256 * ((v + 2560) & 255);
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
    table.reset(new (std::nothrow) std::int32_t[CANVAS_WIDTH * CANVAS_HEIGHT]);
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
    for (int row = 0; row < rows; ++row) {
        const std::int32_t* entries = table.get() + row * CANVAS_WIDTH;
        Pixel* out = target.pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(target.width);
        for (int column = 0; column < columns; ++column)
            out[column] = texture[(static_cast<std::uint32_t>(entries[column]) + offset) & 0xFFFFu];
    }
}
