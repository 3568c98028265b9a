#pragma once
// The one bitmap font: 95 proportional, anti-aliased glyphs cut from the embedded indexed
// image FontImage (data/font_image.h), trimmed to their inked columns and turned into white
// pixels whose alpha is the ink. Text is measured and drawn into any picture; each glyph is
// composited by the font's blend function (blendGlyph unless replaced, text/text_draw.h).

#include "canvas/bitmap.h"
#include "text/text_draw.h"

#include <cstdint>
#include <memory>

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
    // Draws text into target at (x, y) aligned by flags, one blend call per byte, advancing by
    // glyph width + spacing. A null text draws nothing.
    void drawText(const PixelView& target, std::int32_t x, std::int32_t y, std::int32_t flags, const char* text,
                  std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t opacity) const;

    const Glyph& glyphForChar(unsigned char c) const { return glyphs[charToGlyph[c]]; }
    std::uint8_t glyphIndex(unsigned char c) const { return charToGlyph[c]; }
    const Glyph& glyph(std::uint8_t index) const { return glyphs[index]; }
    std::uint32_t characterCount() const { return charCount; }
    std::int32_t glyphSpacing() const { return spacing; }
    std::int32_t widestGlyph() const { return widest; } // 0 without glyphs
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
    std::int32_t widest = 0;
    GlyphBlendFn blend = nullptr;
};
