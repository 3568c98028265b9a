#pragma once
// Bitmaps of 32-bit pixels (canvas/pixel.h) and the scaled blit every layer goes through.
// Canvases, loaded images, glyphs and sprite cells are all Bitmaps; blitScaled layers
// one onto another with nearest-neighbour scaling, clipped to the target.

#include "canvas/pixel.h"

#include <cstdint>
#include <vector>

// A view of width x height pixels, row by row, top row first, no gaps; pixel (x, y) is
// pixels[y * width + x]. It does not own its buffer. Null pixels means empty.
struct Bitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    Pixel* pixels = nullptr;
};

// A Bitmap together with its own zero-filled buffer (canvases, scratch cells, tests).
class OwnedBitmap {
public:
    OwnedBitmap(std::int32_t width, std::int32_t height);
    OwnedBitmap(const OwnedBitmap&) = delete;
    OwnedBitmap& operator=(const OwnedBitmap&) = delete;
    OwnedBitmap(OwnedBitmap&& other) noexcept;
    OwnedBitmap& operator=(OwnedBitmap&&) = delete;

    Bitmap& bitmap() { return view; }
    const Bitmap& bitmap() const { return view; }
    Pixel& at(std::int32_t x, std::int32_t y) { return storage[static_cast<std::size_t>(y) * view.width + x]; }
    Pixel at(std::int32_t x, std::int32_t y) const { return storage[static_cast<std::size_t>(y) * view.width + x]; }
    void clear();

private:
    std::vector<Pixel> storage;
    Bitmap view;
};

// Maps the whole source onto the rectangle (x, y, width, height) of the target with
// nearest-neighbour sampling: destination column j reads source column trunc(fx_j), where
// fx_j is the float sum of j copies of the float step source.width / width, rounded after
// every addition (rows likewise). add != 0 blends with blendAdd(add), else blendAlpha(alpha).
// Pixels outside the source or the target are skipped; the work is proportional to the
// visible part of the rectangle, and any position, however far off, is safe.
void blitScaled(const Bitmap& source, Bitmap& target, std::int32_t x, std::int32_t y,
                std::int32_t width, std::int32_t height, std::int32_t add, std::int32_t alpha);

// The part of source that blitScaled(source, target, x, y, width, height, ...) reads: columns
// [left, right) and rows [top, bottom) hold every source pixel it samples; empty (right <= left
// or bottom <= top) when it draws nothing. Lets a picture drawn only to be blitted be drawn only
// where it will be seen.
struct SourceArea {
    std::int32_t left, top, right, bottom;
};
SourceArea blitSourceArea(const Bitmap& source, const Bitmap& target, std::int32_t x, std::int32_t y,
                          std::int32_t width, std::int32_t height);
