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
    view.pixels = storage.empty() ? nullptr : storage.data();
}

OwnedBitmap::OwnedBitmap(OwnedBitmap&& other) noexcept : storage(std::move(other.storage)), view(other.view)
{
    other.view = Bitmap{};
}

void OwnedBitmap::clear()
{
    std::fill(storage.begin(), storage.end(), 0);
}

float blitStep(std::int32_t sourceSize, std::int32_t size)
{
    return static_cast<float>(static_cast<double>(sourceSize) / size);
}

// The accumulator walk is replayed from step 0 (it is only float additions), so each visible
// step reads exactly the source index of the unclipped walk; the walk stops early once the
// accumulator has passed the end of the source, since it never decreases.
void sourceIndices(float step, std::int32_t sourceSize, std::int64_t first, std::int64_t end,
                   std::vector<std::int32_t>& out)
{
    out.assign(static_cast<std::size_t>(end - first), -1);
    float f = 0.0f;
    for (std::int64_t k = 0; k < end; ++k) {
        if (!(f < static_cast<float>(sourceSize)))
            return;
        if (k >= first)
            out[static_cast<std::size_t>(k - first)] = static_cast<std::int32_t>(f);
        const float next = f + step;
        if (next == f) {
            // The sum no longer moves: every later step reads the same index.
            const std::int32_t index = static_cast<std::int32_t>(f);
            for (std::int64_t r = std::max(k + 1, first); r < end; ++r)
                out[static_cast<std::size_t>(r - first)] = index;
            return;
        }
        f = next;
    }
}

namespace {

// The visible part of the destination rectangle: steps j in [firstColumn, endColumn) and
// i in [firstRow, endRow), in 64 bits so that no position can overflow.
struct Footprint {
    std::int64_t firstColumn, endColumn;
    std::int64_t firstRow, endRow;
};

// False when nothing is visible.
bool findFootprint(const Bitmap& source, const Bitmap& target, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, Footprint& footprint)
{
    if (width <= 0 || height <= 0 || source.pixels == nullptr || target.pixels == nullptr)
        return false;
    if (source.width <= 0 || source.height <= 0 || target.width <= 0 || target.height <= 0)
        return false;

    footprint.firstColumn = std::max<std::int64_t>(0, -static_cast<std::int64_t>(x));
    footprint.endColumn = std::min<std::int64_t>(width, static_cast<std::int64_t>(target.width) - x);
    footprint.firstRow = std::max<std::int64_t>(0, -static_cast<std::int64_t>(y));
    footprint.endRow = std::min<std::int64_t>(height, static_cast<std::int64_t>(target.height) - y);
    return footprint.firstColumn < footprint.endColumn && footprint.firstRow < footprint.endRow;
}

Pixel* targetRow(Bitmap& target, std::int64_t x, std::int64_t y, const Footprint& footprint, std::size_t i)
{
    return target.pixels + static_cast<std::size_t>(y + footprint.firstRow + static_cast<std::int64_t>(i)) * target.width +
           (x + footprint.firstColumn);
}

// The plain walk, one blend call per pixel: for weights outside 0..255, which the row
// operations do not take.
template <typename Blend>
void blitPixels(const Bitmap& source, Bitmap& target, std::int64_t x, std::int64_t y, const Footprint& footprint,
                const std::vector<std::int32_t>& columns, const std::vector<std::int32_t>& rows, Blend blend)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::int32_t sy = rows[i];
        if (sy < 0)
            continue;
        const Pixel* sourceRow = source.pixels + static_cast<std::size_t>(sy) * source.width;
        Pixel* row = targetRow(target, x, y, footprint, i);
        for (std::size_t j = 0; j < columns.size(); ++j) {
            const std::int32_t sx = columns[j];
            if (sx >= 0)
                row[j] = blend(row[j], sourceRow[sx]);
        }
    }
}

} // namespace

