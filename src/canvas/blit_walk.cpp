#include "canvas/blit_walk.h"

#include "canvas/pixel_gather.h"
#include "canvas/pixel_rows.h"

#include <algorithm>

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

// Each visible row is laid out as its columns read it (once per source row, as consecutive
// rows often read the same one) and blended as a row.
void blendWalk(const PixelView& source, const PixelView& target, std::int64_t x, std::int64_t y,
               const VisibleRect& visible, const std::int32_t* columns, std::size_t columnCount,
               const std::int32_t* rows, std::int32_t add, std::int32_t alpha)
{
    const std::int32_t weight = add != 0 ? add : alpha;
    if (weight == 0)
        return; // an effective opacity of 0 everywhere: nothing changes
    const bool plain = weight < 0 || weight > 255;
    const std::size_t count = static_cast<std::size_t>(std::find(columns, columns + columnCount, -1) - columns);
    const PixelRowOps& ops = pixelRows();
    const auto blendRow = add != 0 ? ops.blendAdd : ops.blendAlpha;
    thread_local std::vector<Pixel> expanded;
    expanded.resize(count);
    std::int32_t expandedRow = -1;
    for (std::int64_t i = visible.firstRow; i < visible.endRow; ++i) {
        const std::int32_t sy = rows[i - visible.firstRow];
        if (sy < 0)
            continue;
        Pixel* row = target.row(y + i) + (x + visible.firstColumn);
        const Pixel* sourceRow = source.row(sy);
        if (plain) {
            for (std::size_t j = 0; j < count; ++j)
                row[j] = add != 0 ? blendAdd(row[j], sourceRow[columns[j]], add)
                                  : blendAlpha(row[j], sourceRow[columns[j]], alpha);
            continue;
        }
        if (sy != expandedRow) {
            std::size_t j = 0;
#ifdef __wasm_simd128__
            // Four columns a register.
            for (; j + 4 <= count; j += 4) {
                const v128_t at = wasm_v128_load(columns + j);
                wasm_v128_store(expanded.data() + j,
                                gatherFourPixels(sourceRow, wasm_u32x4_extract_lane(at, 0), wasm_u32x4_extract_lane(at, 1),
                                                 wasm_u32x4_extract_lane(at, 2), wasm_u32x4_extract_lane(at, 3)));
            }
#endif
            for (; j < count; ++j)
                expanded[j] = sourceRow[columns[j]];
            expandedRow = sy;
        }
        blendRow(row, expanded.data(), count, weight);
    }
}
