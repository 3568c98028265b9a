#pragma once
// The 32-bit pixel and the per-pixel operations every layer is made of: the two blends, the
// saturating add and their parts.

#include <cstdint>

// One pixel: bytes R, G, B, A in memory order, so as a little-endian 32-bit word
// R is bits 0-7, G 8-15, B 16-23 and A 24-31. This is also what OpenGL reads as
// GL_RGBA / GL_UNSIGNED_BYTE, so a canvas uploads byte for byte. On screen a pixel
// shows as its colour times A / 255 over black: alpha decides brightness.
using Pixel = std::uint32_t;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "Pixel byte order assumes a little-endian CPU");

constexpr Pixel makePixel(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}
constexpr std::uint32_t pixelR(Pixel p) { return p & 0xFF; }
constexpr std::uint32_t pixelG(Pixel p) { return (p >> 8) & 0xFF; }
constexpr std::uint32_t pixelB(Pixel p) { return (p >> 16) & 0xFF; }
constexpr std::uint32_t pixelA(Pixel p) { return p >> 24; }

// Returns 0 for v < 0, 255 for v > 255, else v.
constexpr std::uint8_t clampByte(std::int32_t v)
{
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// a = ((src.A * alpha) >> 8) & 255. a = 0: dst. a = 255: src.
// Else A = clampByte(dst.A + a), C = clampByte((dst.C * (255 - a)) >> 8 + (src.C * a) >> 8).
// The colour sum never exceeds 254, so only alpha can saturate. R and B are computed together
// in one word (each product fits 16 bits), G on its own.
inline Pixel blendAlpha(Pixel dst, Pixel src, std::int32_t alpha)
{
    const std::uint32_t a = static_cast<std::uint32_t>(static_cast<std::int32_t>(pixelA(src)) * alpha >> 8) & 0xFF;
    if (a == 0)
        return dst;
    const std::uint32_t inv = 255 - a;
    if (inv == 0)
        return src;
    const std::uint32_t rb = (((dst & 0x00FF00FFu) * inv >> 8) & 0x00FF00FFu) + (((src & 0x00FF00FFu) * a >> 8) & 0x00FF00FFu);
    const std::uint32_t g = (((dst & 0x0000FF00u) * inv >> 8) & 0x0000FF00u) + (((src & 0x0000FF00u) * a >> 8) & 0x0000FF00u);
    const std::uint32_t alphaSum = pixelA(dst) + a;
    return rb | g | ((alphaSum > 255 ? 255 : alphaSum) << 24);
}

// a = ((src.A * amount) >> 8) & 255. a = 0: dst.
// Else A = clampByte(dst.A + a), C = clampByte(dst.C + (src.C * a) >> 8).
// R and B are summed together in 9-bit lanes; a lane that carries into its ninth bit saturates.
inline Pixel blendAdd(Pixel dst, Pixel src, std::int32_t amount)
{
    const std::uint32_t a = static_cast<std::uint32_t>(static_cast<std::int32_t>(pixelA(src)) * amount >> 8) & 0xFF;
    if (a == 0)
        return dst;
    std::uint32_t rb = (dst & 0x00FF00FFu) + (((src & 0x00FF00FFu) * a >> 8) & 0x00FF00FFu);
    const std::uint32_t rbCarry = rb & 0x01000100u;
    rb = (rb | (rbCarry - (rbCarry >> 8))) & 0x00FF00FFu;
    std::uint32_t g = (dst & 0x0000FF00u) + (((src & 0x0000FF00u) * a >> 8) & 0x0000FF00u);
    g = (g & 0x00010000u) != 0 ? 0x0000FF00u : g;
    const std::uint32_t alphaSum = pixelA(dst) + a;
    return rb | g | ((alphaSum > 255 ? 255 : alphaSum) << 24);
}

// The bytes blendAdd(dst, src, amount) adds to dst, as a pixel: R, G, B = (src.C * a) >> 8 and
// A = a, where a = ((src.A * amount) >> 8) & 255. They depend on the source alone, so
// blendAdd(dst, src, amount) == addSaturated(dst, additiveIncrement(src, amount)).
inline Pixel additiveIncrement(Pixel src, std::int32_t amount)
{
    const std::uint32_t a = static_cast<std::uint32_t>(static_cast<std::int32_t>(pixelA(src)) * amount >> 8) & 0xFF;
    return (((src & 0x00FF00FFu) * a >> 8) & 0x00FF00FFu) | (((src & 0x0000FF00u) * a >> 8) & 0x0000FF00u) | a << 24;
}

// Per byte (all four channels) min(255, dst + add); addSaturatedRow (pixel_rows.h) adds whole
// rows. The low seven bits of each byte are summed without crossing into the next byte; the
// carry out of bit 7 is the majority of the two top bits and the carry into bit 7, and a byte
// that carries out becomes 255.
inline Pixel addSaturated(Pixel dst, Pixel add)
{
    const std::uint32_t low = (dst & 0x7F7F7F7Fu) + (add & 0x7F7F7F7Fu);
    const std::uint32_t carry = ((dst & add) | ((dst | add) & low)) & 0x80808080u;
    return (low ^ ((dst ^ add) & 0x80808080u)) | ((carry >> 7) * 0xFFu);
}
