#include "canvas/pixel_rows.h"

#include "canvas/simd.h"

#include <cstring>
#include <initializer_list>

#ifdef DEMO_SSE2
#include <immintrin.h>
#endif
#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace {

void blendAlphaPortable(Pixel* dst, const Pixel* src, std::size_t count, std::int32_t alpha)
{
    for (std::size_t j = 0; j < count; ++j)
        dst[j] = blendAlpha(dst[j], src[j], alpha);
}

void blendAddPortable(Pixel* dst, const Pixel* src, std::size_t count, std::int32_t amount)
{
    for (std::size_t j = 0; j < count; ++j)
        dst[j] = blendAdd(dst[j], src[j], amount);
}

void addSaturatedPortable(Pixel* dst, const Pixel* add, std::size_t count)
{
    for (std::size_t j = 0; j < count; ++j)
        dst[j] = addSaturated(dst[j], add[j]);
}

void blendTintedPortable(Pixel* dst, const Pixel* src, std::size_t count, Pixel tint, std::int32_t opacity)
{
    for (std::size_t j = 0; j < count; ++j)
        dst[j] = blendTinted(dst[j], src[j], tint, opacity);
}

// The initialisers follow the field order of PixelRowOps. blendAlpha and blendAdd have the same
// signature, so swapping them would still compile and silently exchange the two blends.
constexpr PixelRowOps portableOps = {PixelRowLevel::Portable, blendAlphaPortable, blendAddPortable,
                                     addSaturatedPortable, blendTintedPortable};

#ifdef DEMO_SSE2

// The SIMD forms widen pixels to 16-bit lanes (R, G, B, A per pixel; 0-1 in the low half of a
// 128-bit lane, 2-3 in the high half), where every product of two bytes fits, and pack back
// with unsigned saturation. A byte unpacked above a zero byte is c * 256, so the high half of
// its product with w is (c * w) >> 8: one multiply per rounded-down product. The effective
// opacity a of a pixel is (src.A * weight) >> 8, at most 254 for a weight of 0..255; the alpha
// byte, min(255, dst.A + a), is a saturating byte add of a into the destination's alpha.
constexpr int ALPHA_BYTE = static_cast<int>(0xFF000000u);

#ifndef __wasm_simd128__
// a in both 16-bit halves of each pixel's 32-bit lane, from a per 32-bit lane.
inline __m128i spreadSse2(__m128i a32)
{
    return _mm_or_si128(a32, _mm_slli_epi32(a32, 16));
}

// (src.A * weight) >> 8 per pixel, in 32-bit lanes; weight holds the weight in each 32-bit lane.
inline __m128i opacitySse2(__m128i src, __m128i weight)
{
    return _mm_srli_epi32(_mm_mullo_epi16(_mm_srli_epi32(src, 24), weight), 8);
}
#endif

// The opacity of an opaque source at weight 0..255: (255 * weight) >> 8. The opaque forms
// serve where it is above 0 (a weight of 0 or 1 leaves every pixel as it is).
constexpr std::int32_t opaqueOpacity(std::int32_t weight)
{
    return (255 * weight) >> 8;
}

#ifdef __wasm_simd128__
// WebAssembly SIMD has no 16-bit high multiply (emscripten carries _mm_mulhi_epu16 as two
// widening multiplies and a shuffle), and widening bytes, spreading weights and packing back
// cost the engines several instructions each. Every product here is of two values up to 255,
// so it fits 16 bits, and the pixels stay in place: in each 16-bit lane the even byte (R or B)
// is masked out and multiplied, giving (c * w) >> 8 after a shift, and the odd byte (G or A)
// is shifted down and multiplied, giving (c * w) >> 8 in the high byte, where the mask keeps
// it. Only G of the odd bytes is kept; the alpha byte is made apart. The same pixels as the
// SSE2 forms, in fewer instructions.

// a in both 16-bit halves of each pixel's 32-bit lane, from a per 32-bit lane (up to 255).
inline v128_t spreadWasm(v128_t a32)
{
    return wasm_v128_or(a32, wasm_i32x4_shl(a32, 16));
}

// (src.A * weight) >> 8 per pixel, in 32-bit lanes; the product fits the low 16 bits of each.
inline v128_t opacityWasm(v128_t s, v128_t weight)
{
    return wasm_u32x4_shr(wasm_i16x8_mul(wasm_u32x4_shr(s, 24), weight), 8);
}

// (R * w) >> 8 and (B * w) >> 8 in the low bytes of their 16-bit lanes, the high bytes 0; w
// holds each pixel's weight in both of its 16-bit lanes.
inline v128_t scaledEven(v128_t c, v128_t w)
{
    return wasm_u16x8_shr(wasm_i16x8_mul(wasm_v128_and(c, wasm_i32x4_splat(0x00FF00FF)), w), 8);
}
// (G * w) >> 8 in G's byte, every other byte 0.
inline v128_t scaledG(v128_t c, v128_t w)
{
    return wasm_v128_and(wasm_i16x8_mul(wasm_u16x8_shr(c, 8), w), wasm_i32x4_splat(0x0000FF00));
}

