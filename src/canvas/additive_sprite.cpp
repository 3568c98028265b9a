#include "canvas/additive_sprite.h"

#include "canvas/blit_walk.h"
#include "canvas/pixel_rows.h"

#include <algorithm>
#include <cstring>

namespace {

// Whether copy holds source's pixels row after row.
bool samePixels(const PixelView& source, const std::vector<Pixel>& copy)
{
    const auto rowLength = static_cast<std::size_t>(source.width);
    for (std::int32_t sy = 0; sy < source.height; ++sy)
        if (std::memcmp(source.row(sy), copy.data() + static_cast<std::size_t>(sy) * rowLength,
                        rowLength * sizeof(Pixel)) != 0)
            return false;
    return true;
}

} // namespace

void AdditiveSprite::prepare(const PixelView& source, std::int32_t width, std::int32_t height, std::int32_t add)
{
    const bool drawable = width > 0 && height > 0 && !source.empty() && add != 0;
    if (drawable && width == this->width && height == this->height && add == preparedAdd &&
        source.width == preparedWidth && source.height == preparedHeight && samePixels(source, preparedPixels))
        return; // the same picture at the same size: prepared already

    this->width = 0;
    this->height = 0;
    preparedWidth = 0;
    preparedHeight = 0;
    if (!drawable)
        return;
    preparedPixels.resize(static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height));
    for (std::int32_t sy = 0; sy < source.height; ++sy)
        std::copy(source.row(sy), source.row(sy) + source.width,
                  preparedPixels.data() + static_cast<std::size_t>(sy) * static_cast<std::size_t>(source.width));
    preparedWidth = source.width;
    preparedHeight = source.height;
    preparedAdd = add;
    this->width = width;
    this->height = height;

    thread_local std::vector<std::int32_t> rowSource;
    thread_local std::vector<std::int32_t> columns;
    sourceIndices(blitStep(source.height, height), source.height, 0, height, rowSource);
    sourceIndices(blitStep(source.width, width), source.width, 0, width, columns);
    const auto read = columns.begin();
    const auto readEnd = std::find(columns.begin(), columns.end(), -1); // columns past the source's end

    // Per source row: the increments of its non-zero part, at the destination columns that read
    // it (the columns read source columns in non-decreasing order). Entries outside the spans
    // are never read.
    const std::size_t rowLength = static_cast<std::size_t>(width);
    increments.resize(rowLength * static_cast<std::size_t>(source.height));
    thread_local std::vector<Span> sourceSpans;
    sourceSpans.assign(static_cast<std::size_t>(source.height), Span{0, 0, 0});
    for (std::int32_t sy = 0; sy < source.height; ++sy) {
        const Pixel* row = source.row(sy);
        std::int32_t first = 0;
        std::int32_t last = source.width - 1;
        while (first <= last && additiveIncrement(row[first], add) == 0)
            ++first;
        while (last > first && additiveIncrement(row[last], add) == 0)
            --last;
        if (first > last)
            continue;
        const std::int32_t from = static_cast<std::int32_t>(std::lower_bound(read, readEnd, first) - read);
        const std::int32_t to = static_cast<std::int32_t>(std::upper_bound(read, readEnd, last) - read);
        const std::size_t offset = static_cast<std::size_t>(sy) * rowLength;
        for (std::int32_t j = from; j < to; ++j)
            increments[offset + static_cast<std::size_t>(j)] = additiveIncrement(row[columns[static_cast<std::size_t>(j)]], add);
        sourceSpans[static_cast<std::size_t>(sy)] = Span{from, to, offset};
    }

    // Per destination row the span of the source row it reads; rows past the source's end
    // (-1) add nothing.
    rows.assign(static_cast<std::size_t>(height), Span{0, 0, 0});
    firstRow = height;
    endRow = 0;
    for (std::int32_t i = 0; i < height; ++i) {
        const std::int32_t sy = rowSource[static_cast<std::size_t>(i)];
        if (sy < 0 || sourceSpans[static_cast<std::size_t>(sy)].first >= sourceSpans[static_cast<std::size_t>(sy)].end)
            continue;
        rows[static_cast<std::size_t>(i)] = sourceSpans[static_cast<std::size_t>(sy)];
        firstRow = std::min(firstRow, i);
        endRow = i + 1;
    }
}

void AdditiveSprite::draw(const PixelView& target, std::int32_t x, std::int32_t y) const
{
    if (width <= 0 || height <= 0)
        return;
    const VisibleRect visible = visibleRect(target, x, y, width, height);
    const std::int64_t first = std::max<std::int64_t>(firstRow, visible.firstRow);
    const std::int64_t end = std::min<std::int64_t>(endRow, visible.endRow);
    if (visible.empty())
        return;
    const auto addRow = pixelRows().addSaturated;
    for (std::int64_t i = first; i < end; ++i) {
        const Span& span = rows[static_cast<std::size_t>(i)];
        const std::int64_t from = std::max<std::int64_t>(span.first, visible.firstColumn);
        const std::int64_t to = std::min<std::int64_t>(span.end, visible.endColumn);
        if (from < to)
            addRow(target.row(y + i) + (x + from), increments.data() + span.offset + from,
                   static_cast<std::size_t>(to - from));
    }
}
