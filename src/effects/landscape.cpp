#include "effects/landscape.h"

#include "canvas/canvas_size.h"
#include "canvas/numeric.h"
#include "canvas/pixel_rows.h"
#include "canvas/simd.h"
#include "text/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef DEMO_AVX2
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#elif defined(DEMO_SSE2)
#include <emmintrin.h>
#endif

const char* const landscapeTitleText = "KILL ALL AUDIO AND LIGHTS !!!11   ";

namespace {


#ifdef DEMO_AVX2
// As reducePair's SSE2 form, two blocks (rows y and y + 1) in the two halves of a register.
__attribute__((target("avx2"))) void reducePairAvx2(const Pixel* first, const Pixel* second, int from, int to,
                                                    Pixel* column, int stride)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int y = from;
    for (; y + 1 < to; y += 2) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + 4 * y));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + 4 * y));
        const __m256i pairs = _mm256_add_epi16(_mm256_add_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpackhi_epi8(a, zero)),
                                               _mm256_add_epi16(_mm256_unpacklo_epi8(b, zero), _mm256_unpackhi_epi8(b, zero)));
        const __m256i sums = _mm256_srli_epi16(_mm256_add_epi16(pairs, _mm256_srli_si256(pairs, 8)), 3);
        const __m256i pixel = _mm256_or_si256(_mm256_packus_epi16(sums, zero), opaque);
        column[y * stride] = static_cast<Pixel>(_mm256_cvtsi256_si32(pixel));
        column[(y + 1) * stride] = static_cast<Pixel>(_mm_cvtsi128_si32(_mm256_extracti128_si256(pixel, 1)));
    }
    if (y < to) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 4 * y));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 4 * y));
        const __m128i z = _mm_setzero_si128();
        const __m128i pairs = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, z), _mm_unpackhi_epi8(a, z)),
                                            _mm_add_epi16(_mm_unpacklo_epi8(b, z), _mm_unpackhi_epi8(b, z)));
        const __m128i sums = _mm_srli_epi16(_mm_add_epi16(pairs, _mm_srli_si128(pairs, 8)), 3);
        const __m128i pixel = _mm_or_si128(_mm_packus_epi16(sums, z), _mm256_castsi256_si128(opaque));
        column[y * stride] = static_cast<Pixel>(_mm_cvtsi128_si32(pixel));
    }
}
#endif

// Rows [from, to) of a screen column, from its two lines: each channel is the mean (sum >> 3)
// of a block of two lines by four entries, alpha 255; row y goes to column[y * stride]. The
// sums (at most 8 * 255) are taken in 16 bits.
void reducePair(const Pixel* first, const Pixel* second, int from, int to, Pixel* column, int stride)
{
#ifdef DEMO_AVX2
    if (simdHasAvx2()) {
        reducePairAvx2(first, second, from, to, column, stride);
        return;
    }
#endif
#if defined(__wasm_simd128__)
    // As the SSE2 form below, with WebAssembly's own widening.
    const v128_t opaque = wasm_i32x4_splat(static_cast<int>(0xFF000000u));
    for (int y = from; y < to; ++y) {
        const v128_t a = wasm_v128_load(first + 4 * y);
        const v128_t b = wasm_v128_load(second + 4 * y);
        const v128_t pairs = wasm_i16x8_add(wasm_i16x8_add(wasm_u16x8_extend_low_u8x16(a), wasm_u16x8_extend_high_u8x16(a)),
                                            wasm_i16x8_add(wasm_u16x8_extend_low_u8x16(b), wasm_u16x8_extend_high_u8x16(b)));
        const v128_t sums = wasm_u16x8_shr(wasm_i16x8_add(pairs, wasm_i64x2_shuffle(pairs, pairs, 1, 1)), 3);
        const v128_t pixel = wasm_v128_or(wasm_u8x16_narrow_i16x8(sums, sums), opaque);
        column[y * stride] = static_cast<Pixel>(wasm_i32x4_extract_lane(pixel, 0));
    }
#elif defined(DEMO_SSE2)
    // Per block: the two lines' four pixels widened to 16-bit lanes and summed, then the two
    // pixel halves of the sum added, leaving the block's R, G, B, A sums in lanes 0-3.
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (int y = from; y < to; ++y) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 4 * y));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 4 * y));
        const __m128i pairs = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpackhi_epi8(a, zero)),
                                            _mm_add_epi16(_mm_unpacklo_epi8(b, zero), _mm_unpackhi_epi8(b, zero)));
        const __m128i sums = _mm_srli_epi16(_mm_add_epi16(pairs, _mm_srli_si128(pairs, 8)), 3);
        const __m128i pixel = _mm_or_si128(_mm_packus_epi16(sums, zero), opaque);
        column[y * stride] = static_cast<Pixel>(_mm_cvtsi128_si32(pixel));
    }
#else
    for (int y = from; y < to; ++y) {
        std::uint32_t sums[4] = {};
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 4; ++c)
                sums[c] += ((first[4 * y + k] >> (8 * c)) & 0xFF) + ((second[4 * y + k] >> (8 * c)) & 0xFF);
        column[y * stride] = makePixel(sums[0] >> 3, sums[1] >> 3, sums[2] >> 3, 255);
    }
