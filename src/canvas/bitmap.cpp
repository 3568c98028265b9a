/*
 * Blends a stretched picture onto a clipped target, and tells in advance which source pixels such
 * a blit would sample. Both jobs clip with visibleRect first, then have sourceIndices list a
 * source index for each visible row or column, so the blit and the area query agree on what is
 * sampled. Blending then goes row by row when columns map one to one, or through blendWalk
 * otherwise. The owning bitmap and the window function supply the views these work on.
 */
#include "canvas/bitmap.h"

#include "canvas/blit_walk.h"
#include "canvas/pixel_rows.h"

#include <algorithm>
#include <utility>

OwnedBitmap::OwnedBitmap(std::int32_t width, std::int32_t height)
    : storage(static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)), 0)
{
    view.width = width;
    view.height = height;
    // A side of zero or less leaves the storage empty, and the null pointer makes the view count
    // as empty.
    view.pixels = storage.empty() ? nullptr : storage.data();
}

// Moving a vector hands over its buffer at the same address, so the copied view still points at
// the pixels now owned here.
OwnedBitmap::OwnedBitmap(OwnedBitmap&& other) noexcept : storage(std::move(other.storage)), view(other.view)
{
    other.view = Bitmap{};
}

void OwnedBitmap::clear()
{
    std::fill(storage.begin(), storage.end(), 0);
}

PixelView PixelView::window(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) const
{
    // The sums are taken in 64 bits, so left + width cannot overflow. With left -5 and width 20 on
    // a view 100 wide, columns 0 to 15 remain.
    const std::int64_t firstColumn = std::max<std::int64_t>(0, left);
    const std::int64_t endColumn = std::min<std::int64_t>(this->width, std::int64_t{left} + width);
    const std::int64_t firstRow = std::max<std::int64_t>(0, top);
    const std::int64_t endRow = std::min<std::int64_t>(this->height, std::int64_t{top} + height);
    if (empty() || firstColumn >= endColumn || firstRow >= endRow)
        return PixelView{};
    // Within the view, so every bound fits its int32 sides.
    return PixelView(static_cast<std::int32_t>(endColumn - firstColumn), static_cast<std::int32_t>(endRow - firstRow),
                     stride, row(firstRow) + firstColumn);
}

VisibleRect visibleRect(const PixelView& target, std::int64_t x, std::int64_t y, std::int64_t width,
                        std::int64_t height)
{
    if (target.empty())
        return VisibleRect{0, 0, 0, 0};
    // A rectangle 50 wide at x = 80 on a target 100 wide keeps columns [0, 20); at x = -10 it
    // keeps [10, 50). Wholly outside, the end falls at or before the start, which empty() reports.
    return VisibleRect{std::max<std::int64_t>(0, -x), std::min<std::int64_t>(width, target.width - x),
                       std::max<std::int64_t>(0, -y), std::min<std::int64_t>(height, target.height - y)};
}

void blitScaled(const PixelView& source, const PixelView& target, std::int32_t x, std::int32_t y, std::int32_t width,
                std::int32_t height, std::int32_t add, std::int32_t alpha)
{
    if (width <= 0 || height <= 0 || source.empty())
        return;
    const VisibleRect visible = visibleRect(target, x, y, width, height);
    if (visible.empty())
        return;
    // A non-zero add takes precedence, and alpha is then ignored.
    const std::int32_t weight = add != 0 ? add : alpha;
    if (weight == 0)
        return; // an effective opacity of 0 everywhere: nothing changes
    thread_local std::vector<std::int32_t> columns;
    thread_local std::vector<std::int32_t> rows;
    sourceIndices(blitStep(source.height, height), source.height, visible.firstRow, visible.endRow, rows);

    // A source as wide as the rectangle, blended by rows, is read column for column (the float
    // step is exactly 1, and its sums stay exact up to 2^24).
    if (source.width == width && width <= (1 << 24) && weight > 0 && weight <= 255) {
        const PixelRowOps& ops = pixelRows();
        const auto blendRow = add != 0 ? ops.blendAdd : ops.blendAlpha;
        const auto count = static_cast<std::size_t>(visible.endColumn - visible.firstColumn);
        for (std::int64_t i = visible.firstRow; i < visible.endRow; ++i) {
            const std::int32_t sy = rows[static_cast<std::size_t>(i - visible.firstRow)];
            // Entry 0 belongs to the first visible row, hence the subtraction above. A negative
            // index marks a row outside the source, which is skipped.
            if (sy >= 0)
                blendRow(target.row(y + i) + (x + visible.firstColumn), source.row(sy) + visible.firstColumn, count,
                         weight);
        }
        return;
    }
    sourceIndices(blitStep(source.width, width), source.width, visible.firstColumn, visible.endColumn, columns);
    blendWalk(source, target, x, y, visible, columns.data(), columns.size(), rows.data(), add, alpha);
}

SourceArea blitSourceArea(const PixelView& source, const PixelView& target, std::int32_t x, std::int32_t y,
                          std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0 || source.empty())
        return SourceArea{0, 0, 0, 0};
    const VisibleRect visible = visibleRect(target, x, y, width, height);
    if (visible.empty())
        return SourceArea{0, 0, 0, 0};
    // The walks never decrease, so the first and the last index read bound the rest.
    const auto span = [](const std::vector<std::int32_t>& indices, std::int32_t& from, std::int32_t& to) {
        // Indices 0, 0, 1, 1, 2, -1 give the range [0, 3); a list that is empty or starts with -1
        // gives [0, 0).
        const auto end = std::find(indices.begin(), indices.end(), -1);
        from = end == indices.begin() ? 0 : indices.front();
        to = end == indices.begin() ? 0 : *(end - 1) + 1;
    };
    thread_local std::vector<std::int32_t> indices;
    SourceArea area{};
    sourceIndices(blitStep(source.width, width), source.width, visible.firstColumn, visible.endColumn, indices);
    span(indices, area.left, area.right);
    // This refills the list the columns used, so their span must be taken before it.
    sourceIndices(blitStep(source.height, height), source.height, visible.firstRow, visible.endRow, indices);
    span(indices, area.top, area.bottom);
    if (area.right <= area.left || area.bottom <= area.top)
        return SourceArea{0, 0, 0, 0};
    return area;
}
