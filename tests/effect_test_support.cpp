/*
 * Gives the effect tests a number that stands for a whole frame and a texture whose texels reveal
 * their own position.
 */
#include "effect_test_support.h"

namespace effect_test {

std::uint64_t hashPixels(const Bitmap& bitmap)
{
    std::uint64_t hash = 1469598103934665603ull;
    const std::size_t count = static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height);
    for (std::size_t i = 0; i < count; ++i)
        for (int byte = 0; byte < 4; ++byte) {
            // Shifting takes the low byte first on any host, so recorded checksums do not depend
            // on byte order.
            hash ^= (bitmap.pixels[i] >> (8 * byte)) & 0xFF;
            hash *= 1099511628211ull;
        }
    return hash;
}

OwnedBitmap gridTexture()
{
    OwnedBitmap texture(256, 256);
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; ++u) {
            const bool line = u % 32 == 0 || v % 32 == 0;
            // Texel (40, 0) lies in cell 1 + 0, odd, hence 128.
            const std::uint32_t alpha = v >= 240 ? 0 : ((u / 32 + v / 32) % 2 == 0 ? 255 : 128);
            texture.at(u, v) = makePixel(static_cast<std::uint32_t>(u), static_cast<std::uint32_t>(v),
                                         line ? 255 : 40, alpha);
        }
    return texture;
}

} // namespace effect_test