#endif
}

// Adds the sweeping colour band: column x gains A = trunc(255 * band) of each glow colour,
// (A * c) >> 8, saturating per channel. The reduction has set every alpha to 255 already, so
// the whole picture is one byte-wise saturating add of a row of per-column amounts, zero
// outside the band.
void applyGlow(Pixel* pixels, std::int32_t ms)
{
    const std::int32_t q = glowPosition(ms);
    const std::array<std::int32_t, 3> colour = glowColours(ms);
    const float a = static_cast<float>(q - 256);
    const float b = static_cast<float>(q - 128);
    const float d = static_cast<float>(q);
    Pixel amounts[CANVAS_WIDTH] = {};
    bool glows = false;
    for (int x = 0; x < CANVAS_WIDTH; ++x) {
        const float v = glowBand(static_cast<float>(x), a, b, b, d);
        if (!(v > 0.0f))
            continue;
        const std::int32_t strength = truncToInt(v * 255.0);
        const auto part = [strength](std::int32_t c) { return static_cast<std::uint32_t>((strength * c) >> 8) & 0xFF; };
        amounts[x] = makePixel(part(colour[0]), part(colour[1]), part(colour[2]), 0);
        glows = true;
    }
    if (!glows)
        return;
    for (int y = 0; y < CANVAS_HEIGHT; ++y)
        addSaturatedRow(pixels + y * CANVAS_WIDTH, amounts, CANVAS_WIDTH);
}

// Reads every table a frame uses from start to end, a byte per 64-byte cache line, and returns
// the sum of the bytes read. The first frame after start-up finds the tables out of the cache,
// where its scattered reads would wait for memory one line after another; read in order, they
// stream in.
unsigned readTablesThrough(const LandscapeTables& tables)
{
    unsigned sum = 0;
    const auto read = [&sum](const auto& table) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(table.data());
        const std::size_t size = table.size() * sizeof(table[0]);
        for (std::size_t k = 0; k < size; k += 64)
            sum += bytes[k];
    };
    read(tables.shadeRows);
    read(tables.slopeTable);
    read(tables.lightMap);
    read(tables.shadeByEntry);
    read(tables.backgroundBlocks);
    read(tables.cloudNoise);
    read(tables.interference);
    read(tables.cloudTexture);
    read(tables.wrappedColours);
    return sum;
}

} // namespace

float smoothStep(float x, float e0, float e1)
{
    if (x < e0)
        return 0.0f;
    if (x >= e1)
        return 1.0f;
    const float t = static_cast<float>((static_cast<double>(x) - e0) / (static_cast<double>(e1) - e0));
    return static_cast<float>(static_cast<double>(t) * t * (3.0 - 2.0 * t));
}

float glowBand(float x, float a, float b, float c, float d)
{
    const float rising = smoothStep(x, a, b);
    return static_cast<float>(static_cast<double>(rising) - smoothStep(x, c, d));
}

std::int32_t glowPosition(std::int32_t ms)
{
    return (ms / 2) % 416;
}

std::array<std::int32_t, 3> glowColours(std::int32_t ms)
{
    auto colour = [ms](float rate) { return truncToInt(std::sin(ms * static_cast<double>(rate)) * 96.0 + 159.0); };
    return {colour(0.0026f), colour(0.0042f), colour(0.0067f)};
}

std::int32_t titleStartX(std::int32_t ms, std::int32_t width)
{
    return (ms / -30) % width;
}

std::int32_t titleCentreY(std::int32_t ms)
{
    return truncToInt(std::sin(ms * static_cast<double>(0.001f)) * 20.0 + 60.0);
}

LandscapeEffect::LandscapeEffect(Random& random) : landscapeTables(random) {}

void LandscapeEffect::render(Bitmap& target, float t)
{
    render(target, t, nullptr);
}

void LandscapeEffect::render(Bitmap& target, float t, const BitmapFont* font)
{
    if (target.pixels == nullptr || target.width != CANVAS_WIDTH || target.height != CANVAS_HEIGHT)
        return;
    if (tablesCold) {
        tablesReadSum = readTablesThrough(landscapeTables);
        tablesCold = false;
    }
    const LandscapeFrame frame = landscapeFrame(t);
    animateCloudTexture(landscapeTables, landscapeTables.cloudTexture.data(), frame.frameMs);
    buildSlopeTable(landscapeTables.cloudTexture.data(), landscapeTables.slopeTable.data());
    renderTerrain(frame, target.pixels);
    applyGlow(target.pixels, frame.frameMs);
    drawTitle(font, target, frame.frameMs);
}

