#include "canvas/additive_sprite.h"

#include "canvas/blit_walk.h"
#include "canvas/pixel_rows.h"
#include "canvas/simd.h"

#include <algorithm>
#include <cstring>
#include <limits>

#ifdef DEMO_SSE2
#include <immintrin.h>
#endif
#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace {

#ifdef __wasm__
constexpr std::int32_t FLAT_SCALE = sizeof(std::uint64_t);
constexpr std::int64_t RIGHT_PAD = 128;
#else
constexpr std::int32_t FLAT_SCALE = 1;
constexpr std::int64_t RIGHT_PAD = 0;
#endif

// Per lane min(255, lane), as a pixel (lane 0 to R, ... lane 3 to A).
inline Pixel clampLanes(std::uint64_t lanes)
{
    Pixel out = 0;
    for (int c = 0; c < 4; ++c)
        out |= std::min<Pixel>(static_cast<Pixel>((lanes >> (16 * c)) & 0xFFFFu), 255) << (8 * c);
    return out;
}

// One row of a sum (AdditiveSum): running[j] += changes[j] and changes[j] = 0 for each column,
// then dst[j] = addSaturated(dst[j], min(255, lane)) per 16-bit lane of running[0] + ... +
// running[j], everything in 64-bit integers mod 2^64.
// sumRowFrom does it for the columns from `from` on, sum being running[0] + ... +
// running[from - 1] as they stand once updated; the SIMD forms end a row with it.
inline void sumRowFrom(Pixel* dst, std::uint64_t* changes, std::uint64_t* running, std::size_t from,
                       std::size_t count, std::uint64_t sum)
{
    for (std::size_t j = from; j < count; ++j) {
        running[j] += changes[j];
        changes[j] = 0;
        sum += running[j];
        dst[j] = addSaturated(dst[j], clampLanes(sum));
    }
}

void sumRowPortable(Pixel* dst, std::uint64_t* changes, std::uint64_t* running, std::size_t count)
{
    sumRowFrom(dst, changes, running, 0, count, 0);
}

#if defined(DEMO_SSE2) && !defined(__wasm_simd128__)
// sumRowPortable two columns to a register, eight at a time: a column's lanes are 64 bits;
// the block's own running sums first, then the sum before it added to all, so that only one
// addition a block waits for the one before.
void sumRowSse2(Pixel* dst, std::uint64_t* changes, std::uint64_t* running, std::size_t count)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i limit = _mm_set1_epi16(255);
    const auto at = [](std::uint64_t* p) { return reinterpret_cast<__m128i*>(p); };
    const auto high = [](__m128i v) { return _mm_unpackhi_epi64(v, v); };
    // min(255, s) per unsigned lane: s - max(0, s - 255)
    const auto clamp = [limit](__m128i v) { return _mm_sub_epi16(v, _mm_subs_epu16(v, limit)); };
    __m128i carry = zero; // the sum before the block, in both halves
    std::size_t j = 0;
    for (; j + 8 <= count; j += 8) {
        __m128i v[4];
        for (std::size_t k = 0; k < 4; ++k) {
            v[k] = _mm_add_epi64(_mm_loadu_si128(at(running + j + 2 * k)), _mm_loadu_si128(at(changes + j + 2 * k)));
            _mm_storeu_si128(at(running + j + 2 * k), v[k]);
            _mm_storeu_si128(at(changes + j + 2 * k), zero);
            v[k] = _mm_add_epi64(v[k], _mm_slli_si128(v[k], 8));
        }
        v[1] = _mm_add_epi64(v[1], high(v[0]));
        v[3] = _mm_add_epi64(v[3], high(v[2]));
        v[2] = _mm_add_epi64(v[2], high(v[1]));
        v[3] = _mm_add_epi64(v[3], high(v[1]));
        for (__m128i& s : v)
            s = _mm_add_epi64(s, carry);
        carry = high(v[3]);
        __m128i* d = reinterpret_cast<__m128i*>(dst + j);
        _mm_storeu_si128(d, _mm_adds_epu8(_mm_loadu_si128(d), _mm_packus_epi16(clamp(v[0]), clamp(v[1]))));
        _mm_storeu_si128(d + 1, _mm_adds_epu8(_mm_loadu_si128(d + 1), _mm_packus_epi16(clamp(v[2]), clamp(v[3]))));
    }
    std::uint64_t sum = 0;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&sum), carry);
    sumRowFrom(dst, changes, running, j, count, sum);
}
#endif

