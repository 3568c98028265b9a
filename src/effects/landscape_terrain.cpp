#include "effects/landscape_terrain.h"

#include "canvas/numeric.h"
#include "canvas/pixel_rows.h"
#include "canvas/simd.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#ifdef DEMO_SSE2
#include <immintrin.h>
#endif
#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace {

constexpr int STEPS = 128;

std::uint8_t phase(std::int32_t ms, float rate)
{
    return static_cast<std::uint8_t>(truncToInt(ms * static_cast<double>(rate)));
}

// The tables a step reads, held in locals: the line's stores could otherwise alias them.
struct StepTables {
    explicit StepTables(const LandscapeTables& tables)
        : texture(tables.cloudTexture.data()), slopes(tables.slopeTable.data()), light(tables.lightMap.data()),
          field(tables.heightField.data()), shade(tables.shadeByEntry.data())
    {
    }

    // Colour of a step at texel p: the shade of its height under the light spot, which the
    // cloud slope at p moves (lightOffset = 256 * line + step, signed by the surface).
    Pixel colour(unsigned p, unsigned lightOffset) const
    {
        const unsigned level = light[(static_cast<unsigned>(slopes[p]) + lightOffset) & 0xFFFF];
        return shade[(static_cast<unsigned>(field[p]) << 8) + level];
    }

    const std::uint8_t* texture;
    const std::uint16_t* slopes;
    const std::uint8_t* light;
    const std::uint8_t* field;
    const Pixel* shade;
};

// The painting steps of one surface of one line, in order: texel + 65,536 * step number, and
// the far end of the run it paints relative to the horizon (the run starts where the previous
// one ended).
struct Runs {
    std::uint32_t texel[STEPS];
    std::int32_t end[STEPS];
};

// Runs are nearly always one to three entries long, so they are filled in whole blocks of four
// entries, most with one. The last block may reach up to three entries past its run; those lie
// in the next run, whose first block rewrites them, or beyond the final painted span (which
// stays within 105..373), where the background rewrites them.
constexpr int RUN_BLOCK = 4;

inline void fillBlock(Pixel* block, Pixel colour)
{
    for (int k = 0; k < RUN_BLOCK; ++k)
        block[k] = colour;
}

// A lower surface's run [from, to), to > from, filled from its start.
inline void fillLowerRun(Pixel* line, int from, int to, Pixel colour)
{
    do {
        fillBlock(line + from, colour);
        from += RUN_BLOCK;
    } while (from < to);
}

// An upper surface's run [from, to), to > from, filled from its end.
inline void fillUpperRun(Pixel* line, int from, int to, Pixel colour)
{
    do {
        to -= RUN_BLOCK;
        fillBlock(line + to, colour);
    } while (to > from);
}

int brightestTexel(const std::uint8_t* texture)
{
#ifdef __wasm_simd128__
    v128_t most = wasm_i8x16_splat(0);
    for (int p = 0; p < LANDSCAPE_TABLE_SIZE; p += 16)
        most = wasm_u8x16_max(most, wasm_v128_load(texture + p));
    std::uint8_t lanes[16];
    wasm_v128_store(lanes, most);
    return *std::max_element(lanes, lanes + 16);
#else
    std::uint8_t brightest = 0;
    for (int p = 0; p < LANDSCAPE_TABLE_SIZE; ++p)
        brightest = std::max(brightest, texture[p]);
    return brightest;
#endif
}

// The first pass of a surface, which finds the steps that paint and where their runs end
// (relative to the horizon), without branching on it: runs.texel = texel + 65,536 * step,
// runs.end = the step's height. Returns the number of runs; top (bottom) is the running
// maximum (minimum) at the end, starting from its value on entry.
int walkLower(const LandscapeSteps& steps, const std::uint8_t* texture, unsigned lineRow, unsigned shift, Runs& runs,
              int& top)
{
    int count = 0;
    for (int l = 0; top < steps.lower[l].reach; ++l) { // the entry after the last step ends it
        const LandscapeStep& step = steps.lower[l];
        const unsigned p = ((step.rowOffset + lineRow) & 0xFF00) | ((l + shift) & 255);
        const int h = step.wave + ((texture[p] * step.sine) >> 18);
        runs.texel[count] = p | static_cast<unsigned>(l) << 16;
        runs.end[count] = h;
        count += h > top;
        top = std::max(top, h);
    }
    return count;
}

