#pragma once
// Helpers shared by the effect tests: frame hashes for checksum tests, a 256x256 test texture
// with alpha for the tunnel, and PNG dumps of canvases for looking at the pictures.

#include "canvas/bitmap.h"

#include <cstdint>
#include <string>

namespace effect_test {

// FNV-1a (64-bit) over the pixel bytes of bitmap, row by row.
std::uint64_t hashPixels(const Bitmap& bitmap);

// A new[]-allocated 256x256 texture: a grid of 32-texel cells with R = u, G = v, bright blue
// lines, alternating alpha 255 and 128, and a fully transparent band in rows 240..255.
Pixel* newGridTexture();

// When DEMO_EFFECT_PNG_DIR is set, writes bitmap there as <name>.png the way the screen shows
// it (colour times alpha / 255 over black), magnified by scale; otherwise does nothing.
void dumpPng(const Bitmap& bitmap, const std::string& name, int scale = 2);

// True when DEMO_EFFECT_PNG_DIR is set.
bool dumpingPictures();

} // namespace effect_test