// The colour bytes of d * inverse + s * a, each product rounded down, with alpha byte 0 (the
// sums never exceed 254, so no lane carries).
inline v128_t mixedColours(v128_t d, v128_t inverse, v128_t s, v128_t a)
{
    return wasm_v128_or(wasm_i16x8_add(scaledEven(d, inverse), scaledEven(s, a)),
                        wasm_i16x8_add(scaledG(d, inverse), scaledG(s, a)));
}

inline __m128i blendAlpha4(__m128i dIn, __m128i sIn, __m128i weightIn)
{
    const v128_t d = static_cast<v128_t>(dIn), s = static_cast<v128_t>(sIn);
    const v128_t a32 = opacityWasm(s, static_cast<v128_t>(weightIn));
    const v128_t a = spreadWasm(a32);
    const v128_t colours = mixedColours(d, wasm_i16x8_sub(wasm_i16x8_splat(255), a), s, a);
    const v128_t sum = wasm_u8x16_add_sat(d, wasm_i32x4_shl(a32, 24));
    const v128_t blended = wasm_v128_bitselect(sum, colours, wasm_i32x4_splat(ALPHA_BYTE));
    return static_cast<__m128i>(wasm_v128_bitselect(d, blended, wasm_i32x4_eq(a32, wasm_i32x4_splat(0))));
}

inline __m128i blendAdd4(__m128i dIn, __m128i sIn, __m128i weightIn)
{
    const v128_t d = static_cast<v128_t>(dIn), s = static_cast<v128_t>(sIn);
    const v128_t a32 = opacityWasm(s, static_cast<v128_t>(weightIn));
    const v128_t a = spreadWasm(a32);
    const v128_t increments = wasm_v128_or(wasm_v128_or(scaledEven(s, a), scaledG(s, a)), wasm_i32x4_shl(a32, 24));
    return static_cast<__m128i>(wasm_u8x16_add_sat(d, increments));
}

// blendAlpha4 and blendAdd4 of opaque sources, whose opacity a is one number for the whole
// row: a and 255 - a in every 16-bit lane, and a << 24 in every pixel.
struct OpaqueWeights4 {
    v128_t a, inverse, alphaBits;
};
inline OpaqueWeights4 opaqueWeights4(std::int32_t a)
{
    return {wasm_i16x8_splat(static_cast<std::int16_t>(a)), wasm_i16x8_splat(static_cast<std::int16_t>(255 - a)),
            wasm_i32x4_splat(static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << 24))};
}

// With one weight for every lane, widening to 16-bit lanes and packing back measured faster
// than the masked bytes.
inline v128_t scaled(v128_t c, v128_t w)
{
    return wasm_u16x8_shr(wasm_i16x8_mul(c, w), 8);
}

inline __m128i blendAlphaOpaque4(__m128i dIn, __m128i sIn, const OpaqueWeights4& w)
{
    const v128_t d = static_cast<v128_t>(dIn), s = static_cast<v128_t>(sIn);
    const v128_t lo = wasm_i16x8_add(scaled(wasm_u16x8_extend_low_u8x16(d), w.inverse),
                                     scaled(wasm_u16x8_extend_low_u8x16(s), w.a));
    const v128_t hi = wasm_i16x8_add(scaled(wasm_u16x8_extend_high_u8x16(d), w.inverse),
                                     scaled(wasm_u16x8_extend_high_u8x16(s), w.a));
    const v128_t sum = wasm_u8x16_add_sat(d, w.alphaBits);
    return static_cast<__m128i>(wasm_v128_bitselect(sum, wasm_u8x16_narrow_i16x8(lo, hi), wasm_i32x4_splat(ALPHA_BYTE)));
}

// Opaque sources at weight 255: a = 254 and 255 - a = 1, so each colour is (254 s) >> 8 =
// s - floor((s + 127) / 128) whatever the destination, with bytes alone.
inline __m128i blendAlphaOpaqueFull4(__m128i dIn, __m128i sIn)
{
    const v128_t d = static_cast<v128_t>(dIn), s = static_cast<v128_t>(sIn);
    const v128_t colours = wasm_i8x16_sub(s, wasm_u8x16_shr(wasm_u8x16_avgr(s, wasm_u8x16_splat(126)), 6));
    const v128_t sum = wasm_u8x16_add_sat(d, wasm_i32x4_splat(static_cast<std::int32_t>(254u << 24)));
    return static_cast<__m128i>(wasm_v128_bitselect(sum, colours, wasm_i32x4_splat(ALPHA_BYTE)));
}

