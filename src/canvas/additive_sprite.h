#pragma once
// A picture prepared for many additive blits at one size, as the sprite particles draw it.
// What blendAdd would add is worked out once per pixel, stretched to the drawn width, and
// each row is trimmed to the part that adds anything; a draw then only adds those parts.

#include "canvas/bitmap.h"

#include <cstdint>
#include <vector>

class AdditiveSprite {
public:
    // Prepares source to be drawn width x height pixels with the additive amount add (not 0).
    // Preparing the same pixels, size and amount again costs a comparison.
    void prepare(const PixelView& source, std::int32_t width, std::int32_t height, std::int32_t add);

    // Changes exactly the pixels blitScaled(source, target, x, y, width, height, add, alpha)
    // changes, the same way, for any position.
    void draw(const PixelView& target, std::int32_t x, std::int32_t y) const;

private:
    // The part of a destination row that adds anything: columns [first, end), and where its
    // increments start (at column 0 of the row) in `increments`.
    struct Span {
        std::int32_t first, end;
        std::size_t offset;
    };
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t firstRow = 0;        // the destination rows [firstRow, endRow) hold every
    std::int32_t endRow = 0;          // non-empty span
    std::vector<Pixel> increments;    // per source row, width pixels: additiveIncrement, stretched
    std::vector<Span> rows;           // per destination row
    std::int32_t preparedWidth = 0;   // the size of the source last prepared
    std::int32_t preparedHeight = 0;
    std::vector<Pixel> preparedPixels; // a copy of its pixels, row by row without gaps
    std::int32_t preparedAdd = 0;
};