// Eight terrain lines at a time: walked together, then drawn two by two (the surfaces, and
// the background around them as far as the blocks of four entries that hold painted ones) and
// taken straight down to one screen column each, so the lines never leave the cache. The
// columns gather in a tile of sixteen that goes to the picture row by row; screen blocks of
// background alone come from the background block table, where the tile's sixteen are side
// by side.
void LandscapeEffect::renderTerrain(const LandscapeFrame& frame, Pixel* pixels)
{
    constexpr int TILE = 16; // screen columns: a tile row is one copySixteenPixels
    static_assert(LANDSCAPE_GROUP % 2 == 0 && (2 * TILE) % LANDSCAPE_GROUP == 0 && LANDSCAPE_LINE_COUNT % (2 * TILE) == 0,
                  "whole pairs, groups and tiles");
    const LandscapeSteps steps = landscapeSteps(landscapeTables, frame);
    // Screen column x shows grid rows r and r + 1, r = (gridRow + 2x) mod 256: all of one
    // parity, at (gridRow / 2 + x) mod 128 in the table's half of that parity.
    const unsigned gridRow = static_cast<unsigned>(frame.frameMs >> 6);
    const Pixel* blocks = landscapeTables.backgroundBlocks.data() + (frame.backgroundShift & 3) * 16384 + (gridRow & 1) * 8192;
    const unsigned blockColumn = static_cast<unsigned>(frame.backgroundShift >> 2);
    // Screen row y's blocks of background.
    const auto blockRow = [&](int y) { return blocks + ((blockColumn + static_cast<unsigned>(y)) & 63) * 128; };
    const auto blockAt = [&](int x) { return ((gridRow >> 1) + static_cast<unsigned>(x)) & 127; };

    Pixel lines[2][LANDSCAPE_LINE_LENGTH];
    alignas(64) Pixel tile[CANVAS_HEIGHT][TILE];
    int low[TILE];  // rows [low, high) of a tile column take painted entries
    int high[TILE];
    LandscapeWalks walks;
    LandscapeLine values[LANDSCAPE_GROUP];
    for (int first = 0; first < LANDSCAPE_LINE_COUNT; first += LANDSCAPE_GROUP) {
        for (int k = 0; k < LANDSCAPE_GROUP; ++k)
            values[k] = landscapeLine(landscapeTables, frame, first + k);
        walkLandscapeLines(landscapeTables, steps, values, first, walks);
        for (int k = 0; k < LANDSCAPE_GROUP; k += 2) {
            LandscapeSpan spans[2];
            for (int n = 0; n < 2; ++n)
                spans[n] = drawWalkedSurfaces(landscapeTables, walks, first, k + n, lines[n]);
            const int j = ((first + k) / 2) % TILE;
            low[j] = std::min(spans[0].first, spans[1].first) / 4;
            high[j] = std::max(spans[0].last, spans[1].last) / 4 + 1;
            for (int n = 0; n < 2; ++n) {
                drawBackgroundBelow(landscapeTables, frame, first + k + n, 4 * low[j], spans[n].first, lines[n]);
                drawBackgroundAbove(landscapeTables, frame, first + k + n, spans[n].last + 1, 4 * high[j], lines[n]);
            }
            reducePair(lines[0], lines[1], low[j], high[j], &tile[0][j], TILE);
        }
        const int next = first + LANDSCAPE_GROUP;
        if (next % (2 * TILE) != 0)
            continue;
        // The tile is complete: rows where some column shows terrain go through it, with the
        // other columns' background blocks added; the rest come from the table whole.
        const int x0 = next / 2 - TILE;
        const int lowest = *std::min_element(low, low + TILE);
        const int highest = *std::max_element(high, high + TILE);
        for (int j = 0; j < TILE; ++j) {
            const unsigned at = blockAt(x0 + j);
            for (int y = lowest; y < low[j]; ++y)
                tile[y][j] = blockRow(y)[at];
            for (int y = high[j]; y < highest; ++y)
                tile[y][j] = blockRow(y)[at];
        }
        const unsigned start = blockAt(x0);
        const unsigned before = std::min(128 - start, static_cast<unsigned>(TILE)); // entries before the wrap
        for (int y = 0; y < CANVAS_HEIGHT; ++y) {
            Pixel* row = pixels + y * CANVAS_WIDTH + x0;
            if (y >= lowest && y < highest) {
                copySixteenPixels(row, tile[y]);
            } else if (before == TILE) { // one fixed-size copy: most tiles do not wrap
                copySixteenPixels(row, blockRow(y) + start);
            } else {
                const Pixel* source = blockRow(y);
                std::memcpy(row, source + start, before * sizeof(Pixel));
                std::memcpy(row + before, source, (TILE - before) * sizeof(Pixel));
            }
        }
    }
}

// Copies of the title side by side from x = -((ms / 30) mod W) until the screen's right edge,
// so the text runs one pixel to the left every 30 ms. Without a font, or with a title that
// measures nothing, the picture goes without it.
void LandscapeEffect::drawTitle(const BitmapFont* font, const Bitmap& target, std::int32_t ms)
{
    if (font == nullptr)
        return;
    const std::int32_t width = font->measureText(landscapeTitleText);
    if (width <= 0)
        return;
    const std::int32_t y = titleCentreY(ms);
    for (std::int64_t x = titleStartX(ms, width); x < CANVAS_WIDTH; x += width)
        font->drawText(target, static_cast<std::int32_t>(x), y, TEXT_CENTER_Y, landscapeTitleText, 255, 255, 255, 255);
}