SourceArea blitSourceArea(const Bitmap& source, const Bitmap& target, std::int32_t x, std::int32_t y,
                          std::int32_t width, std::int32_t height)
{
    Footprint footprint;
    if (!findFootprint(source, target, x, y, width, height, footprint))
        return SourceArea{0, 0, 0, 0};
    // The walks never decrease, so the first and the last index read bound the rest.
    const auto span = [](const std::vector<std::int32_t>& indices, std::int32_t& from, std::int32_t& to) {
        const auto end = std::find(indices.begin(), indices.end(), -1);
        from = end == indices.begin() ? 0 : indices.front();
        to = end == indices.begin() ? 0 : *(end - 1) + 1;
    };
    thread_local std::vector<std::int32_t> indices;
    SourceArea area{};
    sourceIndices(blitStep(source.width, width), source.width, footprint.firstColumn, footprint.endColumn, indices);
    span(indices, area.left, area.right);
    sourceIndices(blitStep(source.height, height), source.height, footprint.firstRow, footprint.endRow, indices);
    span(indices, area.top, area.bottom);
    if (area.right <= area.left || area.bottom <= area.top)
        return SourceArea{0, 0, 0, 0};
    return area;
}

void blitScaled(const Bitmap& source, Bitmap& target, std::int32_t x, std::int32_t y, std::int32_t width,
                std::int32_t height, std::int32_t add, std::int32_t alpha)
{
    Footprint footprint;
    if (!findFootprint(source, target, x, y, width, height, footprint))
        return;
    thread_local std::vector<std::int32_t> columns;
    thread_local std::vector<std::int32_t> rows;
    sourceIndices(blitStep(source.height, height), source.height, footprint.firstRow, footprint.endRow, rows);
    const std::int64_t visibleColumns = footprint.endColumn - footprint.firstColumn;

    const std::int32_t weight = add != 0 ? add : alpha;
    if (weight < 0 || weight > 255) {
        sourceIndices(blitStep(source.width, width), source.width, footprint.firstColumn, footprint.endColumn, columns);
        if (add != 0)
            blitPixels(source, target, x, y, footprint, columns, rows, [add](Pixel d, Pixel s) { return blendAdd(d, s, add); });
        else
            blitPixels(source, target, x, y, footprint, columns, rows,
                       [alpha](Pixel d, Pixel s) { return blendAlpha(d, s, alpha); });
        return;
    }
    if (weight == 0)
        return; // an effective opacity of 0 everywhere: nothing changes

    const PixelRowOps& ops = pixelRows();
    const auto blendRow = add != 0 ? ops.blendAdd : ops.blendAlpha;

    // A source as wide as the rectangle is read column for column (the float step is exactly
    // 1, and its sums stay exact up to 2^24). Otherwise each source row is first laid out as
    // the visible columns read it; the columns past the source's end (-1) come last and are
    // left out.
    const bool sameWidth = source.width == width && width <= (1 << 24);
    std::size_t count = static_cast<std::size_t>(visibleColumns);
    thread_local std::vector<Pixel> expanded;
    if (!sameWidth) {
        sourceIndices(blitStep(source.width, width), source.width, footprint.firstColumn, footprint.endColumn, columns);
        count = static_cast<std::size_t>(std::find(columns.begin(), columns.end(), -1) - columns.begin());
        expanded.resize(count);
    }
    std::int32_t expandedRow = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::int32_t sy = rows[i];
        if (sy < 0)
            continue;
        const Pixel* sourceRow = source.pixels + static_cast<std::size_t>(sy) * source.width;
        if (sameWidth) {
            blendRow(targetRow(target, x, y, footprint, i), sourceRow + footprint.firstColumn, count, weight);
            continue;
        }
        if (sy != expandedRow) {
            for (std::size_t j = 0; j < count; ++j)
                expanded[j] = sourceRow[columns[j]];
            expandedRow = sy;
        }
        blendRow(targetRow(target, x, y, footprint, i), expanded.data(), count, weight);
    }
}
