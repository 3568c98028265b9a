/*
 * Fills a bitmap with random bytes, advancing the shared generator sixteen times per pixel.
 */
#include "effects/noise.h"

#include <cstddef>
#include <cstdint>

namespace {
constexpr int DRAWS_PER_BYTE = 4;
}

void NoiseEffect::render(Bitmap& target, float)
{
    if (target.pixels == nullptr || target.width <= 0 || target.height <= 0)
        return;
    const std::size_t count = static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height);
    for (std::size_t i = 0; i < count; ++i) {
        Pixel pixel = 0;
        for (int byte = 0; byte < 4; ++byte) {
            int value = 0;
            // The discarded draws still advance the generator, so skipping them would change the
            // values that follow.
            for (int draw = 0; draw < DRAWS_PER_BYTE; ++draw)
                value = random.rand();
            // For byte 1, a value of 0x12 becomes 0x1200.
            pixel |= static_cast<Pixel>(value & 255) << (8 * byte);
        }
        target.pixels[i] = pixel;
    }
}
