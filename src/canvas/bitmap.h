#pragma once
// Bitmaps of 32-bit pixels (canvas/pixel.h), windows into them, and the scaled blit every
// layer goes through. Canvases, loaded images, glyphs and sprite cells are all Bitmaps;
// blitScaled layers one onto another with nearest-neighbour scaling, clipped to the target.
// Every drawing that places a rectangle on a target (blitScaled, the sprites, the glyphs)
// clips it with visibleRect and draws through PixelViews.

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

// A window of width x height pixels inside a picture whose rows lie stride pixels apart: pixel
// (x, y) is pixels[y * stride + x]. Every Bitmap is one (stride = width); a window of a view
// reads and draws only inside its own rectangle. It does not own its buffer; the pixels are
// writable through any copy of the view.
struct PixelView {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;
    Pixel* pixels = nullptr;

    PixelView() = default;
    PixelView(const Bitmap& bitmap) // implicit: every Bitmap is a view
        : width(bitmap.width), height(bitmap.height), stride(bitmap.width), pixels(bitmap.pixels)
    {
    }
    PixelView(std::int32_t width, std::int32_t height, std::int32_t stride, Pixel* pixels)
        : width(width), height(height), stride(stride), pixels(pixels)
    {
    }

    // The first pixel of row y.
    Pixel* row(std::int64_t y) const { return pixels + y * stride; }
    // No pixels to read or draw.
    bool empty() const { return pixels == nullptr || width <= 0 || height <= 0; }
    // The part of this view inside the rectangle (left, top, width, height); empty when none.
    PixelView window(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) const;
};

// The part of a width x height rectangle, placed with its top-left corner at (x, y), that falls
// on a target: its columns [firstColumn, endColumn) and rows [firstRow, endRow), counted from
// the rectangle's corner, in 64 bits so that no position can overflow.
struct VisibleRect {
    std::int64_t firstColumn, endColumn;
    std::int64_t firstRow, endRow;
    bool empty() const { return firstColumn >= endColumn || firstRow >= endRow; }
};
// The one clipping rule of every scaled drawing: firstColumn = max(0, -x), endColumn =
// min(width, target.width - x), rows likewise. Empty for an empty target.
VisibleRect visibleRect(const PixelView& target, std::int64_t x, std::int64_t y, std::int64_t width,
                        std::int64_t height);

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
void blitScaled(const PixelView& source, const PixelView& target, std::int32_t x, std::int32_t y,
                std::int32_t width, std::int32_t height, std::int32_t add, std::int32_t alpha);

// The part of source that blitScaled(source, target, x, y, width, height, ...) reads: columns
// [left, right) and rows [top, bottom) hold every source pixel it samples; empty (right <= left
// or bottom <= top) when it draws nothing. Lets a picture drawn only to be blitted be drawn only
// where it will be seen.
struct SourceArea {
    std::int32_t left, top, right, bottom;
};
SourceArea blitSourceArea(const PixelView& source, const PixelView& target, std::int32_t x, std::int32_t y,
                          std::int32_t width, std::int32_t height);
