#include "canvas/bitmap.h"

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

namespace {

// The source index of every visible destination step. The accumulator walk is replayed
// from step 0 (it is only float additions), so each visible step reads exactly the source
// index of the unclipped walk; the walk stops early once the accumulator has passed the
// end of the source, since it never decreases. Entries of -1 mark steps outside the source.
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

template <typename Blend>
void blitRows(const Bitmap& source, Bitmap& target, std::int64_t x, std::int64_t y, const std::vector<std::int32_t>& columns,
              std::int64_t firstColumn, const std::vector<std::int32_t>& rows, std::int64_t firstRow, Blend blend)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::int32_t sy = rows[i];
        if (sy < 0)
            continue;
        const Pixel* sourceRow = source.pixels + static_cast<std::size_t>(sy) * source.width;
        Pixel* targetRow = target.pixels + static_cast<std::size_t>(y + firstRow + static_cast<std::int64_t>(i)) * target.width +
                           (x + firstColumn);
        for (std::size_t j = 0; j < columns.size(); ++j) {
            const std::int32_t sx = columns[j];
            if (sx >= 0)
                targetRow[j] = blend(targetRow[j], sourceRow[sx]);
        }
    }
}

} // namespace

void blitScaled(const Bitmap& source, Bitmap& target, std::int32_t x, std::int32_t y, std::int32_t width,
                std::int32_t height, std::int32_t add, std::int32_t alpha)
{
    if (width <= 0 || height <= 0 || source.pixels == nullptr || target.pixels == nullptr)
        return;
    if (source.width <= 0 || source.height <= 0 || target.width <= 0 || target.height <= 0)
        return;

    // Visible destination steps: j in [firstColumn, endColumn), i in [firstRow, endRow), in 64 bits
    // so that no position can overflow.
    const std::int64_t firstColumn = std::max<std::int64_t>(0, -static_cast<std::int64_t>(x));
    const std::int64_t endColumn = std::min<std::int64_t>(width, static_cast<std::int64_t>(target.width) - x);
    const std::int64_t firstRow = std::max<std::int64_t>(0, -static_cast<std::int64_t>(y));
    const std::int64_t endRow = std::min<std::int64_t>(height, static_cast<std::int64_t>(target.height) - y);
    if (firstColumn >= endColumn || firstRow >= endRow)
        return;

    const float stepX = static_cast<float>(static_cast<double>(source.width) / width);
    const float stepY = static_cast<float>(static_cast<double>(source.height) / height);

    thread_local std::vector<std::int32_t> columns;
    thread_local std::vector<std::int32_t> rows;
    sourceIndices(stepX, source.width, firstColumn, endColumn, columns);
    sourceIndices(stepY, source.height, firstRow, endRow, rows);

    if (add != 0)
        blitRows(source, target, x, y, columns, firstColumn, rows, firstRow,
                 [add](Pixel d, Pixel s) { return blendAdd(d, s, add); });
    else
        blitRows(source, target, x, y, columns, firstColumn, rows, firstRow,
                 [alpha](Pixel d, Pixel s) { return blendAlpha(d, s, alpha); });
}