int walkUpper(const LandscapeSteps& steps, const std::uint8_t* texture, unsigned lineRow, unsigned shift, Runs& runs,
              int& bottom)
{
    int count = 0;
    for (int e = 0; bottom > steps.upper[e].reach; ++e) {
        const LandscapeStep& step = steps.upper[e];
        const unsigned p = ((step.rowOffset + lineRow) & 0xFF00) | ((shift - e) & 255);
        const int h = step.wave + ((texture[p] * step.sine) >> 18);
        runs.texel[count] = p | static_cast<unsigned>(e) << 16;
        runs.end[count] = h;
        count += h < bottom;
        bottom = std::min(bottom, h);
    }
    return count;
}

// The walks of a group, line by line and step by step.
void walkLinesOneByOne(const LandscapeSteps& steps, const std::uint8_t* texture, const LandscapeLine* values,
                       std::int32_t first, LandscapeWalks& walks)
{
    std::memset(walks.paints, 0, sizeof walks.paints);
    for (int k = 0; k < LANDSCAPE_GROUP; ++k) {
        walks.start[k] = values[k].horizon;
        const unsigned lineRow = static_cast<unsigned>(first + k) << 8;
        const unsigned shift = values[k].textureShift;
        int top = -1;
        for (int l = 0; top < steps.lower[l].reach; ++l) {
            const LandscapeStep& step = steps.lower[l];
            const unsigned p = ((step.rowOffset + lineRow) & 0xFF00) | ((l + shift) & 255);
            const int h = step.wave + ((texture[p] * step.sine) >> 18);
            walks.texel[0][l][k] = p;
            walks.end[0][l][k] = values[k].horizon + h + 1;
            walks.paints[0][l >> 6][k] |= static_cast<std::uint64_t>(h > top) << (l & 63);
            top = std::max(top, h);
        }
        int bottom = 1;
        for (int e = 0; bottom > steps.upper[e].reach; ++e) {
            const LandscapeStep& step = steps.upper[e];
            const unsigned p = ((step.rowOffset + lineRow) & 0xFF00) | ((shift - e) & 255);
            const int h = step.wave + ((texture[p] * step.sine) >> 18);
            walks.texel[1][e][k] = p;
            walks.end[1][e][k] = values[k].horizon + h;
            walks.paints[1][e >> 6][k] |= static_cast<std::uint64_t>(h < bottom) << (e & 63);
            bottom = std::min(bottom, h);
        }
    }
}

#ifdef DEMO_AVX2
#define AVX2 __attribute__((target("avx2")))