#ifdef __wasm_simd128__
// sumRowSse2 in WebAssembly SIMD: the shift of a register's low column into its high half as
// one shuffle with zero, and min(255, s) as one unsigned minimum, where emscripten's mapping of
// the SSE2 form takes two instructions for each.
void sumRowWasm(Pixel* dst, std::uint64_t* changes, std::uint64_t* running, std::size_t count)
{
    const v128_t zero = wasm_i64x2_splat(0);
    const v128_t limit = wasm_i16x8_splat(255);
    const auto high = [](v128_t v) { return wasm_i64x2_shuffle(v, v, 1, 1); };
    v128_t carry = zero; // the sum before the block, in both halves
    std::size_t j = 0;
    for (; j + 8 <= count; j += 8) {
        v128_t v[4];
        for (std::size_t k = 0; k < 4; ++k) {
            v[k] = wasm_i64x2_add(wasm_v128_load(running + j + 2 * k), wasm_v128_load(changes + j + 2 * k));
            wasm_v128_store(running + j + 2 * k, v[k]);
            wasm_v128_store(changes + j + 2 * k, zero);
            v[k] = wasm_i64x2_add(v[k], wasm_i64x2_shuffle(zero, v[k], 0, 2));
        }
        v[1] = wasm_i64x2_add(v[1], high(v[0]));
        v[3] = wasm_i64x2_add(v[3], high(v[2]));
        v[2] = wasm_i64x2_add(v[2], high(v[1]));
        v[3] = wasm_i64x2_add(v[3], high(v[1]));
        for (v128_t& s : v)
            s = wasm_i64x2_add(s, carry);
        carry = high(v[3]);
        for (v128_t& s : v)
            s = wasm_u16x8_min(s, limit);
        Pixel* d = dst + j;
        wasm_v128_store(d, wasm_u8x16_add_sat(wasm_v128_load(d), wasm_u8x16_narrow_i16x8(v[0], v[1])));
        wasm_v128_store(d + 4, wasm_u8x16_add_sat(wasm_v128_load(d + 4), wasm_u8x16_narrow_i16x8(v[2], v[3])));
    }
    for (; j + 2 <= count; j += 2) {
        v128_t v = wasm_i64x2_add(wasm_v128_load(running + j), wasm_v128_load(changes + j));
        wasm_v128_store(running + j, v);
        wasm_v128_store(changes + j, zero);
        v = wasm_i64x2_add(wasm_i64x2_add(v, wasm_i64x2_shuffle(zero, v, 0, 2)), carry);
        carry = high(v);
        const v128_t bytes = wasm_u8x16_narrow_i16x8(wasm_u16x8_min(v, limit), zero);
        wasm_v128_store64_lane(dst + j, wasm_u8x16_add_sat(wasm_v128_load64_zero(dst + j), bytes), 0);
    }
    std::uint64_t sum = static_cast<std::uint64_t>(wasm_i64x2_extract_lane(carry, 0));
    sumRowFrom(dst, changes, running, j, count, sum);
}
#endif

