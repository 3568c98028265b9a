#include "canvas/additive_sprite.h"

#include "canvas/blit_walk.h"
#include "canvas/pixel_rows.h"

#include <algorithm>
#include <cstring>

void AdditiveSprite::prepare(const Bitmap& source, std::int32_t width, std::int32_t height, std::int32_t add)
{
    const bool drawable =
        width > 0 && height > 0 && source.pixels != nullptr && source.width > 0 && source.height > 0 && add != 0;
    const std::size_t sourcePixels =
        drawable ? static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height) : 0;
    if (drawable && width == this->width && height == this->height && add == preparedAdd &&
        source.width == preparedSource.width && source.height == preparedSource.height &&
        std::memcmp(source.pixels, preparedPixels.data(), sourcePixels * sizeof(Pixel)) == 0)
        return; // the same picture at the same size: prepared already

    this->width = 0;
    this->height = 0;
    preparedSource = Bitmap{};
    if (!drawable)
        return;
    preparedPixels.assign(source.pixels, source.pixels + sourcePixels);
    preparedSource = Bitmap{source.width, source.height, nullptr};
    preparedAdd = add;
    this->width = width;
    this->height = height;

    sourceIndices(blitStep(source.height, height), source.height, 0, height, rowSource);
    thread_local std::vector<std::int32_t> columns;
    sourceIndices(blitStep(source.width, width), source.width, 0, width, columns);
    const auto read = columns.begin();
    const auto readEnd = std::find(columns.begin(), columns.end(), -1); // columns past the source's end

    // Per source row: the increments of its non-zero part, at the destination columns that read
    // it (the columns read source columns in non-decreasing order). Entries outside the spans
    // are never read.
    const std::size_t rowLength = static_cast<std::size_t>(width);
    increments.resize(rowLength * static_cast<std::size_t>(source.height));
    spans.assign(static_cast<std::size_t>(source.height), Span{0, 0});
    for (std::int32_t sy = 0; sy < source.height; ++sy) {
        const Pixel* row = source.pixels + static_cast<std::size_t>(sy) * source.width;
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
        Pixel* out = increments.data() + static_cast<std::size_t>(sy) * rowLength;
        for (std::int32_t j = from; j < to; ++j)
            out[j] = additiveIncrement(row[columns[static_cast<std::size_t>(j)]], add);
        spans[static_cast<std::size_t>(sy)] = Span{from, to};
    }
}

void AdditiveSprite::draw(Bitmap& target, std::int32_t x, std::int32_t y) const
{
    if (width <= 0 || height <= 0 || target.pixels == nullptr || target.width <= 0 || target.height <= 0)
        return;
    const std::int64_t firstColumn = std::max<std::int64_t>(0, -static_cast<std::int64_t>(x));
    const std::int64_t endColumn = std::min<std::int64_t>(width, static_cast<std::int64_t>(target.width) - x);
    const std::int64_t firstRow = std::max<std::int64_t>(0, -static_cast<std::int64_t>(y));
    const std::int64_t endRow = std::min<std::int64_t>(height, static_cast<std::int64_t>(target.height) - y);
    if (firstColumn >= endColumn || firstRow >= endRow)
        return;
    const auto addRow = pixelRows().addSaturated;
    for (std::int64_t i = firstRow; i < endRow; ++i) {
        const std::int32_t sy = rowSource[static_cast<std::size_t>(i)];
        if (sy < 0)
            continue;
        const Span span = spans[static_cast<std::size_t>(sy)];
        const std::int64_t from = std::max<std::int64_t>(span.first, firstColumn);
        const std::int64_t to = std::min<std::int64_t>(span.end, endColumn);
        if (from >= to)
            continue;
        addRow(target.pixels + static_cast<std::size_t>(y + i) * target.width + (x + from),
               increments.data() + static_cast<std::size_t>(sy) * width + from, static_cast<std::size_t>(to - from));
    }
}