// The eight lines in the lanes, a step at a time for all of them: each lane keeps its line's
// running maximum (minimum), and gathers its painting steps' bits 32 steps to a word. A
// block of eight steps is taken while any line's walk would still take its first step; a
// line's steps after its own walk stops never paint (nothing after it reaches past the
// running value) nor move the running value, so each line's results are those of its own
// walk.
AVX2 void walkLinesAvx2(const LandscapeSteps& steps, const std::uint8_t* texture, const LandscapeLine* values,
                        std::int32_t first, LandscapeWalks& walks)
{
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i lineRow = _mm256_slli_epi32(_mm256_add_epi32(_mm256_set1_epi32(first), lane), 8);
    const __m256i shift = _mm256_setr_epi32(values[0].textureShift, values[1].textureShift, values[2].textureShift,
                                            values[3].textureShift, values[4].textureShift, values[5].textureShift,
                                            values[6].textureShift, values[7].textureShift);
    const __m256i rowMask = _mm256_set1_epi32(0xFF00);
    const __m256i columnMask = _mm256_set1_epi32(255);
    const __m256i horizon = _mm256_setr_epi32(values[0].horizon, values[1].horizon, values[2].horizon, values[3].horizon,
                                              values[4].horizon, values[5].horizon, values[6].horizon, values[7].horizon);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(walks.start), horizon);
    const __m256i lowerEnd = _mm256_add_epi32(horizon, _mm256_set1_epi32(1));

    // The heights of step l on the eight lines, texels stored.
    const auto heights = [&](const LandscapeSteps::Columns& columns, int l, __m256i column, std::uint32_t* texel) AVX2 {
        const __m256i p = _mm256_or_si256(_mm256_and_si256(_mm256_add_epi32(_mm256_set1_epi32(columns.rowOffset[l]), lineRow), rowMask),
                                          _mm256_and_si256(column, columnMask));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(texel), p);
        const __m256i value = _mm256_setr_epi32(texture[texel[0]], texture[texel[1]], texture[texel[2]], texture[texel[3]],
                                                texture[texel[4]], texture[texel[5]], texture[texel[6]], texture[texel[7]]);
        return _mm256_add_epi32(_mm256_set1_epi32(columns.wave[l]),
                                _mm256_srai_epi32(_mm256_mullo_epi32(value, _mm256_set1_epi32(columns.sine[l])), 18));
    };
    // Words of 32 steps' bits into the lines' 64-step words.
    const auto storeBits = [&](const __m256i (&words)[STEPS / 32], std::uint64_t (*paints)[LANDSCAPE_GROUP]) AVX2 {
        for (int w = 0; w < 2; ++w) {
            const __m256i low = _mm256_unpacklo_epi32(words[2 * w], words[2 * w + 1]);  // lines 0, 1, 4, 5
            const __m256i high = _mm256_unpackhi_epi32(words[2 * w], words[2 * w + 1]); // lines 2, 3, 6, 7
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(paints[w]), _mm256_permute2x128_si256(low, high, 0x20));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(paints[w] + 4), _mm256_permute2x128_si256(low, high, 0x31));
        }
    };
    const __m256i one = _mm256_set1_epi32(1);

    __m256i words[STEPS / 32] = {};
    __m256i bits = _mm256_setzero_si256();
    __m256i bit = one;
    __m256i top = _mm256_set1_epi32(-1);
    for (int l = 0; l < STEPS; l += 8) {
        if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(steps.lower[l].reach), top))) == 0)
            break;
        for (int j = l; j < l + 8; ++j) {
            const __m256i h = heights(steps.lowerColumns, j, _mm256_add_epi32(shift, _mm256_set1_epi32(j)), walks.texel[0][j]);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(walks.end[0][j]), _mm256_add_epi32(h, lowerEnd));
            bits = _mm256_or_si256(bits, _mm256_and_si256(_mm256_cmpgt_epi32(h, top), bit));
            bit = _mm256_add_epi32(bit, bit);
            top = _mm256_max_epi32(top, h);
        }
        words[l >> 5] = bits;
        if ((l + 8) % 32 == 0) {
            bits = _mm256_setzero_si256();
            bit = one;
        }
    }
    storeBits(words, walks.paints[0]);

    for (__m256i& word : words)
        word = _mm256_setzero_si256();
    bits = _mm256_setzero_si256();
    bit = one;
    __m256i bottom = _mm256_set1_epi32(1);
    for (int e = 0; e < STEPS; e += 8) {
        if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(bottom, _mm256_set1_epi32(steps.upper[e].reach)))) == 0)
            break;
        for (int j = e; j < e + 8; ++j) {
            const __m256i h = heights(steps.upperColumns, j, _mm256_sub_epi32(shift, _mm256_set1_epi32(j)), walks.texel[1][j]);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(walks.end[1][j]), _mm256_add_epi32(h, horizon));
            bits = _mm256_or_si256(bits, _mm256_and_si256(_mm256_cmpgt_epi32(bottom, h), bit));
            bit = _mm256_add_epi32(bit, bit);
            bottom = _mm256_min_epi32(bottom, h);
        }
        words[e >> 5] = bits;
        if ((e + 8) % 32 == 0) {
            bits = _mm256_setzero_si256();
            bit = one;
        }
    }
    storeBits(words, walks.paints[1]);
}

#undef AVX2
#endif

