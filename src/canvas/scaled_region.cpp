#include "canvas/scaled_region.h"

#include "canvas/blit_walk.h"
#include "canvas/pixel_rows.h"

#include <algorithm>

void ScaledRegion::prepare(const Bitmap& picture, std::int32_t left, std::int32_t top, std::int32_t width,
                           std::int32_t height, std::int32_t drawWidth, std::int32_t drawHeight)
{
    origin = nullptr;
    windowAdd = 0;
    const bool inside = picture.pixels != nullptr && left >= 0 && top >= 0 && width > 0 && height > 0 &&
                        std::int64_t{left} + width <= picture.width && std::int64_t{top} + height <= picture.height;
    if (!inside || drawWidth <= 0 || drawHeight <= 0)
        return;
    origin = picture.pixels + static_cast<std::size_t>(top) * static_cast<std::size_t>(picture.width) +
             static_cast<std::size_t>(left);
    stride = picture.width;
    this->drawWidth = drawWidth;
    this->drawHeight = drawHeight;
    // The walks of blitScaled over the whole rectangle, which it replays for its visible part.
    sourceIndices(blitStep(width, drawWidth), width, 0, drawWidth, columns);
    sourceIndices(blitStep(height, drawHeight), height, 0, drawHeight, rows);
}

ScaledRegion::VisibleSpan ScaledRegion::visibleSpan(const Bitmap& target, std::int32_t x, std::int32_t y) const
{
    return {std::max<std::int64_t>(0, -static_cast<std::int64_t>(x)),
            std::min<std::int64_t>(drawWidth, static_cast<std::int64_t>(target.width) - x),
            std::max<std::int64_t>(0, -static_cast<std::int64_t>(y)),
            std::min<std::int64_t>(drawHeight, static_cast<std::int64_t>(target.height) - y)};
}

// blitScaled's steps, on the prepared walks: the visible part of the drawn rectangle, the plain
// per-pixel blends for weights outside 0..255, nothing for a weight of 0, else each visible
// row laid out as its columns read it and blended as a row.
void ScaledRegion::draw(Bitmap& target, std::int32_t x, std::int32_t y, std::int32_t add, std::int32_t alpha) const
{
    if (origin == nullptr || target.pixels == nullptr || target.width <= 0 || target.height <= 0)
        return;
    const auto [firstColumn, endColumn, firstRow, endRow] = visibleSpan(target, x, y);
    if (firstColumn >= endColumn || firstRow >= endRow)
        return;

    const std::int32_t weight = add != 0 ? add : alpha;
    const bool plain = weight < 0 || weight > 255;
    if (weight == 0)
        return;
    // The visible columns that read the rectangle; those past its end (-1) come last.
    const auto first = columns.begin() + firstColumn;
    const std::size_t count = static_cast<std::size_t>(std::find(first, columns.begin() + endColumn, -1) - first);
    const PixelRowOps& ops = pixelRows();
    const auto blendRow = add != 0 ? ops.blendAdd : ops.blendAlpha;
    thread_local std::vector<Pixel> expanded;
    expanded.resize(count);
    std::int32_t expandedRow = -1;
    for (std::int64_t i = firstRow; i < endRow; ++i) {
        const std::int32_t sy = rows[static_cast<std::size_t>(i)];
        if (sy < 0)
            continue;
        Pixel* row = target.pixels + static_cast<std::size_t>(y + i) * static_cast<std::size_t>(target.width) +
                     static_cast<std::size_t>(x + firstColumn);
        const Pixel* sourceRow = origin + static_cast<std::size_t>(sy) * static_cast<std::size_t>(stride);
        if (plain) {
            for (std::size_t j = 0; j < count; ++j)
                row[j] = add != 0 ? blendAdd(row[j], sourceRow[first[static_cast<std::ptrdiff_t>(j)]], add)
                                  : blendAlpha(row[j], sourceRow[first[static_cast<std::ptrdiff_t>(j)]], alpha);
            continue;
        }
        if (sy != expandedRow) {
            for (std::size_t j = 0; j < count; ++j)
                expanded[j] = sourceRow[first[static_cast<std::ptrdiff_t>(j)]];
            expandedRow = sy;
        }
        blendRow(row, expanded.data(), count, weight);
    }
}

bool ScaledRegion::prepareWindow(std::int32_t add, std::int32_t left, std::int32_t top, std::int32_t right,
                                 std::int32_t bottom)
{
    windowAdd = 0;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, drawWidth);
    bottom = std::min(bottom, drawHeight);
    if (origin == nullptr || add <= 0 || add > 255 || left >= right || top >= bottom)
        return false;
    windowAdd = add;
    windowLeft = left;
    windowTop = top;
    windowRight = right;
    windowBottom = bottom;
    const std::size_t width = static_cast<std::size_t>(right - left);
    increments.assign(width * static_cast<std::size_t>(bottom - top), 0);
    Pixel* out = increments.data();
    for (std::int32_t i = top; i < bottom; ++i, out += width) {
        const std::int32_t sy = rows[static_cast<std::size_t>(i)];
        if (sy < 0)
            continue;
        const Pixel* sourceRow = origin + static_cast<std::size_t>(sy) * static_cast<std::size_t>(stride);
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

void ScaledRegion::drawAdditive(Bitmap& target, std::int32_t x, std::int32_t y) const
{
    if (windowAdd == 0 || target.pixels == nullptr || target.width <= 0 || target.height <= 0)
        return;
    const auto [firstColumn, endColumn, firstRow, endRow] = visibleSpan(target, x, y);
    if (firstColumn >= endColumn || firstRow >= endRow)
        return;
    if (firstColumn < windowLeft || endColumn > windowRight || firstRow < windowTop || endRow > windowBottom) {
        draw(target, x, y, windowAdd, 0);
        return;
    }
    const auto addRow = pixelRows().addSaturated;
    const std::size_t width = static_cast<std::size_t>(windowRight - windowLeft);
    const std::size_t count = static_cast<std::size_t>(endColumn - firstColumn);
    for (std::int64_t i = firstRow; i < endRow; ++i)
        addRow(target.pixels + static_cast<std::size_t>(y + i) * static_cast<std::size_t>(target.width) +
                   static_cast<std::size_t>(x + firstColumn),
               increments.data() + static_cast<std::size_t>(i - windowTop) * width +
                   static_cast<std::size_t>(firstColumn - windowLeft),
               count);
}
