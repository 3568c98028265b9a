/*
 * Draws one rectangle of a picture, scaled to a fixed size, many times over. prepare stores a view
 * of the rectangle and two index tables, one source column per drawn column and one source row per
 * drawn row, and the other methods read these. draw blends the visible part through the tables,
 * while prepareWindow works out additive increments that drawAdditive adds row by row. prepare
 * comes first and drops any earlier window; the picture's pixels must outlive the draws, since
 * only a view is kept.
 */
#include "canvas/scaled_region.h"

#include "canvas/blit_walk.h"
#include "canvas/pixel_rows.h"

#include <algorithm>

void ScaledRegion::prepare(const PixelView& picture, std::int32_t left, std::int32_t top, std::int32_t width,
                           std::int32_t height, std::int32_t drawWidth, std::int32_t drawHeight)
{
    // Cleared before the checks, so a refused call leaves nothing to draw instead of the previous
    // picture. The window goes too, because its increments came from the old tables.
    rectangle = PixelView{};
    windowAdd = 0;
    // The sums are 64-bit so that a large left + width cannot wrap round and pass the test.
    const bool inside = picture.pixels != nullptr && left >= 0 && top >= 0 && width > 0 && height > 0 &&
                        std::int64_t{left} + width <= picture.width && std::int64_t{top} + height <= picture.height;
    if (!inside || drawWidth <= 0 || drawHeight <= 0)
        return;
    rectangle = picture.window(left, top, width, height);
    this->drawWidth = drawWidth;
    this->drawHeight = drawHeight;
    // The walks of blitScaled over the whole rectangle, which it replays for its visible part.
    sourceIndices(blitStep(width, drawWidth), width, 0, drawWidth, columns);
    sourceIndices(blitStep(height, drawHeight), height, 0, drawHeight, rows);
}

// blitScaled's steps, on the prepared walks, for the visible part of the drawn rectangle.
void ScaledRegion::draw(const PixelView& target, std::int32_t x, std::int32_t y, std::int32_t add,
                        std::int32_t alpha) const
{
    if (rectangle.empty())
        return;
    const VisibleRect visible = visibleRect(target, x, y, drawWidth, drawHeight);
    if (visible.empty())
        return;
    // Visible columns and rows count from the drawn rectangle's corner, so they index the tables
    // directly.
    blendWalk(rectangle, target, x, y, visible, columns.data() + visible.firstColumn,
              static_cast<std::size_t>(visible.endColumn - visible.firstColumn), rows.data() + visible.firstRow, add,
              alpha);
}

// A window that sticks out is clipped, not refused: with drawWidth 30, columns -5 to 40 become 0
// to 30. It fails only when nothing is left, and the previous window is gone even then.
bool ScaledRegion::prepareWindow(std::int32_t add, std::int32_t left, std::int32_t top, std::int32_t right,
                                 std::int32_t bottom)
{
    windowAdd = 0;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, drawWidth);
    bottom = std::min(bottom, drawHeight);
    if (rectangle.empty() || add <= 0 || add > 255 || left >= right || top >= bottom)
        return false;
    windowAdd = add;
    windowLeft = left;
    windowTop = top;
    windowRight = right;
    windowBottom = bottom;
    const std::size_t width = static_cast<std::size_t>(right - left);
    // Zero adds nothing, so drawn pixels with no source (index -1), skipped below, leave the
    // target unchanged.
    increments.assign(width * static_cast<std::size_t>(bottom - top), 0);
    Pixel* out = increments.data();
    for (std::int32_t i = top; i < bottom; ++i, out += width) {
        const std::int32_t sy = rows[static_cast<std::size_t>(i)];
        if (sy < 0)
            continue;
        const Pixel* sourceRow = rectangle.row(sy);
        // Enlarging makes neighbouring drawn rows read the same source row, so the finished row
        // above is copied. The i > top test keeps out - width inside the buffer.
        if (i > top && sy == rows[static_cast<std::size_t>(i) - 1]) {
            std::copy(out - width, out, out);
            continue;
        }
        for (std::int32_t j = left; j < right; ++j) {
            const std::int32_t sx = columns[static_cast<std::size_t>(j)];
            if (sx >= 0)
                out[j - left] = additiveIncrement(sourceRow[sx], add);
        }
    }
    return true;
}

void ScaledRegion::drawAdditive(const PixelView& target, std::int32_t x, std::int32_t y) const
{
    if (windowAdd == 0)
        return;
    const VisibleRect visible = visibleRect(target, x, y, drawWidth, drawHeight);
    if (visible.empty())
        return;
    // The increments cover just the window, so a visible part reaching past it on any side is
    // blended from the picture instead, with the same amount.
    if (visible.firstColumn < windowLeft || visible.endColumn > windowRight || visible.firstRow < windowTop ||
        visible.endRow > windowBottom) {
        draw(target, x, y, windowAdd, 0);
        return;
    }
    const auto addRow = pixelRows().addSaturated;
    const std::size_t width = static_cast<std::size_t>(windowRight - windowLeft);
    const std::size_t count = static_cast<std::size_t>(visible.endColumn - visible.firstColumn);
    // Both offsets are relative to the window: with a window 50 wide from column 10 and row 4, row
    // 6 and column 12 start at increment 2 * 50 + 2 = 102.
    for (std::int64_t i = visible.firstRow; i < visible.endRow; ++i)
        addRow(target.row(y + i) + (x + visible.firstColumn),
               increments.data() + static_cast<std::size_t>(i - windowTop) * width +
                   static_cast<std::size_t>(visible.firstColumn - windowLeft),
               count);
}