#ifdef __wasm_simd128__
// As the AVX2 walks, the eight lines in two vectors of four, taken together a step at a
// time: each step's row, wave and sine are splatted once for both, and a block of eight
// steps is taken while any of the eight lines would still take its first step.
void walkLinesWasm(const LandscapeSteps& steps, const std::uint8_t* texture, const LandscapeLine* values,
                   std::int32_t first, LandscapeWalks& walks)
{
    const v128_t rowMask = wasm_i32x4_splat(0xFF00);
    const v128_t columnMask = wasm_i32x4_splat(255);
    const v128_t one = wasm_i32x4_splat(1);
    v128_t lineRow[2], shift[2], horizon[2], lowerEnd[2];
    for (int h = 0; h < 2; ++h) {
        const LandscapeLine* v = values + 4 * h;
        lineRow[h] = wasm_i32x4_shl(wasm_i32x4_add(wasm_i32x4_splat(first + 4 * h), wasm_i32x4_make(0, 1, 2, 3)), 8);
        shift[h] = wasm_i32x4_make(v[0].textureShift, v[1].textureShift, v[2].textureShift, v[3].textureShift);
        horizon[h] = wasm_i32x4_make(v[0].horizon, v[1].horizon, v[2].horizon, v[3].horizon);
        wasm_v128_store(walks.start + 4 * h, horizon[h]);
        lowerEnd[h] = wasm_i32x4_add(horizon[h], one);
    }
    // The heights of a step on four lines (row and column of its texels, its wave and sine
    // splatted), texels stored.
    const auto heights = [&](v128_t row, v128_t column, v128_t wave, v128_t sine, std::uint32_t* texel) {
        const v128_t p = wasm_v128_or(wasm_v128_and(row, rowMask), wasm_v128_and(column, columnMask));
        wasm_v128_store(texel, p);
        // Each texel loaded straight into the low byte of its lane.
        v128_t value = wasm_i32x4_splat(0);
        value = wasm_v128_load8_lane(texture + wasm_u32x4_extract_lane(p, 0), value, 0);
        value = wasm_v128_load8_lane(texture + wasm_u32x4_extract_lane(p, 1), value, 4);
        value = wasm_v128_load8_lane(texture + wasm_u32x4_extract_lane(p, 2), value, 8);
        value = wasm_v128_load8_lane(texture + wasm_u32x4_extract_lane(p, 3), value, 12);
        return wasm_i32x4_add(wave, wasm_i32x4_shr(wasm_i32x4_mul(value, sine), 18));
    };
    // Words of 32 steps' bits, [32-step word][half], into the lines' 64-step words.
    const auto storeBits = [&](const v128_t (&words)[STEPS / 32][2], std::uint64_t (*paints)[LANDSCAPE_GROUP]) {
        for (int w = 0; w < 2; ++w)
            for (int h = 0; h < 2; ++h) {
                wasm_v128_store(paints[w] + 4 * h, wasm_i32x4_shuffle(words[2 * w][h], words[2 * w + 1][h], 0, 4, 1, 5));
                wasm_v128_store(paints[w] + 4 * h + 2, wasm_i32x4_shuffle(words[2 * w][h], words[2 * w + 1][h], 2, 6, 3, 7));
            }
    };

    v128_t words[STEPS / 32][2] = {};
    v128_t bits[2] = {wasm_i32x4_splat(0), wasm_i32x4_splat(0)};
    v128_t bit = one;
    v128_t top[2] = {wasm_i32x4_splat(-1), wasm_i32x4_splat(-1)};
    for (int l = 0; l < STEPS; l += 8) {
        const v128_t reach = wasm_i32x4_splat(steps.lower[l].reach);
        if (!wasm_v128_any_true(wasm_v128_or(wasm_i32x4_gt(reach, top[0]), wasm_i32x4_gt(reach, top[1]))))
            break;
        for (int j = l; j < l + 8; ++j) {
            const v128_t rowOffset = wasm_i32x4_splat(steps.lowerColumns.rowOffset[j]);
            const v128_t wave = wasm_i32x4_splat(steps.lowerColumns.wave[j]);
            const v128_t sine = wasm_i32x4_splat(steps.lowerColumns.sine[j]);
            const v128_t step = wasm_i32x4_splat(j);
            for (int h = 0; h < 2; ++h) {
                const v128_t height = heights(wasm_i32x4_add(rowOffset, lineRow[h]), wasm_i32x4_add(shift[h], step), wave, sine,
                                              walks.texel[0][j] + 4 * h);
                wasm_v128_store(walks.end[0][j] + 4 * h, wasm_i32x4_add(height, lowerEnd[h]));
                bits[h] = wasm_v128_or(bits[h], wasm_v128_and(wasm_i32x4_gt(height, top[h]), bit));
                top[h] = wasm_i32x4_max(top[h], height);
            }
            bit = wasm_i32x4_add(bit, bit);
        }
        words[l >> 5][0] = bits[0];
        words[l >> 5][1] = bits[1];
        if ((l + 8) % 32 == 0) {
            bits[0] = bits[1] = wasm_i32x4_splat(0);
            bit = one;
        }
    }
    storeBits(words, walks.paints[0]);

    for (auto& word : words)
        word[0] = word[1] = wasm_i32x4_splat(0);
    bits[0] = bits[1] = wasm_i32x4_splat(0);
    bit = one;
    v128_t bottom[2] = {one, one};
    for (int e = 0; e < STEPS; e += 8) {
        const v128_t reach = wasm_i32x4_splat(steps.upper[e].reach);
        if (!wasm_v128_any_true(wasm_v128_or(wasm_i32x4_gt(bottom[0], reach), wasm_i32x4_gt(bottom[1], reach))))
            break;
        for (int j = e; j < e + 8; ++j) {
            const v128_t rowOffset = wasm_i32x4_splat(steps.upperColumns.rowOffset[j]);
            const v128_t wave = wasm_i32x4_splat(steps.upperColumns.wave[j]);
            const v128_t sine = wasm_i32x4_splat(steps.upperColumns.sine[j]);
            const v128_t step = wasm_i32x4_splat(j);
            for (int h = 0; h < 2; ++h) {
                const v128_t height = heights(wasm_i32x4_add(rowOffset, lineRow[h]), wasm_i32x4_sub(shift[h], step), wave, sine,
                                              walks.texel[1][j] + 4 * h);
                wasm_v128_store(walks.end[1][j] + 4 * h, wasm_i32x4_add(height, horizon[h]));
                bits[h] = wasm_v128_or(bits[h], wasm_v128_and(wasm_i32x4_gt(bottom[h], height), bit));
                bottom[h] = wasm_i32x4_min(bottom[h], height);
            }
            bit = wasm_i32x4_add(bit, bit);
        }
        words[e >> 5][0] = bits[0];
        words[e >> 5][1] = bits[1];
        if ((e + 8) % 32 == 0) {
            bits[0] = bits[1] = wasm_i32x4_splat(0);
            bit = one;
        }
    }
    storeBits(words, walks.paints[1]);
}
#endif

} // namespace