#ifdef DEMO_AVX2
// sumRowSse2 with four columns to a register: the running sums within a register take a shift
// in each half and the low half's last sum added to the high half.
__attribute__((target("avx2"))) void sumRowAvx2(Pixel* dst, std::uint64_t* changes, std::uint64_t* running,
                                                std::size_t count)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i limit = _mm256_set1_epi16(255);
    __m256i carry = zero; // the sum before the block, in all four quarters
    std::size_t j = 0;
    for (; j + 8 <= count; j += 8) {
        __m256i* r = reinterpret_cast<__m256i*>(running + j);
        __m256i* c = reinterpret_cast<__m256i*>(changes + j);
        __m256i v0 = _mm256_add_epi64(_mm256_loadu_si256(r), _mm256_loadu_si256(c));
        __m256i v1 = _mm256_add_epi64(_mm256_loadu_si256(r + 1), _mm256_loadu_si256(c + 1));
        _mm256_storeu_si256(r, v0);
        _mm256_storeu_si256(r + 1, v1);
        _mm256_storeu_si256(c, zero);
        _mm256_storeu_si256(c + 1, zero);
        v0 = _mm256_add_epi64(v0, _mm256_slli_si256(v0, 8));
        v1 = _mm256_add_epi64(v1, _mm256_slli_si256(v1, 8));
        v0 = _mm256_add_epi64(v0, _mm256_blend_epi32(zero, _mm256_permute4x64_epi64(v0, 0x50), 0xF0));
        v1 = _mm256_add_epi64(v1, _mm256_blend_epi32(zero, _mm256_permute4x64_epi64(v1, 0x50), 0xF0));
        v1 = _mm256_add_epi64(v1, _mm256_permute4x64_epi64(v0, 0xFF));
        v0 = _mm256_add_epi64(v0, carry);
        v1 = _mm256_add_epi64(v1, carry);
        carry = _mm256_permute4x64_epi64(v1, 0xFF);
        v0 = _mm256_min_epu16(v0, limit);
        v1 = _mm256_min_epu16(v1, limit);
        // the pack interleaves the halves: columns 0 1 4 5 2 3 6 7, put back in order
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(v0, v1), 0xD8);
        __m256i* d = reinterpret_cast<__m256i*>(dst + j);
        _mm256_storeu_si256(d, _mm256_adds_epu8(_mm256_loadu_si256(d), bytes));
    }
    std::uint64_t sum = 0;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&sum), _mm256_castsi256_si128(carry));
    sumRowFrom(dst, changes, running, j, count, sum);
}
#endif

// The four channels of p in 16-bit lanes.
inline std::uint64_t lanesOf(Pixel p)
{
    std::uint64_t out = 0;
    for (int c = 0; c < 4; ++c)
        out |= static_cast<std::uint64_t>((p >> (8 * c)) & 0xFFu) << (16 * c);
    return out;
}

// Whether copy holds source's pixels row after row. The pixels are compared on every
// preparation and are nearly always the same; the web build's memcmp takes a 32-bit word and
// a branch at a time, so there a row's differences are gathered sixteen bytes at a time and
// tested once.
bool samePixels(const PixelView& source, const std::vector<Pixel>& copy)
{
    const auto rowLength = static_cast<std::size_t>(source.width);
    for (std::int32_t sy = 0; sy < source.height; ++sy) {
        const Pixel* a = source.row(sy);
        const Pixel* b = copy.data() + static_cast<std::size_t>(sy) * rowLength;
#ifdef __wasm_simd128__
        v128_t differences = wasm_i32x4_splat(0);
        std::size_t j = 0;
        for (; j + 4 <= rowLength; j += 4)
            differences = wasm_v128_or(differences, wasm_v128_xor(wasm_v128_load(a + j), wasm_v128_load(b + j)));
        Pixel rest = 0;
        for (; j < rowLength; ++j)
            rest |= a[j] ^ b[j];
        if (wasm_v128_any_true(differences) || rest != 0)
            return false;
#else
        if (std::memcmp(a, b, rowLength * sizeof(Pixel)) != 0)
            return false;
#endif
    }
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
    cornerRows.clear();
    cornerColumns.clear();
    cornerAmounts.clear();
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
    findCorners();
}

