#pragma once
// A PNG file that is small on disk and large in memory: width x height pixels of palette
// colour 0, one bit a pixel, all zero, one opaque colour. 8192x8192 takes 8,261 bytes and
// decodes to 256 MB of Pixels. For the tests of the picture budget.

#include <cstdint>
#include <vector>

std::vector<std::uint8_t> pngBomb(std::uint32_t width, std::uint32_t height);