void walkLandscapeLines(const LandscapeTables& tables, const LandscapeSteps& steps, const LandscapeLine* values,
                        std::int32_t first, LandscapeWalks& walks, bool simd)
{
    const std::uint8_t* texture = tables.cloudTexture.data();
#if defined(DEMO_AVX2)
    if (simd && simdHasAvx2())
        return walkLinesAvx2(steps, texture, values, first, walks);
#elif defined(__wasm_simd128__)
    if (simd)
        return walkLinesWasm(steps, texture, values, first, walks);
#else
    (void)simd;
#endif
    walkLinesOneByOne(steps, texture, values, first, walks);
}

namespace {

// How the run pass fills its blocks: the colour as the shade table holds it, then written
// whole blocks at a time.
struct PlainBlocks {
    using Colour = Pixel;
    static Colour load(const Pixel* shade) { return *shade; }
    static void store(Pixel* block, Colour colour) { fillBlock(block, colour); }
};

#ifdef DEMO_AVX2
// The colour broadcast straight from the table into the register that fills the block.
struct Avx2Blocks {
    using Colour = __m128i;
    __attribute__((target("avx2"))) static Colour load(const Pixel* shade)
    {
        return _mm_castps_si128(_mm_broadcast_ss(reinterpret_cast<const float*>(shade)));
    }
    __attribute__((target("avx2"))) static void store(Pixel* block, Colour colour)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(block), colour);
    }
};
#endif