inline __m128i blendAddOpaque4(__m128i dIn, __m128i sIn, const OpaqueWeights4& w)
{
    const v128_t d = static_cast<v128_t>(dIn), s = static_cast<v128_t>(sIn);
    const v128_t increments = wasm_v128_or(wasm_v128_or(scaledEven(s, w.a), scaledG(s, w.a)), w.alphaBits);
    return static_cast<__m128i>(wasm_u8x16_add_sat(d, increments));
}

#else

// The colour bytes of `colours` with the alpha byte min(255, d.A + a).
inline __m128i withAlphaSum4(__m128i colours, __m128i d, __m128i a32)
{
    const __m128i alpha = _mm_set1_epi32(ALPHA_BYTE);
    const __m128i sum = _mm_adds_epu8(d, _mm_slli_epi32(a32, 24));
    // andnot inverts its first operand, so the mask comes first: colours keep R, G and B, and the
    // saturated sum supplies the alpha byte alone.
    return _mm_or_si128(_mm_andnot_si128(alpha, colours), _mm_and_si128(alpha, sum));
}

// Works as blendAlpha does, but without its a = 255 shortcut, which a weight of at most 255 cannot
// reach. A weight of 256 could: an opaque source byte s would then come out as (s * 255) >> 8, one
// too low unless it is 0, where blendAlpha returns the source itself.
inline __m128i blendAlpha4(__m128i d, __m128i s, __m128i weight)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i a32 = opacitySse2(s, weight);
    const __m128i a = spreadSse2(a32);
    // Doubling the 32-bit lanes puts a copy of a beside each of the four channels of pixels 0 and
    // 1; aHi does the same for pixels 2 and 3.
    const __m128i aLo = _mm_unpacklo_epi32(a, a);
    const __m128i aHi = _mm_unpackhi_epi32(a, a);
    const __m128i max = _mm_set1_epi16(255);
    // The two products are rounded down separately and then added, as in blendAlpha. With d = 200,
    // s = 100 and a = 127 this gives 100 + 49 = 149. The sum cannot pass 254, so the later pack
    // never saturates a colour.
    const __m128i lo = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, d), _mm_sub_epi16(max, aLo)),
                                     _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, s), aLo));
    const __m128i hi = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpackhi_epi8(zero, d), _mm_sub_epi16(max, aHi)),
                                     _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, s), aHi));
    // Without this mask a fully transparent source would still darken the destination, since (200
    // * 255) >> 8 is 199.
    const __m128i keep = _mm_cmpeq_epi32(a32, zero); // a = 0 leaves the pixel as it is
    const __m128i blended = withAlphaSum4(_mm_packus_epi16(lo, hi), d, a32);
    return _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, blended));
}

inline __m128i blendAdd4(__m128i d, __m128i s, __m128i weight)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i a32 = opacitySse2(s, weight);
    const __m128i a = spreadSse2(a32);
    const __m128i lo = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, s), _mm_unpacklo_epi32(a, a));
    const __m128i hi = _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, s), _mm_unpackhi_epi32(a, a));
    // Builds the same pixel as additiveIncrement: the scaled colours with a in the alpha byte.
    // Where a = 0 it is all zero, so the add leaves the destination as it is and no mask is
    // needed. With s.R = 200 and a = 128 the increment is 100, which takes d.R = 180 to 255 rather
    // than 280.
    const __m128i increments = _mm_or_si128(_mm_andnot_si128(_mm_set1_epi32(ALPHA_BYTE), _mm_packus_epi16(lo, hi)),
                                            _mm_slli_epi32(a32, 24));
    return _mm_adds_epu8(d, increments);
}

// blendAlpha4 and blendAdd4 of opaque sources, whose opacity a is one number for the whole
// row: a and 255 - a in every 16-bit lane, and a << 24 in every pixel.
struct OpaqueWeights4 {
    __m128i a, inverse, alphaBits;
};
inline OpaqueWeights4 opaqueWeights4(std::int32_t a)
{
    return {_mm_set1_epi16(static_cast<short>(a)), _mm_set1_epi16(static_cast<short>(255 - a)),
            _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(a) << 24))};
}

inline __m128i blendAlphaOpaque4(__m128i d, __m128i s, const OpaqueWeights4& w)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, d), w.inverse),
                                     _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, s), w.a));
    const __m128i hi = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpackhi_epi8(zero, d), w.inverse),
                                     _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, s), w.a));
    const __m128i alpha = _mm_set1_epi32(ALPHA_BYTE);
    return _mm_or_si128(_mm_andnot_si128(alpha, _mm_packus_epi16(lo, hi)),
                        _mm_and_si128(alpha, _mm_adds_epu8(d, w.alphaBits)));
}

inline __m128i blendAddOpaque4(__m128i d, __m128i s, const OpaqueWeights4& w)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i colours = _mm_packus_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, s), w.a),
                                             _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, s), w.a));
    return _mm_adds_epu8(d, _mm_or_si128(_mm_andnot_si128(_mm_set1_epi32(ALPHA_BYTE), colours), w.alphaBits));
}

