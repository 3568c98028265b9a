#pragma once
// Helpers shared by the effect tests: frame hashes for checksum tests and a 256x256 test
// texture with alpha for the tunnel.

#include "canvas/bitmap.h"

#include <cstdint>

namespace effect_test {

// FNV-1a (64-bit) over the pixel bytes of bitmap, row by row.
std::uint64_t hashPixels(const Bitmap& bitmap);

// A 256x256 texture: a grid of 32-texel cells with R = u, G = v, bright blue lines,
// alternating alpha 255 and 128, and a fully transparent band in rows 240..255.
OwnedBitmap gridTexture();

} // namespace effect_test