#ifdef __wasm_simd128__
struct WasmBlocks {
    using Colour = v128_t;
    static Colour load(const Pixel* shade) { return wasm_v128_load32_splat(shade); }
    static void store(Pixel* block, Colour colour) { wasm_v128_store(block, colour); }
};
#endif

// The runs of line k of the walks' group, in step order for each surface. The light index
// is the 16-bit sum of the texel's slope and the line's offset.
template <class Blocks>
__attribute__((always_inline)) inline LandscapeSpan drawRuns(const LandscapeTables& tables, const LandscapeWalks& walks,
                                                             std::int32_t first, int k, Pixel* line)
{
    static_assert(RUN_BLOCK == 4, "a block is one register of four pixels");
    const StepTables t(tables);
    const std::uint32_t* rows = tables.shadeRows.data();
    const auto colour = [&t, rows](unsigned p, unsigned lightOffset) __attribute__((always_inline)) {
        const unsigned level = t.light[static_cast<std::uint16_t>(t.slopes[p] + lightOffset)];
        return Blocks::load(t.shade + (rows[p] + level));
    };
    const unsigned lineRow = static_cast<unsigned>(first + k) << 8;

    // Positions are unsigned (they lie within the line), so they need no widening to address it.
    unsigned from = static_cast<unsigned>(walks.start[k]);
    for (int word = 0; word < 2; ++word) {
        const std::uint32_t* texel = &walks.texel[0][64 * word][k];
        const std::int32_t* end = &walks.end[0][64 * word][k];
        const unsigned offset = lineRow + 64u * static_cast<unsigned>(word);
        for (std::uint64_t bits = walks.paints[0][word][k]; bits != 0; bits &= bits - 1) {
            const unsigned l = static_cast<unsigned>(__builtin_ctzll(bits));
            const typename Blocks::Colour c = colour(texel[LANDSCAPE_GROUP * l], offset + l);
            const unsigned to = static_cast<unsigned>(end[LANDSCAPE_GROUP * l]);
            do { // as fillLowerRun
                Blocks::store(line + from, c);
                from += RUN_BLOCK;
            } while (from < to);
            from = to;
        }
    }
    const int last = static_cast<int>(from) - 1;

    unsigned to = static_cast<unsigned>(walks.start[k]) + 1;
    for (int word = 0; word < 2; ++word) {
        const std::uint32_t* texel = &walks.texel[1][64 * word][k];
        const std::int32_t* end = &walks.end[1][64 * word][k];
        const unsigned offset = lineRow - 64u * static_cast<unsigned>(word);
        for (std::uint64_t bits = walks.paints[1][word][k]; bits != 0; bits &= bits - 1) {
            const unsigned e = static_cast<unsigned>(__builtin_ctzll(bits));
            const typename Blocks::Colour c = colour(texel[LANDSCAPE_GROUP * e], offset - e);
            const unsigned from = static_cast<unsigned>(end[LANDSCAPE_GROUP * e]);
            do { // as fillUpperRun
                to -= RUN_BLOCK;
                Blocks::store(line + to, c);
            } while (to > from);
            to = from;
        }
    }
    return {static_cast<int>(to), last};
}

#ifdef DEMO_AVX2
__attribute__((target("avx2,bmi,bmi2"))) LandscapeSpan drawRunsAvx2(const LandscapeTables& tables, const LandscapeWalks& walks,
                                                                    std::int32_t first, int k, Pixel* line)
{
    return drawRuns<Avx2Blocks>(tables, walks, first, k, line);
}
#endif

} // namespace

LandscapeSpan drawWalkedSurfaces(const LandscapeTables& tables, const LandscapeWalks& walks, std::int32_t first, int k,
                                 Pixel* line)
{
#ifdef DEMO_AVX2
    if (simdHasAvx2())
        return drawRunsAvx2(tables, walks, first, k, line);
#endif
#ifdef __wasm_simd128__
    return drawRuns<WasmBlocks>(tables, walks, first, k, line);
#else
    return drawRuns<PlainBlocks>(tables, walks, first, k, line);
#endif
}