// Opaque sources at weight 255: a = 254 and 255 - a = 1, so each colour is (254 s) >> 8 =
// s - floor((s + 127) / 128) whatever the destination (the average rounds up, and the 16-bit
// shift brings in bits that the mask drops).
inline __m128i blendAlphaOpaqueFull4(__m128i d, __m128i s)
{
    const __m128i steps = _mm_and_si128(_mm_srli_epi16(_mm_avg_epu8(s, _mm_set1_epi8(126)), 6), _mm_set1_epi8(3));
    const __m128i alpha = _mm_set1_epi32(ALPHA_BYTE);
    return _mm_or_si128(_mm_andnot_si128(alpha, _mm_sub_epi8(s, steps)),
                        _mm_and_si128(alpha, _mm_adds_epu8(d, _mm_set1_epi32(static_cast<int>(254u << 24)))));
}


#endif

#ifdef __wasm_simd128__
// tint holds (R, G, B, 0) of the tint in each pixel's 16-bit lanes. The bytes stay in place as
// in the other WebAssembly forms: c = (s.C * tint.C) >> 8 in the low byte of its 16-bit lane
// (R and B masked out, G shifted down; A meets tint 0), then (c * a + d.C * (255 - a)) >> 8,
// the sum below 65,536, for R and B after a shift and for G masked in its high byte. The tint's
// lanes are rearranged once a row (they do not change in the loop).
inline __m128i blendTinted4(__m128i dIn, __m128i sIn, __m128i tintIn, __m128i weightIn)
{
    const v128_t d = static_cast<v128_t>(dIn), s = static_cast<v128_t>(sIn), tint = static_cast<v128_t>(tintIn);
    const v128_t tintRB = wasm_i16x8_shuffle(tint, tint, 0, 2, 4, 6, 0, 2, 4, 6);
    const v128_t tintGA = wasm_i16x8_shuffle(tint, tint, 1, 3, 5, 7, 1, 3, 5, 7);
    const v128_t a = spreadWasm(opacityWasm(s, static_cast<v128_t>(weightIn)));
    const v128_t inverse = wasm_i16x8_sub(wasm_i16x8_splat(255), a);
    const v128_t evenBytes = wasm_i32x4_splat(0x00FF00FF);
    const v128_t cRB = wasm_u16x8_shr(wasm_i16x8_mul(wasm_v128_and(s, evenBytes), tintRB), 8);
    const v128_t cGA = wasm_u16x8_shr(wasm_i16x8_mul(wasm_u16x8_shr(s, 8), tintGA), 8);
    const v128_t rb = wasm_u16x8_shr(
        wasm_i16x8_add(wasm_i16x8_mul(cRB, a), wasm_i16x8_mul(wasm_v128_and(d, evenBytes), inverse)), 8);
    const v128_t g = wasm_v128_and(wasm_i16x8_add(wasm_i16x8_mul(cGA, a), wasm_i16x8_mul(wasm_u16x8_shr(d, 8), inverse)),
                                   wasm_i32x4_splat(0x0000FF00));
    return static_cast<__m128i>(wasm_v128_or(wasm_v128_or(rb, g), wasm_i32x4_splat(ALPHA_BYTE)));
}
#else
// tint holds (R, G, B, 0) of the tint in each pixel's 16-bit lanes.
inline __m128i blendTinted4(__m128i d, __m128i s, __m128i tint, __m128i weight)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = spreadSse2(opacitySse2(s, weight));
    const __m128i aLo = _mm_unpacklo_epi32(a, a);
    const __m128i aHi = _mm_unpackhi_epi32(a, a);
    const __m128i max = _mm_set1_epi16(255);
    const __m128i cLo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), tint), 8);
    const __m128i cHi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), tint), 8);
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(cLo, aLo),
                                                    _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(max, aLo))),
                                      8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(cHi, aHi),
                                                    _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(max, aHi))),
                                      8);
    return _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(ALPHA_BYTE));
}
#endif

__m128i tintLanesSse2(Pixel tint)
{
    // _mm_set_epi16 takes the highest lane first, so the arguments run backwards to leave R in the
    // lowest lane of each pixel.
    return _mm_set_epi16(0, static_cast<short>(pixelB(tint)), static_cast<short>(pixelG(tint)),
                         static_cast<short>(pixelR(tint)), 0, static_cast<short>(pixelB(tint)),
                         static_cast<short>(pixelG(tint)), static_cast<short>(pixelR(tint)));
}

inline __m128i load4(const Pixel* p)
{
    // The unaligned load is needed because a row may start at any pixel, which guarantees 4-byte
    // alignment but not 16.
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void store4(Pixel* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Every pixel of the block has alpha 255.
inline bool allOpaque4(__m128i s)
{
    const __m128i ones = _mm_cmpeq_epi32(s, s);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(s, _mm_srli_epi32(ones, 8)), ones)) == 0xFFFF;
}

