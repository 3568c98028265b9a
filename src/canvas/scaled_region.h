#pragma once
// A rectangle of a larger picture drawn many times at one size, straight from the picture: a
// sprite strip's frame, say. Draws exactly what blitScaled draws from a copy of the rectangle,
// without making the copy. Preparing works out which column and row of the rectangle each
// drawn column and row reads (a walk as long as the drawn size); a draw then touches only the
// pixels visible on the target, so a sprite larger than the screen costs what the screen shows.

#include "canvas/bitmap.h"

#include <cstdint>
#include <vector>

class ScaledRegion {
public:
    // The rectangle (left, top, width, height) of picture, which it must lie inside, to be drawn
    // drawWidth x drawHeight pixels. Keeps a view of the picture's pixels, not a copy.
    void prepare(const PixelView& picture, std::int32_t left, std::int32_t top, std::int32_t width,
                 std::int32_t height, std::int32_t drawWidth, std::int32_t drawHeight);

    // Changes exactly the pixels blitScaled(rectangle, target, x, y, drawWidth, drawHeight, add,
    // alpha) changes, the same way, for any position and weights.
    void draw(const PixelView& target, std::int32_t x, std::int32_t y, std::int32_t add, std::int32_t alpha) const;

    // For many additive draws with the amount add (1..255) whose visible parts all lie in the
    // window [left, right) x [top, bottom) of the drawn rectangle: works out once what each
    // drawn pixel there adds (blendAdd(d, s, add) adds additiveIncrement(s, add)), so that
    // drawAdditive only adds rows of them. Holds (right - left) x (bottom - top) Pixels. False,
    // with no window, for an amount outside 1..255 or a window outside the drawn rectangle.
    bool prepareWindow(std::int32_t add, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

    // After prepareWindow: draw(target, x, y, add, 0) with the window's amount, from the window
    // when the visible part lies inside it.
    void drawAdditive(const PixelView& target, std::int32_t x, std::int32_t y) const;

private:
    PixelView rectangle;           // the picture's rectangle; empty: nothing to draw
    std::int32_t drawWidth = 0;
    std::int32_t drawHeight = 0;
    std::vector<std::int32_t> columns; // per drawn column, the rectangle's column; -1 past its end
    std::vector<std::int32_t> rows;    // per drawn row, likewise
    std::int32_t windowAdd = 0;        // 0: no window prepared
    std::int32_t windowLeft = 0, windowTop = 0, windowRight = 0, windowBottom = 0;
    std::vector<Pixel> increments;     // the window's, row by row
};