LandscapeFrame landscapeFrame(float t)
{
    LandscapeFrame frame;
    frame.frameMs = truncToInt(t * 1000.0);
    const std::int32_t ms = frame.frameMs;
    frame.phaseA = phase(ms, -0.015f);
    frame.phaseB = phase(ms, 0.045f);
    frame.phaseC = phase(ms, 0.08f);
    frame.phaseD = phase(ms, -0.02f);
    frame.backgroundShift = truncToInt((std::cos(ms * static_cast<double>(0.0005f)) + 1.0) * 30.0);
    return frame;
}

LandscapeLine landscapeLine(const LandscapeTables& tables, const LandscapeFrame& frame, std::int32_t i)
{
    const auto& sinT = tables.sinTable;
    const auto& cosT = tables.cosTable;
    const int horizon = ((cosT[(i - frame.phaseB) & 255] - sinT[((i >> 1) - frame.phaseA) & 255]) >> 12) + 240;
    const int shift = ((cosT[(frame.phaseB - (i >> 2)) & 255] - sinT[(i - frame.phaseD) & 255] +
                        sinT[((i >> 1) + frame.phaseA) & 255]) >> 11) + 128;
    return {horizon, static_cast<std::uint8_t>(shift)};
}

LandscapeSteps landscapeSteps(const LandscapeTables& tables, const LandscapeFrame& frame)
{
    LandscapeSteps steps;
    // A step's bump grows with its texel (the lower sines are >= 0, the upper ones <= 0), so
    // the brightest texel bounds every step's reach.
    const int brightest = brightestTexel(tables.cloudTexture.data());
    int lowerReach = INT_MIN;
    int upperReach = INT_MAX;
    for (int k = STEPS - 1; k >= 0; --k) {
        LandscapeStep& lower = steps.lower[k];
        const int lowerRow = tables.cosTable[((k >> 1) - frame.phaseC) & 255] + tables.sinTable[(frame.phaseA + k) & 255];
        lower.rowOffset = static_cast<std::uint32_t>((lowerRow >> 12) & 255) << 8;
        lower.wave = tables.waveTable[k];
        lower.sine = tables.sinTable[k];
        lowerReach = std::max(lowerReach, lower.wave + ((brightest * lower.sine) >> 18));
        lower.reach = lowerReach;

        LandscapeStep& upper = steps.upper[k];
        const int m = 255 - k;
        const int upperRow = tables.cosTable[-(frame.phaseC + (k >> 1)) & 255] + tables.sinTable[(frame.phaseA - k) & 255];
        upper.rowOffset = static_cast<std::uint32_t>((upperRow >> 12) & 255) << 8;
        upper.wave = 1 + tables.waveTable[m];
        upper.sine = tables.sinTable[m];
        upperReach = std::min(upperReach, upper.wave + ((brightest * upper.sine) >> 18));
        upper.reach = upperReach;
    }
    for (int k = 0; k < STEPS; ++k) {
        const auto copy = [k](const LandscapeStep& step, LandscapeSteps::Columns& columns) {
            columns.rowOffset[k] = static_cast<std::int32_t>(step.rowOffset);
            columns.wave[k] = step.wave;
            columns.sine[k] = step.sine;
        };
        copy(steps.lower[k], steps.lowerColumns);
        copy(steps.upper[k], steps.upperColumns);
    }
    // After the last step: heights relative to the horizon stay far inside the int range.
    steps.lower[STEPS] = LandscapeStep{0, 0, 0, INT_MIN};
    steps.upper[STEPS] = LandscapeStep{0, 0, 0, INT_MAX};
    return steps;
}