#ifdef DEMO_AVX2
// Every source pixel of the row has alpha 255: the AND of them all has. Asked once a row and
// not block by block, where rows that mix opaque and translucent blocks (a tunnel frame with
// sprites added) would make the branch a guess each time.
inline bool rowOpaque(const Pixel* src, std::size_t count)
{
    std::size_t j = 0;
    __m128i all = _mm_set1_epi32(-1);
    if (count >= 4) {
        all = load4(src);
        if (!allOpaque4(all))
            return false; // rows of other pictures mostly fail at once
        j = 4;
    }
    for (; j + 4 <= count; j += 4)
        all = _mm_and_si128(all, load4(src + j));
    Pixel rest = 0xFFFFFFFFu;
    for (; j < count; ++j)
        rest &= src[j];
    return allOpaque4(all) && pixelA(rest) == 255;
}
#endif

// dst[j] = step(dst block, src block) over count pixels, four at a time, and the last few
// one by one with the same operation's one-pixel form.
template <typename Step, typename Single>
inline void forEachBlock4(Pixel* dst, const Pixel* src, std::size_t count, Step step, Single single)
{
    std::size_t j = 0;
    // Written as j + 4 <= count because count - 4 would wrap round for an unsigned count below 4.
    // Ten pixels make blocks at 0 and 4, then pixels 8 and 9 go one by one.
    for (; j + 4 <= count; j += 4)
        store4(dst + j, step(load4(dst + j), load4(src + j)));
    for (; j < count; ++j)
        dst[j] = single(dst[j], src[j]);
}

// The opaque form of a row while its source stays opaque, eight pixels at a time, and from the
// first block of eight that is not, the general form to the row's end; the last few pixels one
// by one with the one-pixel form. On opaque pixels both forms give the same pixels, so where
// the row changes form does not matter; it changes at most once, so the branch is taken the
// same way block after block. The source is read once: a separate test of the whole row
// before blending (as the AVX2 forms do) costs a quarter of the blend on 4-wide registers.
template <typename Opaque, typename General, typename Single>
inline void opaqueThenGeneral4(Pixel* dst, const Pixel* src, std::size_t count, Opaque opaque, General general,
                               Single single)
{
    std::size_t j = 0;
    for (; j + 8 <= count; j += 8) {
        const __m128i s0 = load4(src + j), s1 = load4(src + j + 4);
        if (!allOpaque4(_mm_and_si128(s0, s1)))
            break;
        store4(dst + j, opaque(load4(dst + j), s0));
        store4(dst + j + 4, opaque(load4(dst + j + 4), s1));
    }
    for (; j + 4 <= count; j += 4)
        store4(dst + j, general(load4(dst + j), load4(src + j)));
    for (; j < count; ++j)
        dst[j] = single(dst[j], src[j]);
}

// Opaque sources (pictures, the plasma) take the opaque forms.
void blendAlphaSse2(Pixel* dst, const Pixel* src, std::size_t count, std::int32_t alpha)
{
    const __m128i weight = _mm_set1_epi32(alpha);
    const auto general = [weight](__m128i d, __m128i s) { return blendAlpha4(d, s, weight); };
    const auto single = [alpha](Pixel d, Pixel s) { return blendAlpha(d, s, alpha); };
    if (opaqueOpacity(alpha) <= 0) {
        forEachBlock4(dst, src, count, general, single);
    } else if (alpha == 255) {
        opaqueThenGeneral4(dst, src, count, [](__m128i d, __m128i s) { return blendAlphaOpaqueFull4(d, s); }, general,
                           single);
    } else {
        const OpaqueWeights4 opaque = opaqueWeights4(opaqueOpacity(alpha));
        opaqueThenGeneral4(dst, src, count, [opaque](__m128i d, __m128i s) { return blendAlphaOpaque4(d, s, opaque); },
                           general, single);
    }
}

// Whether no pixel of the eight has alpha above 0.
inline bool allClear8(const Pixel* src)
{
    const __m128i alpha = _mm_and_si128(_mm_or_si128(load4(src), load4(src + 4)), _mm_set1_epi32(ALPHA_BYTE));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF;
}

