#pragma once
// How text is laid out and each glyph composited: the alignment flags of BitmapFont::drawText,
// and the glyph compositor, which clips a glyph to any target once and blends its rows.

#include "canvas/bitmap.h"

#include <cstdint>

// Alignment flags of drawText; other bits are ignored. With none, (x, y) is the top-left
// corner of the first glyph's box. CENTER_X wins over RIGHT, CENTER_Y over BOTTOM.
constexpr std::int32_t TEXT_CENTER_X = 1; // x is the horizontal centre of the string
constexpr std::int32_t TEXT_RIGHT = 2;    // x is the right end of the string
constexpr std::int32_t TEXT_CENTER_Y = 4; // y is the vertical centre of the line
constexpr std::int32_t TEXT_BOTTOM = 8;   // y is the bottom of the line

// A glyph: width x 32 white pixels, alpha = ink (0..252). The font owns the pixels.
using Glyph = Bitmap;

// Composites one glyph into target with its top-left corner at (x, y), tinted (r, g, b) at
// opacity; all of them 0..255.
using GlyphBlendFn = void (*)(const PixelView& target, const Glyph& glyph, std::int32_t x, std::int32_t y,
                              std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t opacity);

// The default GlyphBlendFn. Clips the glyph box to the target (visibleRect), then for every
// pixel of the clipped box (transparent ones too): a = (s.A * opacity) >> 8,
// c = (s.C * tint) >> 8, C = (c * a + d.C * (255 - a)) >> 8, A = 255.
void blendGlyph(const PixelView& target, const Glyph& glyph, std::int32_t x, std::int32_t y, std::int32_t r,
                std::int32_t g, std::int32_t b, std::int32_t opacity);
