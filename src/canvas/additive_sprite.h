#pragma once
// A picture prepared for many additive blits at one size, as the sprite particles draw it.
// What blendAdd would add is worked out once per pixel, stretched to the drawn width, and
// each row is trimmed to the part that adds anything; a draw then only adds those parts.
// AdditiveSum adds many such draws to one target at once: what a sprite adds is constant over
// the blocks of its stretched source pixels, so a draw can be recorded as the few corners where
// that changes, and the sum of all draws recovered by running sums.

#include "canvas/bitmap.h"
#include "canvas/pixel_rows.h"

#include <cstdint>
#include <vector>

class AdditiveSprite {
public:
    // Prepares source to be drawn width x height pixels with the additive amount add (not 0).
    // Preparing the same pixels, size and amount again costs a comparison.
    void prepare(const PixelView& source, std::int32_t width, std::int32_t height, std::int32_t add);

    // Changes exactly the pixels blitScaled(source, target, x, y, width, height, add, alpha)
    // changes, the same way, for any position.
    void draw(const PixelView& target, std::int32_t x, std::int32_t y) const;

    // The pixels a draw adds to, unclipped, and the corners a sum records for it: what each
    // costs, roughly.
    std::size_t pixelCount() const { return width > 0 ? addedPixels : 0; }
    std::size_t cornerCount() const { return width > 0 ? cornerColumns.size() : 0; }

private:
    friend class AdditiveSum;
    void findCorners(); // corners, leftColumn, largest and addedPixels from the spans
    // The part of a destination row that adds anything: columns [first, end), and where its
    // increments start (at column 0 of the row) in `increments`.
    struct Span {
        std::int32_t first, end;
        std::size_t offset;
    };
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t firstRow = 0;        // the destination rows [firstRow, endRow) hold every
    std::int32_t endRow = 0;          // non-empty span
    std::vector<Pixel> increments;    // per source row, width pixels: additiveIncrement, stretched
    std::vector<Span> rows;           // per destination row
    std::int32_t preparedWidth = 0;   // the size of the source last prepared
    std::int32_t preparedHeight = 0;
    std::vector<Pixel> preparedPixels; // a copy of its pixels, row by row without gaps
    std::int32_t preparedAdd = 0;
    // Where what the sprite adds changes: at (column, row) of the drawn rectangle, the amounts
    // I(x, y) - I(x - 1, y) - I(x, y - 1) + I(x - 1, y - 1) of the increments I (0 outside the
    // spans), per channel, held as one integer: the sum of channel k's amount times 2^(16k)
    // (R k = 0, then G, B, A), mod 2^64. The increment at (x, y) is then the sum of the amounts
    // of the corners at or above and left of it: a sum whose channels each lie in 0..65535
    // reads back as four 16-bit lanes, whatever the sums on the way. Only non-zero ones, by
    // row, each row's by column.
    struct CornerRow {
        std::int32_t row;
        std::uint32_t first, end; // its corners' indices
    };
    std::vector<CornerRow> cornerRows;
    std::vector<std::int32_t> cornerColumns;
    std::vector<std::uint64_t> cornerAmounts;
    std::int32_t leftColumn = 0;      // the least column of any corner
    std::int32_t rightColumn = 0;     // the greatest
    // The corners' places as row * flatWidth + column (in bytes in the web build), for a sum
    // whose rows are flatWidth cells apart (0: none yet): a sprite neither left of nor above
    // the target is recorded in one loop over them.
    // Kept by AdditiveSum, which sums a sprite on one thread at a time.
    mutable std::vector<std::int32_t> flatOffsets;
    mutable std::int32_t flatWidth = 0;
    std::uint32_t largest = 0;        // the largest byte of any increment
    std::size_t addedPixels = 0;      // the spans' pixels, together
};

// The sum of many additive sprite draws on one target, added to it at once: the same pixels
// as drawing them one by one, in any order (saturating adds of non-negative amounts:
// min(255, min(255, d + a) + b) = min(255, d + a + b)). Recording a draw costs its sprite's
// corners; adding the sum costs a pass over the rows below the highest corner.
class AdditiveSum {
public:
    // Whether a sum may be kept for target: one whose pixels (at most MAX_PIXELS) allow it.
    static constexpr std::int64_t MAX_PIXELS = 1 << 18;
    static bool fits(const PixelView& target);

    // Starts an empty sum for target (which fits), dropping one not yet added. With warm it
    // writes every cell, in order: corners recorded into cells the caches have lost miss once
    // per line, in an order no prefetcher follows, so after a long pause one pass costs less.
    void begin(const PixelView& target, bool warm = false);
    // Records sprite.draw(target, x, y); when the sum could leave 16 bits, adds it first.
    void add(const AdditiveSprite& sprite, std::int32_t x, std::int32_t y);
    // Adds the recorded draws to the target and starts again from an empty sum.
    void finish();

    // The highest level of row forms the sum is added with (canvas/pixel_rows.h): the best the
    // processor runs unless lowered (the tests compare them).
    PixelRowLevel rowLevel = PixelRowLevel::Avx2;

private:
    PixelView target;
    std::vector<std::uint64_t> changes; // per target pixel, row by row: corner amounts, as above,
    std::int32_t stride = 0;            // cells a row: the target's width and a padding no sum reads
    std::vector<std::uint64_t> running; // per column: the changes of the rows so far, summed
    std::int32_t firstRow = 0, endRow = 0, firstColumn = 0; // where the sum can be non-zero
    std::uint32_t bound = 0;            // no sum channel exceeds it
};