// Pictures added over a scene (frames, vignettes) are clear in the middle: a row whose middle
// eight pixels are all clear passes over the blocks of eight that are, which add nothing.
// Other rows (the tunnel's texture is nowhere clear) take no test a block.
void blendAddSse2(Pixel* dst, const Pixel* src, std::size_t count, std::int32_t amount)
{
    const __m128i weight = _mm_set1_epi32(amount);
    const auto general = [weight](__m128i d, __m128i s) { return blendAdd4(d, s, weight); };
    const auto single = [amount](Pixel d, Pixel s) { return blendAdd(d, s, amount); };
    if (count >= 24 && allClear8(src + (count / 2 - 4))) {
        std::size_t j = 0;
        for (; j + 8 <= count; j += 8)
            if (!allClear8(src + j)) {
                store4(dst + j, general(load4(dst + j), load4(src + j)));
                store4(dst + j + 4, general(load4(dst + j + 4), load4(src + j + 4)));
            }
        forEachBlock4(dst + j, src + j, count - j, general, single);
        return;
    }
    const OpaqueWeights4 opaque = opaqueWeights4(opaqueOpacity(amount));
    opaqueThenGeneral4(dst, src, count, [opaque](__m128i d, __m128i s) { return blendAddOpaque4(d, s, opaque); },
                       general, single);
}

// The last one to three pixels in a two-pixel and a one-pixel part of a register, as the
// blocks are added: short rows (small sprites) are mostly such tails.
void addSaturatedSse2(Pixel* dst, const Pixel* add, std::size_t count)
{
    std::size_t j = 0;
    for (; j + 4 <= count; j += 4)
        store4(dst + j, _mm_adds_epu8(load4(dst + j), load4(add + j)));
    if (j + 2 <= count) {
        __m128i* d = reinterpret_cast<__m128i*>(dst + j);
        _mm_storel_epi64(d, _mm_adds_epu8(_mm_loadl_epi64(d), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(add + j))));
        j += 2;
    }
    if (j < count) {
        std::int32_t d = 0, a = 0;
        std::memcpy(&d, dst + j, sizeof d);
        std::memcpy(&a, add + j, sizeof a);
        d = _mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(d), _mm_cvtsi32_si128(a)));
        std::memcpy(dst + j, &d, sizeof d);
    }
}

void blendTintedSse2(Pixel* dst, const Pixel* src, std::size_t count, Pixel tint, std::int32_t opacity)
{
    const __m128i weight = _mm_set1_epi32(opacity);
    const __m128i lanes = tintLanesSse2(tint);
    forEachBlock4(
        dst, src, count, [weight, lanes](__m128i d, __m128i s) { return blendTinted4(d, s, lanes, weight); },
        [tint, opacity](Pixel d, Pixel s) { return blendTinted(d, s, tint, opacity); });
}

constexpr PixelRowOps sse2Ops = {PixelRowLevel::Sse2, blendAlphaSse2, blendAddSse2, addSaturatedSse2, blendTintedSse2};

#endif

#ifdef DEMO_AVX2

// The AVX2 forms: the SSE2 ones on 256-bit registers. Unpacking and packing work within each
// 128-bit half, so pixels 0-3 and 4-7 are two independent copies of the SSE2 layout.
#define AVX2 __attribute__((target("avx2")))

// The target attribute lets these functions use AVX2 in a build whose baseline lacks it, so they
// may run only after simdHasAvx2 has returned true. They also borrow ALPHA_BYTE and tintLanesSse2
// from the SSE2 section, so DEMO_AVX2 requires DEMO_SSE2.
AVX2 inline __m256i spreadAvx2(__m256i a32)
{
    return _mm256_or_si256(a32, _mm256_slli_epi32(a32, 16));
}

AVX2 inline __m256i opacityAvx2(__m256i src, __m256i weight)
{
    return _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_srli_epi32(src, 24), weight), 8);
}

AVX2 inline __m256i withAlphaSum8(__m256i colours, __m256i d, __m256i a32)
{
    const __m256i alpha = _mm256_set1_epi32(ALPHA_BYTE);
    const __m256i sum = _mm256_adds_epu8(d, _mm256_slli_epi32(a32, 24));
    return _mm256_or_si256(_mm256_andnot_si256(alpha, colours), _mm256_and_si256(alpha, sum));
}

AVX2 inline __m256i blendAlpha8(__m256i d, __m256i s, __m256i weight)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i a32 = opacityAvx2(s, weight);
    const __m256i a = spreadAvx2(a32);
    const __m256i aLo = _mm256_unpacklo_epi32(a, a);
    const __m256i aHi = _mm256_unpackhi_epi32(a, a);
    const __m256i max = _mm256_set1_epi16(255);
    // lo covers pixels 0, 1, 4 and 5, and hi covers 2, 3, 6 and 7; packing them within each half
    // restores the order 0 to 7.
    const __m256i lo = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, d), _mm256_sub_epi16(max, aLo)),
                                        _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, s), aLo));
    const __m256i hi = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, d), _mm256_sub_epi16(max, aHi)),
                                        _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, s), aHi));
    const __m256i keep = _mm256_cmpeq_epi32(a32, zero);
    // blendv takes d where the mask byte has its top bit set. The mask is all ones or all zeros
    // across a pixel, so pixels are never mixed.
    return _mm256_blendv_epi8(withAlphaSum8(_mm256_packus_epi16(lo, hi), d, a32), d, keep);
}

