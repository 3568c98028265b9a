#pragma once
// Table lookups of whole pixels in WebAssembly SIMD: four pixels at four indices, each read
// straight into its lane of one register (a lane load is one instruction for the engines,
// where building the register from four scalars takes several).

#ifdef __wasm_simd128__
#include "canvas/pixel.h"

#include <cstdint>
#include <wasm_simd128.h>

inline v128_t gatherFourPixels(const Pixel* table, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    v128_t four = wasm_v128_load32_zero(table + a);
    four = wasm_v128_load32_lane(table + b, four, 1);
    four = wasm_v128_load32_lane(table + c, four, 2);
    return wasm_v128_load32_lane(table + d, four, 3);
}
#endif
