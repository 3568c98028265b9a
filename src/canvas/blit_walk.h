#pragma once
// The sampling walk of the scaled drawings (blitScaled, the additive sprites, picture
// regions): which source column (or row) each destination step reads, and the rows that
// blend what the walk reads.

#include "canvas/bitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The float step of a walk mapping sourceSize pixels onto size: float(sourceSize / size).
float blitStep(std::int32_t sourceSize, std::int32_t size);

// out[k - first] = the source index destination step k reads, for k in [first, end): trunc of
// the float sum of k steps, rounded after every addition, or -1 where that sum has reached
// sourceSize. The sum never decreases, so the -1 entries come last.
void sourceIndices(float step, std::int32_t sourceSize, std::int64_t first, std::int64_t end,
                   std::vector<std::int32_t>& out);

// Blends the visible part of a scaled drawing of source with its top-left corner at (x, y):
// visible rectangle row i (visible.firstRow <= i < visible.endRow) reads source row
// rows[i - visible.firstRow] (none when -1), and its columns from visible.firstColumn read the
// source columns columns[0 .. columnCount), up to the first -1. add != 0 blends with
// blendAdd(add), else blendAlpha(alpha); weights outside 0..255 go pixel by pixel, and a
// weight of 0 changes nothing.
void blendWalk(const PixelView& source, const PixelView& target, std::int64_t x, std::int64_t y,
               const VisibleRect& visible, const std::int32_t* columns, std::size_t columnCount,
               const std::int32_t* rows, std::int32_t add, std::int32_t alpha);