AVX2 inline __m256i blendAdd8(__m256i d, __m256i s, __m256i weight)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i a32 = opacityAvx2(s, weight);
    const __m256i a = spreadAvx2(a32);
    const __m256i lo = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, s), _mm256_unpacklo_epi32(a, a));
    const __m256i hi = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, s), _mm256_unpackhi_epi32(a, a));
    const __m256i increments = _mm256_or_si256(
        _mm256_andnot_si256(_mm256_set1_epi32(ALPHA_BYTE), _mm256_packus_epi16(lo, hi)), _mm256_slli_epi32(a32, 24));
    return _mm256_adds_epu8(d, increments);
}

// rowOpaque eight pixels at a time.
AVX2 inline bool rowOpaque8(const Pixel* src, std::size_t count)
{
    const __m256i alpha = _mm256_set1_epi32(ALPHA_BYTE);
    if (count < 8)
        return rowOpaque(src, count);
    __m256i all = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    if (!_mm256_testc_si256(all, alpha))
        return false;
    std::size_t j = 8;
    for (; j + 8 <= count; j += 8)
        all = _mm256_and_si256(all, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + j)));
    return _mm256_testc_si256(all, alpha) && rowOpaque(src + j, count - j);
}

// The opaque forms of blendAlpha8 and blendAdd8 (as OpaqueWeights4).
struct OpaqueWeights8 {
    __m256i a, inverse, alphaBits;
};

AVX2 inline __m256i blendAlphaOpaque8(__m256i d, __m256i s, const OpaqueWeights8& w)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, d), w.inverse),
                                        _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, s), w.a));
    const __m256i hi = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, d), w.inverse),
                                        _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, s), w.a));
    const __m256i alpha = _mm256_set1_epi32(ALPHA_BYTE);
    return _mm256_or_si256(_mm256_andnot_si256(alpha, _mm256_packus_epi16(lo, hi)),
                           _mm256_and_si256(alpha, _mm256_adds_epu8(d, w.alphaBits)));
}

// blendAlphaOpaqueFull4 on eight pixels.
AVX2 inline __m256i blendAlphaOpaqueFull8(__m256i d, __m256i s)
{
    const __m256i steps =
        _mm256_and_si256(_mm256_srli_epi16(_mm256_avg_epu8(s, _mm256_set1_epi8(126)), 6), _mm256_set1_epi8(3));
    const __m256i alpha = _mm256_set1_epi32(ALPHA_BYTE);
    return _mm256_or_si256(_mm256_andnot_si256(alpha, _mm256_sub_epi8(s, steps)),
                           _mm256_and_si256(alpha, _mm256_adds_epu8(d, _mm256_set1_epi32(static_cast<int>(254u << 24)))));
}

AVX2 inline __m256i blendAddOpaque8(__m256i d, __m256i s, const OpaqueWeights8& w)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i colours = _mm256_packus_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, s), w.a),
                                                _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, s), w.a));
    return _mm256_adds_epu8(d, _mm256_or_si256(_mm256_andnot_si256(_mm256_set1_epi32(ALPHA_BYTE), colours), w.alphaBits));
}

AVX2 inline __m256i blendTinted8(__m256i d, __m256i s, __m256i tint, __m256i weight)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i a = spreadAvx2(opacityAvx2(s, weight));
    const __m256i aLo = _mm256_unpacklo_epi32(a, a);
    const __m256i aHi = _mm256_unpackhi_epi32(a, a);
    const __m256i max = _mm256_set1_epi16(255);
    const __m256i cLo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), tint), 8);
    const __m256i cHi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), tint), 8);
    const __m256i lo = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(cLo, aLo), _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(max, aLo))),
        8);
    const __m256i hi = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(cHi, aHi), _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(max, aHi))),
        8);
    return _mm256_or_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(ALPHA_BYTE));
}