// Texel p = 256 * ((row + i) mod 256) + column; heights h = horizon + wave + (T[p] * sine) >> 18
// stay within 105..373, inside the line. Each surface runs in two passes: the first (walkLower,
// walkUpper) finds the steps that paint (about a third) and where their runs end; the second
// looks up their colours and fills the runs.
std::int32_t drawLowerSurface(const LandscapeTables& tables, const LandscapeSteps& steps,
                              const LandscapeLine& values, std::int32_t i, Pixel* line)
{
    const StepTables t(tables);
    const unsigned lineRow = static_cast<unsigned>(i) << 8;
    const unsigned shift = values.textureShift;
    Runs runs;
    int top = -1; // relative to the horizon
    const int count = walkLower(steps, t.texture, lineRow, shift, runs, top);

    int from = values.horizon;
    for (int k = 0; k < count; ++k) {
        const unsigned p = runs.texel[k] & 0xFFFF;
        const Pixel colour = t.colour(p, lineRow + (runs.texel[k] >> 16));
        const int to = values.horizon + runs.end[k] + 1;
        fillLowerRun(line, from, to, colour);
        from = to;
    }
    return values.horizon + top;
}

std::int32_t drawUpperSurface(const LandscapeTables& tables, const LandscapeSteps& steps,
                              const LandscapeLine& values, std::int32_t i, Pixel* line)
{
    const StepTables t(tables);
    const unsigned lineRow = static_cast<unsigned>(i) << 8;
    const unsigned shift = values.textureShift;
    Runs runs;
    int bottom = 1; // relative to the horizon
    const int count = walkUpper(steps, t.texture, lineRow, shift, runs, bottom);

    int to = values.horizon + 1;
    for (int k = 0; k < count; ++k) {
        const unsigned p = runs.texel[k] & 0xFFFF;
        const Pixel colour = t.colour(p, lineRow - (runs.texel[k] >> 16));
        const int from = values.horizon + runs.end[k];
        fillUpperRun(line, from, to, colour);
        to = from;
    }
    return values.horizon + bottom;
}

void drawLineBackground(const LandscapeTables& tables, const LandscapeFrame& frame, std::int32_t i,
                        std::int32_t from, std::int32_t to, Pixel* line)
{
    // The grid moves one line every 64 ms; the row wraps mod 256 whatever the sign of ms.
    const unsigned row = (static_cast<unsigned>(frame.frameMs >> 6) + static_cast<unsigned>(i)) & 255;
    const Pixel* colours = tables.heightColours.data() + row * 256;
    if (to - from <= 16) { // the picture's ranges are mostly a few entries
        for (int x = from; x < to; ++x)
            line[x] = colours[(frame.backgroundShift + x) & 255];
        return;
    }
    for (int x = from; x < to;) {
        const int column = (frame.backgroundShift + x) & 255;
        const int count = std::min(256 - column, to - x);
        std::memcpy(line + x, colours + column, static_cast<std::size_t>(count) * sizeof(Pixel));
        x += count;
    }
}

namespace {

// Row ((ms >> 6) + i) mod 256 of the wrapped colours, where entry x of line i has its colour at
// column (backgroundShift + x) mod 256, followed by the next 15.
const Pixel* wrappedRow(const LandscapeTables& tables, const LandscapeFrame& frame, std::int32_t i)
{
    const unsigned row = (static_cast<unsigned>(frame.frameMs >> 6) + static_cast<unsigned>(i)) & 255;
    return tables.wrappedColours.data() + row * LANDSCAPE_WRAPPED_ROW;
}

} // namespace

void drawBackgroundBelow(const LandscapeTables& tables, const LandscapeFrame& frame, std::int32_t i,
                         std::int32_t from, std::int32_t to, Pixel* line)
{
    if (to - from > LANDSCAPE_BACKGROUND_BLOCK || to < LANDSCAPE_BACKGROUND_BLOCK)
        return drawLineBackground(tables, frame, i, from, to, line);
    const int start = to - LANDSCAPE_BACKGROUND_BLOCK;
    copySixteenPixels(line + start, wrappedRow(tables, frame, i) + ((frame.backgroundShift + start) & 255));
}

void drawBackgroundAbove(const LandscapeTables& tables, const LandscapeFrame& frame, std::int32_t i,
                         std::int32_t from, std::int32_t to, Pixel* line)
{
    if (to - from > LANDSCAPE_BACKGROUND_BLOCK || from > LANDSCAPE_LINE_LENGTH - LANDSCAPE_BACKGROUND_BLOCK)
        return drawLineBackground(tables, frame, i, from, to, line);
    copySixteenPixels(line + from, wrappedRow(tables, frame, i) + ((frame.backgroundShift + from) & 255));
}
