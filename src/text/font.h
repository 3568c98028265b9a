#pragma once
// The one bitmap font: 95 proportional, anti-aliased glyphs cut from the embedded indexed
// image FontImage (data/font_image.h), trimmed to their inked columns and turned into white
// pixels whose alpha is the ink. Text is measured and drawn into 160x120 canvases; each glyph
// is composited by the font's blend function (blendGlyph unless replaced).

#include "canvas/bitmap.h"
#include "canvas/canvas_size.h"

#include <cstdint>
#include <memory>

// The canvas size every text target has: rows of CANVAS_WIDTH pixels, CANVAS_HEIGHT rows, no gaps.
constexpr std::int32_t TEXT_TARGET_WIDTH = CANVAS_WIDTH;
constexpr std::int32_t TEXT_TARGET_HEIGHT = CANVAS_HEIGHT;

// Alignment flags of drawText; other bits are ignored. With none, (x, y) is the top-left
// corner of the first glyph's box. CENTER_X wins over RIGHT, CENTER_Y over BOTTOM.
constexpr std::int32_t TEXT_CENTER_X = 1; // x is the horizontal centre of the string
constexpr std::int32_t TEXT_RIGHT = 2;    // x is the right end of the string
constexpr std::int32_t TEXT_CENTER_Y = 4; // y is the vertical centre of the line
constexpr std::int32_t TEXT_BOTTOM = 8;   // y is the bottom of the line

// A glyph: width x 32 white pixels, alpha = ink (0..252). The font owns the pixels.
using Glyph = Bitmap;

// Composites one glyph into a 160x120 pixel array with its top-left corner at (x, y), tinted
// (r, g, b) at opacity; all of them 0..255.
using GlyphBlendFn = void (*)(Pixel* pixels, const Glyph& glyph, std::int32_t x, std::int32_t y, std::int32_t r,
                              std::int32_t g, std::int32_t b, std::int32_t opacity);

// The default GlyphBlendFn. Clips the glyph box to 160x120, then for every pixel of the
// clipped box (transparent ones too): a = (s.A * opacity) >> 8, c = (s.C * tint) >> 8,
// C = (c * a + d.C * (255 - a)) >> 8, A = 255.
void blendGlyph(Pixel* pixels, const Glyph& glyph, std::int32_t x, std::int32_t y, std::int32_t r, std::int32_t g,
                std::int32_t b, std::int32_t opacity);

// A new width x height array of white pixels with A = (4 * palette[3 * index + 1]) & 255, where
// index = indices[row * stride + column]; palette is 256 RGB triples. The caller owns it.
std::unique_ptr<Pixel[]> glyphFromIndexed(const std::uint8_t* indices, const std::uint8_t* palette,
                                          std::int32_t width, std::int32_t height, std::int32_t stride);

class BitmapFont {
public:
    // The program's font: fontCharacters over FontImage.
    BitmapFont();
    // The same image with another character string (position = cell). An empty string, or an
    // image without a whole cell, shows "No characters in font" and leaves the font not ready
    // (isReady() false, no glyphs): the program cannot go on and main exits with status 1.
    explicit BitmapFont(const char* characters);
    virtual ~BitmapFont();
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    // Replaces the compositor drawText uses; null keeps the current one.
    void setGlyphBlend(GlyphBlendFn fn);

    // Sum over the bytes of text of glyph width + spacing (the last spacing included); null: 0.
    std::int32_t measureText(const char* text) const;
    // Draws text into a 160x120 pixel array at (x, y) aligned by flags, one blend call per byte,
    // advancing by glyph width + spacing. A null text draws nothing.
    void drawText(Pixel* pixels, std::int32_t x, std::int32_t y, std::int32_t flags, const char* text,
                  std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t opacity) const;

    const Glyph& glyphForChar(unsigned char c) const { return glyphs[charToGlyph[c]]; }
    std::uint8_t glyphIndex(unsigned char c) const { return charToGlyph[c]; }
    const Glyph& glyph(std::uint8_t index) const { return glyphs[index]; }
    std::uint32_t characterCount() const { return charCount; }
    std::int32_t glyphSpacing() const { return spacing; }
    std::int32_t lineHeightPixels() const { return lineHeight; }
    GlyphBlendFn blendFunction() const { return blend; }
    bool isReady() const { return ready != 0; }

private:
    // charCount = strlen(characters); charToGlyph[c] = first position of byte c, else 0.
    void buildCharMap(const char* characters);
    // Cuts min(charCount, cells) glyphs from FontImage, each trimmed to its inked columns
    // (a blank cell gives a blank glyph of side / 3 = 10 columns).
    void buildGlyphs();

    std::int32_t ready = 0;
    std::uint8_t charToGlyph[256] = {};
    Glyph glyphs[256] = {};                     // 0..count-1 built, the rest empty (width 0)
    std::unique_ptr<Pixel[]> glyphPixels[256];  // owns the pixels of the built glyphs
    std::uint32_t charCount = 0;
    std::int32_t spacing = 1;
    std::int32_t lineHeight = 0;
    GlyphBlendFn blend = nullptr;
};