AVX2 inline __m256i load8(const Pixel* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

AVX2 inline void store8(Pixel* p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// forEachBlock4 eight at a time; the last few go through masked loads and stores, which touch
// no pixel beyond the rows. The steps are function objects whose call carries the target,
// which a lambda's would not.
template <typename Step>
AVX2 inline void forEachBlock8(Pixel* dst, const Pixel* src, std::size_t count, Step step)
{
    std::size_t j = 0;
    for (; j + 8 <= count; j += 8)
        store8(dst + j, step(load8(dst + j), load8(src + j)));
    if (j == count)
        return;
    // Lane i is switched on when the remaining count exceeds i: with 3 left, lanes 0, 1 and 2.
    // Switched-off lanes load as zero, pass through the step and are not stored.
    const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(count - j)),
                                            _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    int* d = reinterpret_cast<int*>(dst + j);
    const int* s = reinterpret_cast<const int*>(src + j);
    _mm256_maskstore_epi32(d, mask, step(_mm256_maskload_epi32(d, mask), _mm256_maskload_epi32(s, mask)));
}

struct BlendAlphaStep8 {
    __m256i weight;
    AVX2 __m256i operator()(__m256i d, __m256i s) const { return blendAlpha8(d, s, weight); }
};
struct BlendAlphaOpaqueStep8 {
    OpaqueWeights8 opaque;
    AVX2 __m256i operator()(__m256i d, __m256i s) const { return blendAlphaOpaque8(d, s, opaque); }
};
struct BlendAlphaOpaqueFullStep8 {
    AVX2 __m256i operator()(__m256i d, __m256i s) const { return blendAlphaOpaqueFull8(d, s); }
};
struct BlendAddStep8 {
    __m256i weight;
    AVX2 __m256i operator()(__m256i d, __m256i s) const { return blendAdd8(d, s, weight); }
};
struct BlendAddOpaqueStep8 {
    OpaqueWeights8 opaque;
    AVX2 __m256i operator()(__m256i d, __m256i s) const { return blendAddOpaque8(d, s, opaque); }
};
struct AddSaturatedStep8 {
    AVX2 __m256i operator()(__m256i d, __m256i s) const { return _mm256_adds_epu8(d, s); }
};
struct BlendTintedStep8 {
    __m256i tint, weight;
    AVX2 __m256i operator()(__m256i d, __m256i s) const { return blendTinted8(d, s, tint, weight); }
};

AVX2 OpaqueWeights8 opaqueWeights8(std::int32_t a)
{
    return {_mm256_set1_epi16(static_cast<short>(a)), _mm256_set1_epi16(static_cast<short>(255 - a)),
            _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(a) << 24))};
}

AVX2 void blendAlphaAvx2(Pixel* dst, const Pixel* src, std::size_t count, std::int32_t alpha)
{
    if (opaqueOpacity(alpha) <= 0 || !rowOpaque8(src, count))
        forEachBlock8(dst, src, count, BlendAlphaStep8{_mm256_set1_epi32(alpha)});
    else if (alpha == 255)
        forEachBlock8(dst, src, count, BlendAlphaOpaqueFullStep8{});
    else
        forEachBlock8(dst, src, count, BlendAlphaOpaqueStep8{opaqueWeights8(opaqueOpacity(alpha))});
}

AVX2 void blendAddAvx2(Pixel* dst, const Pixel* src, std::size_t count, std::int32_t amount)
{
    if (!rowOpaque8(src, count))
        forEachBlock8(dst, src, count, BlendAddStep8{_mm256_set1_epi32(amount)});
    else
        forEachBlock8(dst, src, count, BlendAddOpaqueStep8{opaqueWeights8(opaqueOpacity(amount))});
}

AVX2 void addSaturatedAvx2(Pixel* dst, const Pixel* add, std::size_t count)
{
    forEachBlock8(dst, add, count, AddSaturatedStep8{});
}

AVX2 void blendTintedAvx2(Pixel* dst, const Pixel* src, std::size_t count, Pixel tint, std::int32_t opacity)
{
    // The tint lanes are copied into both 128-bit halves because unpacking stays within a half,
    // and pixels 4 to 7 need their own R, G, B, 0 pattern.
    forEachBlock8(dst, src, count,
                  BlendTintedStep8{_mm256_broadcastsi128_si256(tintLanesSse2(tint)), _mm256_set1_epi32(opacity)});
}

#undef AVX2

constexpr PixelRowOps avx2Ops = {PixelRowLevel::Avx2, blendAlphaAvx2, blendAddAvx2, addSaturatedAvx2, blendTintedAvx2};

#endif

} // namespace

bool simdHasAvx2()
{
#ifdef DEMO_AVX2
    // The processor is queried on the first call and the answer reused; initialising a local
    // static is thread-safe.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

const PixelRowOps* pixelRowsAt(PixelRowLevel level)
{
    // AVX2 alone is checked at run time; the SSE2 functions carry no target attribute, so a build
    // containing them already assumes that instruction set. Levels left out of the build reach the
    // default case.
    switch (level) {
    case PixelRowLevel::Portable:
        return &portableOps;
#ifdef DEMO_SSE2
    case PixelRowLevel::Sse2:
        return &sse2Ops;
#endif
#ifdef DEMO_AVX2
    case PixelRowLevel::Avx2:
        return simdHasAvx2() ? &avx2Ops : nullptr;
#endif
    default:
        return nullptr;
    }
}

const PixelRowOps& pixelRows()
{
    // The lambda runs once, trying the widest form first. The tables have static storage, so the
    // reference stays valid and callers may keep it.
    static const PixelRowOps& best = *[] {
        for (PixelRowLevel level : {PixelRowLevel::Avx2, PixelRowLevel::Sse2})
            if (const PixelRowOps* ops = pixelRowsAt(level))
                return ops;
        return &portableOps;
    }();
    return best;
}
