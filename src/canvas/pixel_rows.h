#pragma once
// Rows of pixels blended in one call: the inner loops of blitScaled, the additive sprites, the
// glyphs and the glow. Every operation has a portable form made of the one-pixel functions of
// pixel.h, an SSE2 form (x86, and WebAssembly SIMD in the web build) and on x86 an AVX2 form;
// the best one the processor runs is chosen once (canvas/simd.h). All forms give the same
// pixels (the unit tests compare them over every channel input).

#include "canvas/pixel.h"

#include <cstddef>
#include <cstdint>

// One channel of a tinted source over the destination with weight a out of 256, in unsigned
// 32-bit arithmetic: ((((s * tint) >> 8) * a) + d * (255 - a)) >> 8.
constexpr std::uint32_t tintedChannel(std::uint32_t s, std::uint32_t tint, std::uint32_t d, std::uint32_t a)
{
    return (((s * tint) >> 8) * a + d * (255 - a)) >> 8;
}

// A tinted source over the destination, as glyphs are drawn: with a = (src.A * opacity) >> 8,
// C = ((((src.C * tint.C) >> 8) * a) + dst.C * (255 - a)) >> 8 for R, G, B, and A = 255.
// For tint channels and opacity in 0..255; every operand is non-negative.
inline Pixel blendTinted(Pixel dst, Pixel src, Pixel tint, std::int32_t opacity)
{
    const std::uint32_t a = (pixelA(src) * static_cast<std::uint32_t>(opacity)) >> 8;
    return makePixel(tintedChannel(pixelR(src), pixelR(tint), pixelR(dst), a),
                     tintedChannel(pixelG(src), pixelG(tint), pixelG(dst), a),
                     tintedChannel(pixelB(src), pixelB(tint), pixelB(dst), a), 255);
}

enum class PixelRowLevel { Portable, Sse2, Avx2 };

// One set of row operations; dst and src rows of count pixels must not overlap.
struct PixelRowOps {
    PixelRowLevel level;
    // dst[j] = blendAlpha(dst[j], src[j], alpha), alpha 0..255.
    void (*blendAlpha)(Pixel* dst, const Pixel* src, std::size_t count, std::int32_t alpha);
    // dst[j] = blendAdd(dst[j], src[j], amount), amount 0..255.
    void (*blendAdd)(Pixel* dst, const Pixel* src, std::size_t count, std::int32_t amount);
    // dst[j] = addSaturated(dst[j], add[j]).
    void (*addSaturated)(Pixel* dst, const Pixel* add, std::size_t count);
    // dst[j] = blendTinted(dst[j], src[j], tint, opacity), tint channels and opacity 0..255.
    void (*blendTinted)(Pixel* dst, const Pixel* src, std::size_t count, Pixel tint, std::int32_t opacity);
};

// Whether this processor runs AVX2 (false without the AVX2 forms); asked once.
bool simdHasAvx2();

// The best operations this processor runs (AVX2, else SSE2, else portable).
const PixelRowOps& pixelRows();

// The operations of one level; null when this build or processor does not have it.
const PixelRowOps* pixelRowsAt(PixelRowLevel level);

// dst[j] = addSaturated(dst[j], add[j]) for j < count: the saturating byte add of whole rows.
inline void addSaturatedRow(Pixel* dst, const Pixel* add, std::size_t count)
{
    pixelRows().addSaturated(dst, add, count);
}