void AdditiveSprite::findCorners()
{
    cornerRows.clear();
    cornerColumns.clear();
    cornerAmounts.clear();
    leftColumn = width;
    rightColumn = 0;
    flatOffsets.clear();
    flatWidth = 0;
    largest = 0;
    addedPixels = 0;
    const Span none{0, 0, 0};
    const auto spanAt = [&](std::int32_t i) { return i >= firstRow && i < endRow ? rows[static_cast<std::size_t>(i)] : none; };
    const auto lanesAt = [&](const Span& span, std::int32_t x) {
        return x >= span.first && x < span.end ? lanesOf(increments[span.offset + static_cast<std::size_t>(x)]) : 0;
    };
    for (std::int32_t i = firstRow; i < endRow; ++i) {
        const Span& span = rows[static_cast<std::size_t>(i)];
        if (span.first >= span.end)
            continue;
        addedPixels += static_cast<std::size_t>(span.end - span.first);
        for (std::int32_t x = span.first; x < span.end; ++x)
            for (int c = 0; c < 4; ++c)
                largest = std::max(largest, (increments[span.offset + static_cast<std::size_t>(x)] >> (8 * c)) & 0xFFu);
    }
    // A row reading the same source row as the one above it (the same span) adds nothing new.
    for (std::int32_t i = firstRow; i <= endRow; ++i) {
        const Span above = spanAt(i - 1);
        const Span here = spanAt(i);
        const bool aboveEmpty = above.first >= above.end;
        const bool hereEmpty = here.first >= here.end;
        if (aboveEmpty && hereEmpty)
            continue;
        if (!aboveEmpty && !hereEmpty && above.first == here.first && above.end == here.end && above.offset == here.offset)
            continue;
        const std::int32_t from = aboveEmpty ? here.first : hereEmpty ? above.first : std::min(above.first, here.first);
        const std::int32_t to = aboveEmpty ? here.end : hereEmpty ? above.end : std::max(above.end, here.end);
        const auto first = static_cast<std::uint32_t>(cornerColumns.size());
        for (std::int32_t x = from; x <= to; ++x) {
            const std::uint64_t a = lanesAt(here, x), b = lanesAt(here, x - 1), c = lanesAt(above, x),
                                d = lanesAt(above, x - 1);
            // a - b - c + d per channel c_k, as the integer sum of c_k * 2^(16k), mod 2^64
            const std::uint64_t amounts = (a + d) - (b + c);
            if (amounts == 0)
                continue;
            cornerColumns.push_back(x);
            cornerAmounts.push_back(amounts);
            leftColumn = std::min(leftColumn, x);
            rightColumn = std::max(rightColumn, x);
        }
        const auto end = static_cast<std::uint32_t>(cornerColumns.size());
        if (first < end)
            cornerRows.push_back(CornerRow{i, first, end});
    }
}

bool AdditiveSum::fits(const PixelView& target)
{
    return !target.empty() && std::int64_t{target.width} * target.height <= MAX_PIXELS;
}

void AdditiveSum::begin(const PixelView& view, bool warm)
{
    // Rows padded on the right when that keeps the cells within twice the target's pixels.
    const std::int64_t padded = std::int64_t{view.width} + RIGHT_PAD;
    const std::int32_t rowCells =
        padded * view.height <= 2 * MAX_PIXELS ? static_cast<std::int32_t>(padded) : view.width;
    const std::size_t cells = static_cast<std::size_t>(rowCells) * static_cast<std::size_t>(view.height);
    if (cells != changes.size() || view.width != target.width || rowCells != stride) {
        stride = rowCells;
        changes.assign(cells, 0);
        running.assign(static_cast<std::size_t>(view.width), 0);
    } else if (warm) {
        std::fill(changes.begin(), changes.end(), 0);
    } else {
        // The cells of a sum not added: every other cell is 0.
        for (std::int32_t row = firstRow; row < endRow; ++row)
            std::fill_n(changes.begin() + static_cast<std::ptrdiff_t>(row) * stride + firstColumn,
                        target.width - firstColumn, 0);
    }
    target = view;
    firstRow = target.height;
    endRow = 0;
    firstColumn = target.width;
    bound = 0;
}

