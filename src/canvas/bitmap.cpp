#include "canvas/bitmap.h"

#include <algorithm>
#include <utility>

#if defined(__x86_64__) || defined(__i386__) || defined(__SSE2__)
#include <immintrin.h>
#endif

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

// The visible part of the destination rectangle: steps j in [firstColumn, endColumn) and
// i in [firstRow, endRow), in 64 bits so that no position can overflow, with the float steps.
struct Footprint {
    std::int64_t firstColumn, endColumn;
    std::int64_t firstRow, endRow;
    float stepX, stepY;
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
    if (footprint.firstColumn >= footprint.endColumn || footprint.firstRow >= footprint.endRow)
        return false;
    footprint.stepX = static_cast<float>(static_cast<double>(source.width) / width);
    footprint.stepY = static_cast<float>(static_cast<double>(source.height) / height);
    return true;
}

// target[j] = addSaturated(target[j], add[j]) for j < count, 16 or 32 bytes at a time where the
// processor allows.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void addRowSaturatedAvx2(Pixel* target, const Pixel* add, std::size_t count)
{
    std::size_t j = 0;
    for (; j + 8 <= count; j += 8) {
        const __m256i sum = _mm256_adds_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(target + j)),
                                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(add + j)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + j), sum);
    }
    for (; j < count; ++j)
        target[j] = addSaturated(target[j], add[j]);
}
#endif

void addRowSaturated(Pixel* target, const Pixel* add, std::size_t count)
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        addRowSaturatedAvx2(target, add, count);
        return;
    }
#endif
    std::size_t j = 0;
#ifdef __SSE2__
    for (; j + 4 <= count; j += 4) {
        const __m128i sum = _mm_adds_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(target + j)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + j)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + j), sum);
    }
#endif
    for (; j < count; ++j)
        target[j] = addSaturated(target[j], add[j]);
}

} // namespace

void blitScaled(const Bitmap& source, Bitmap& target, std::int32_t x, std::int32_t y, std::int32_t width,
                std::int32_t height, std::int32_t add, std::int32_t alpha)
{
    Footprint footprint;
    if (!findFootprint(source, target, x, y, width, height, footprint))
        return;
    thread_local std::vector<std::int32_t> columns;
    thread_local std::vector<std::int32_t> rows;
    sourceIndices(footprint.stepX, source.width, footprint.firstColumn, footprint.endColumn, columns);
    sourceIndices(footprint.stepY, source.height, footprint.firstRow, footprint.endRow, rows);

    if (add != 0)
        blitRows(source, target, x, y, columns, footprint.firstColumn, rows, footprint.firstRow,
                 [add](Pixel d, Pixel s) { return blendAdd(d, s, add); });
    else
        blitRows(source, target, x, y, columns, footprint.firstColumn, rows, footprint.firstRow,
                 [alpha](Pixel d, Pixel s) { return blendAlpha(d, s, alpha); });
}

void blitScaledAddSaturated(const Bitmap& source, Bitmap& target, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height)
{
    Footprint footprint;
    if (!findFootprint(source, target, x, y, width, height, footprint))
        return;
    thread_local std::vector<std::int32_t> rows;
    sourceIndices(footprint.stepY, source.height, footprint.firstRow, footprint.endRow, rows);
    const std::size_t visibleColumns = static_cast<std::size_t>(footprint.endColumn - footprint.firstColumn);

    // A source as wide as the rectangle is read column for column (the float step is exactly
    // 1, and its sums stay exact up to 2^24): its rows are added as they are. Otherwise one
    // source row at a time is laid out as the visible columns read it, steps outside the
    // source adding 0.
    const bool sameWidth = source.width == width && width <= (1 << 24);
    thread_local std::vector<std::int32_t> columns;
    thread_local std::vector<Pixel> expanded;
    if (!sameWidth) {
        sourceIndices(footprint.stepX, source.width, footprint.firstColumn, footprint.endColumn, columns);
        expanded.resize(visibleColumns);
    }
    std::int32_t expandedRow = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::int32_t sy = rows[i];
        if (sy < 0)
            continue;
        Pixel* targetRow = target.pixels +
                           static_cast<std::size_t>(y + footprint.firstRow + static_cast<std::int64_t>(i)) * target.width +
                           (x + footprint.firstColumn);
        const Pixel* sourceRow = source.pixels + static_cast<std::size_t>(sy) * source.width;
        if (sameWidth) {
            addRowSaturated(targetRow, sourceRow + footprint.firstColumn, visibleColumns);
            continue;
        }
        if (sy != expandedRow) {
            for (std::size_t j = 0; j < visibleColumns; ++j)
                expanded[j] = columns[j] >= 0 ? sourceRow[columns[j]] : 0;
            expandedRow = sy;
        }
        addRowSaturated(targetRow, expanded.data(), visibleColumns);
    }
}
