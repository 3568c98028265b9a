#pragma once
// Shared by the landscape tests: one effect built from a known generator state, and a
// checksum of pixels.

#include "canvas/random.h"
#include "effects/landscape.h"

#include <cstdint>
#include <vector>

// One instance for all landscape tests, its height field drawn from a fresh generator.
inline LandscapeEffect& sharedLandscape()
{
    static Random random;
    static LandscapeEffect* effect = new LandscapeEffect(random);
    return *effect;
}

// FNV-1a over the pixel words.
inline std::uint64_t pixelChecksum(const Pixel* pixels, std::size_t count)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t k = 0; k < count; ++k) {
        hash ^= pixels[k];
        hash *= 1099511628211ull;
    }
    return hash;
}