void AdditiveSum::add(const AdditiveSprite& sprite, std::int32_t x, std::int32_t y)
{
    if (sprite.width <= 0 || sprite.height <= 0 || sprite.cornerRows.empty() ||
        visibleRect(target, x, y, sprite.width, sprite.height).empty())
        return;
    if (bound + sprite.largest > 0xFFFFu)
        finish();
    bound += sprite.largest;
    const std::int64_t width = target.width;
    const std::int64_t height = target.height;
    const std::int64_t top = std::int64_t{y} + sprite.cornerRows.front().row;
    const std::int64_t bottom = std::int64_t{y} + sprite.cornerRows.back().row;
    firstRow = static_cast<std::int32_t>(std::min<std::int64_t>(firstRow, std::max<std::int64_t>(0, top)));
    endRow = static_cast<std::int32_t>(std::max<std::int64_t>(endRow, std::min(height, bottom + 1)));
    firstColumn = static_cast<std::int32_t>(
        std::min<std::int64_t>(firstColumn, std::max<std::int64_t>(0, std::int64_t{x} + sprite.leftColumn)));
    // Corners left of or above the target act at its edge; those right of or below it on
    // nothing that shows.
    const std::int32_t* columns = sprite.cornerColumns.data();
    const std::uint64_t* amounts = sprite.cornerAmounts.data();
    // Corners right of the target but within its rows' padding act on cells nothing reads, so
    // a sprite neither left of nor above the target is recorded in one loop over the corners
    // of its rows that show, when their places fit 32 bits.
    const std::int64_t lastCell = std::int64_t{sprite.cornerRows.back().row} * stride + sprite.rightColumn;
    if (top >= 0 && std::int64_t{x} + sprite.leftColumn >= 0 && std::int64_t{x} + sprite.rightColumn < stride &&
        lastCell <= std::numeric_limits<std::int32_t>::max() / FLAT_SCALE) {
        if (sprite.flatWidth != stride) {
            sprite.flatOffsets.clear();
            sprite.flatOffsets.reserve(sprite.cornerColumns.size());
            for (const AdditiveSprite::CornerRow& cornerRow : sprite.cornerRows)
                for (std::uint32_t k = cornerRow.first; k < cornerRow.end; ++k)
                    sprite.flatOffsets.push_back((cornerRow.row * stride + columns[k]) * FLAT_SCALE);
            sprite.flatWidth = stride;
        }
        std::size_t count = sprite.flatOffsets.size();
        if (bottom >= height) {
            std::size_t shown = sprite.cornerRows.size();
            while (shown > 0 && y + std::int64_t{sprite.cornerRows[shown - 1].row} >= height)
                --shown;
            count = shown > 0 ? sprite.cornerRows[shown - 1].end : 0;
        }
        const std::int64_t origin = std::int64_t{y} * stride + x; // the cell of the sprite's (0, 0)
        const std::int32_t* offsets = sprite.flatOffsets.data();
#ifdef __wasm__
        // The byte address of that cell, which lies before the cells when x < 0 on the top row.
        const std::uintptr_t base =
            reinterpret_cast<std::uintptr_t>(changes.data()) + static_cast<std::uintptr_t>(origin * FLAT_SCALE);
        const std::int32_t* end = offsets + count;
        for (; offsets != end; ++offsets, ++amounts)
            *reinterpret_cast<std::uint64_t*>(base + static_cast<std::uintptr_t>(*offsets)) += *amounts;
#else
        std::uint64_t* cells = changes.data();
        for (std::size_t k = 0; k < count; ++k)
            cells[origin + offsets[k]] += amounts[k];
#endif
        return;
    }
    for (const AdditiveSprite::CornerRow& cornerRow : sprite.cornerRows) {
        const std::int64_t row = std::int64_t{y} + cornerRow.row;
        if (row >= height)
            break;
        std::uint64_t* cells = changes.data() + std::max<std::int64_t>(row, 0) * stride;
        std::uint32_t k = cornerRow.first;
        if (x + columns[k] < 0) {
            std::uint64_t left = 0;
            for (; k < cornerRow.end && x + columns[k] < 0; ++k)
                left += amounts[k];
            cells[0] += left;
        }
        for (; k < cornerRow.end; ++k) {
            const std::int64_t column = std::int64_t{x} + columns[k];
            if (column >= width)
                break;
            cells[column] += amounts[k];
        }
    }
}

void AdditiveSum::finish()
{
    if (firstRow < endRow && firstColumn < target.width) {
        auto sumRow = sumRowPortable;
#ifdef __wasm_simd128__
        if (rowLevel != PixelRowLevel::Portable)
            sumRow = sumRowWasm;
#elif defined(DEMO_SSE2)
        if (rowLevel != PixelRowLevel::Portable)
            sumRow = sumRowSse2;
#endif
#ifdef DEMO_AVX2
        if (rowLevel == PixelRowLevel::Avx2 && simdHasAvx2())
            sumRow = sumRowAvx2;
#endif
        const std::size_t width = static_cast<std::size_t>(target.width);
        const std::size_t from = static_cast<std::size_t>(firstColumn);
        for (std::int32_t row = firstRow; row < endRow; ++row)
            sumRow(target.row(row) + from, changes.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride) + from,
                   running.data() + from, width - from);
        std::fill(running.begin() + static_cast<std::ptrdiff_t>(from), running.end(), 0);
    }
    firstRow = target.height;
    endRow = 0;
    firstColumn = target.width;
    bound = 0;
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
