#include "effects/landscape_tables.h"

#include "canvas/numeric.h"
#include "canvas/pixel_rows.h"
#include "canvas/simd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef DEMO_AVX2
#include <immintrin.h>
#endif
#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace {

constexpr std::int32_t CLOUD_ROW = 512;

// interference[k * 512 + c] = trunc(sin(k s) * sin((k + c) s) * cos(c s) * 127 + 128) with
// s the float 2 pi / 128; the three factors are looked up from per-angle caches, which
// gives the same doubles as calling sin and cos for every cell.
void buildInterferenceTable(std::uint8_t* table)
{
    const double s2 = 0.049087387f;
    double sinK[1024];
    double cosC[CLOUD_ROW];
    for (int k = 0; k < 1024; ++k)
        sinK[k] = std::sin(k * s2);
    for (int c = 0; c < CLOUD_ROW; ++c)
        cosC[c] = std::cos(c * s2);
    for (int k = 0; k < CLOUD_ROW; ++k)
        for (int c = 0; c < CLOUD_ROW; ++c)
            table[k * CLOUD_ROW + c] = static_cast<std::uint8_t>(truncToInt(sinK[k] * sinK[k + c] * cosC[c] * 127.0 + 128.0));
}

// Heights: random 0..63, ridges of 255 on every 16th row and column, four smoothing passes;
// then the palette from the smoothed heights, then the heights halved, then their colours.
void buildHeightField(LandscapeTables& tables, Random& random)
{
    std::uint8_t* field = tables.heightField.data();
    for (int p = 0; p < LANDSCAPE_TABLE_SIZE; ++p)
        field[p] = static_cast<std::uint8_t>(random.rand() & 63);
    for (int g = 0; g < 256; g += 16) {
        for (int k = 0; k < 256; ++k) {
            field[g * 256 + k] = 255;
            field[k * 256 + g] = 255;
        }
    }
    for (int pass = 0; pass < 4; ++pass)
        smoothLinearWrap(field, LANDSCAPE_TABLE_SIZE, 256);

    for (int n = 0; n < 256; ++n) {
        const bool ramp = n < 64;
        tables.heightPalette[n * 3 + 0] = static_cast<std::uint8_t>(ramp ? 3 * n : 63);
        tables.heightPalette[n * 3 + 1] = static_cast<std::uint8_t>(ramp ? 4 * n : 63);
        tables.heightPalette[n * 3 + 2] = static_cast<std::uint8_t>(ramp ? n : 63);
    }

    for (int p = 0; p < LANDSCAPE_TABLE_SIZE; ++p) {
        field[p] = static_cast<std::uint8_t>(field[p] >> 1);
        tables.heightColours[p] = field[p] * 0x30301u;
    }
}

void buildBackgroundBlocks(LandscapeTables& tables)
{
    for (int r = 0; r < 256; ++r) {
        for (int c = 0; c < 256; ++c) {
            std::uint32_t sums[3] = {};
            for (int row = r; row <= r + 1; ++row)
                for (int column = c; column < c + 4; ++column)
                    for (int channel = 0; channel < 3; ++channel)
                        sums[channel] += (tables.heightColours[(row & 255) * 256 + (column & 255)] >> (8 * channel)) & 0xFF;
            tables.backgroundBlocks[(c & 3) * 16384 + (r & 1) * 8192 + (c >> 2) * 128 + (r >> 1)] = makePixel(sums[0] >> 3, sums[1] >> 3, sums[2] >> 3, 255);
        }
    }
}

// 255 at the centre (128, 128), else max(0, trunc(255 - 2 sqrt(j^2 + 8 k^2))) for row
// offset j and column offset k: an ellipse eight times narrower across than down.
void buildLightMap(std::uint8_t* lightMap)
{
    for (int r = 0; r < 256; ++r) {
        for (int c = 0; c < 256; ++c) {
            const int j = r - 128;
            const int k = c - 128;
            const int x = j * j + 8 * k * k;
            const int value = x == 0 ? 255 : std::max(0, truncToInt(255.0 - 2.0 * std::sqrt(static_cast<double>(x))));
            lightMap[r * 256 + c] = static_cast<std::uint8_t>(value);
        }
    }
}

void buildTrigTables(LandscapeTables& tables)
{
    const double s = 0.024543693f; // the float 2 pi / 256, a little above the exact value
    for (int k = 0; k < 256; ++k)
        tables.sinTable[k] = truncToInt(std::sin(k * s) * 65535.0);
    for (int k = 0; k < 256; ++k)
        tables.cosTable[k] = truncToInt(std::cos(k * s) * 65535.0);
    for (int k = 0; k < 256; ++k)
        tables.waveTable[k] = (tables.sinTable[k] * 40) >> 16;
}

// shade[L * 256 + e]: each palette component c of entry e becomes min(2 * (c * L / 256), 255);
// component 0 goes to bits 16-23 (blue), 1 to bits 8-15 (green), 2 to bits 0-7 (red).
void buildShadeTable(LandscapeTables& tables)
{
    for (std::uint32_t level = 0; level < 256; ++level) {
        for (std::uint32_t entry = 0; entry < 256; ++entry) {
            std::uint32_t s[3];
            for (int i = 0; i < 3; ++i)
                s[i] = std::min(2u * ((tables.heightPalette[entry * 3 + i] * level) >> 8), 255u);
            tables.shadeTable[level * 256 + entry] = (s[0] << 16) | (s[1] << 8) | s[2];
            tables.shadeByEntry[entry * 256 + level] = tables.shadeTable[level * 256 + entry];
        }
    }
}

// out[c] = a[c] * b[c] / 256 for one row of 256 texels.
[[maybe_unused]] void multiplyRow(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b, std::uint8_t* __restrict out)
{
    for (int c = 0; c < 256; ++c)
        out[c] = static_cast<std::uint8_t>((a[c] * b[c]) >> 8);
}

// One slope row: out[j] = 2 * (256 * (above[j] - below[j]) + (row[j - 1] - row[j + 1])) + 7296
// mod 65,536, where wrapped[k] = row[(k - 1) mod 256] (258 entries) so no entry needs a wrap.
[[maybe_unused]] void slopeRow(const std::uint8_t* __restrict above, const std::uint8_t* __restrict wrapped,
              const std::uint8_t* __restrict below, std::uint16_t* __restrict out)
{
    for (int j = 0; j < 256; ++j) {
        const auto plus = static_cast<std::uint16_t>(512u * above[j] + 2u * wrapped[j] + 7296u);
        const auto minus = static_cast<std::uint16_t>(512u * below[j] + 2u * wrapped[j + 2]);
        out[j] = static_cast<std::uint16_t>(plus - minus);
    }
}

#ifdef DEMO_AVX2
#define AVX2 __attribute__((target("avx2")))

// 16 bytes from p in 16-bit lanes.
AVX2 inline __m256i widen(const std::uint8_t* p)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// multiplyRow, 32 texels a step: the products in 16-bit lanes (at most 255 * 255), shifted,
// packed back to bytes (packing works per 128-bit half, hence the permutation).
AVX2 void multiplyRowAvx2(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b, std::uint8_t* __restrict out)
{
    for (int c = 0; c < 256; c += 32) {
        const __m256i first = _mm256_srli_epi16(_mm256_mullo_epi16(widen(a + c), widen(b + c)), 8);
        const __m256i second = _mm256_srli_epi16(_mm256_mullo_epi16(widen(a + c + 16), widen(b + c + 16)), 8);
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c), packed);
    }
}

// slopeRow, 16 entries a step, in 16-bit lanes, which wrap mod 65,536 as the entries do.
AVX2 void slopeRowAvx2(const std::uint8_t* __restrict above, const std::uint8_t* __restrict wrapped,
                       const std::uint8_t* __restrict below, std::uint16_t* __restrict out)
{
    const __m256i bias = _mm256_set1_epi16(7296);
    for (int j = 0; j < 256; j += 16) {
        const __m256i plus = _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(widen(above + j), 9), _mm256_slli_epi16(widen(wrapped + j), 1)), bias);
        const __m256i minus = _mm256_add_epi16(_mm256_slli_epi16(widen(below + j), 9), _mm256_slli_epi16(widen(wrapped + j + 2), 1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), _mm256_sub_epi16(plus, minus));
    }
}

#undef AVX2
#endif

#ifdef __wasm_simd128__
// multiplyRow and slopeRow in WebAssembly SIMD, as the AVX2 forms with 16 entries a step.
void multiplyRowWasm(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b, std::uint8_t* __restrict out)
{
    for (int c = 0; c < 256; c += 16) {
        const v128_t x = wasm_v128_load(a + c);
        const v128_t y = wasm_v128_load(b + c);
        const v128_t low = wasm_u16x8_shr(wasm_u16x8_extmul_low_u8x16(x, y), 8);
        const v128_t high = wasm_u16x8_shr(wasm_u16x8_extmul_high_u8x16(x, y), 8);
        wasm_v128_store(out + c, wasm_u8x16_narrow_i16x8(low, high));
    }
}

void slopeRowWasm(const std::uint8_t* __restrict above, const std::uint8_t* __restrict wrapped,
                  const std::uint8_t* __restrict below, std::uint16_t* __restrict out)
{
    const v128_t bias = wasm_i16x8_splat(7296);
    for (int j = 0; j < 256; j += 16) {
        const v128_t up = wasm_v128_load(above + j);
        const v128_t left = wasm_v128_load(wrapped + j);
        const v128_t down = wasm_v128_load(below + j);
        const v128_t right = wasm_v128_load(wrapped + j + 2);
        const auto half = [&](v128_t (*widen)(v128_t)) {
            const v128_t plus = wasm_i16x8_add(wasm_i16x8_add(wasm_i16x8_shl(widen(up), 9), wasm_i16x8_shl(widen(left), 1)), bias);
            const v128_t minus = wasm_i16x8_add(wasm_i16x8_shl(widen(down), 9), wasm_i16x8_shl(widen(right), 1));
            return wasm_i16x8_sub(plus, minus);
        };
        wasm_v128_store(out + j, half(wasm_u16x8_extend_low_u8x16));
        wasm_v128_store(out + j + 8, half(wasm_u16x8_extend_high_u8x16));
    }
}
#endif

} // namespace

LandscapeTables::LandscapeTables(Random& random)
    : heightField(LANDSCAPE_TABLE_SIZE), heightColours(LANDSCAPE_TABLE_SIZE), wrappedColours(256 * LANDSCAPE_WRAPPED_ROW),
      backgroundBlocks(LANDSCAPE_TABLE_SIZE),
      shadeTable(LANDSCAPE_TABLE_SIZE), shadeByEntry(LANDSCAPE_TABLE_SIZE), shadeRows(LANDSCAPE_TABLE_SIZE),
      lightMap(LANDSCAPE_TABLE_SIZE), cloudTexture(LANDSCAPE_TABLE_SIZE), slopeTable(LANDSCAPE_TABLE_SIZE),
      cloudNoise(LANDSCAPE_CLOUD_TABLE_SIZE), interference(LANDSCAPE_CLOUD_TABLE_SIZE)
{
    buildHeightField(*this, random);
    buildBackgroundBlocks(*this);
    buildCloudNoise(cloudNoise.data(), random);
    buildInterferenceTable(interference.data());
    animateCloudTexture(*this, cloudTexture.data(), 0);
    buildLightMap(lightMap.data());
    buildTrigTables(*this);
    buildShadeTable(*this);
    for (int p = 0; p < LANDSCAPE_TABLE_SIZE; ++p)
        shadeRows[p] = static_cast<std::uint32_t>(heightField[p]) << 8;
    for (int row = 0; row < 256; ++row)
        for (int column = 0; column < LANDSCAPE_WRAPPED_ROW; ++column)
            wrappedColours[row * LANDSCAPE_WRAPPED_ROW + column] = heightColours[row * 256 + (column & 255)];
}

void smoothLinearWrap(std::uint8_t* cells, std::int32_t size, std::int32_t row)
{
    const std::int32_t mask = size - 1;
    // The left neighbour is the cell just written (the last cell, still old, for cell 0);
    // keeping it in a register spares the chain a store-to-load round trip per cell.
    int left = cells[mask];
    auto update = [&](std::int32_t p, int above, int right, int below) {
        left = (above + left + right + below) / 4;
        cells[p] = static_cast<std::uint8_t>(left);
    };
    for (std::int32_t p = 0; p < row; ++p)
        update(p, cells[(p - row) & mask], cells[p + 1], cells[p + row]);
    for (std::int32_t p = row; p < size - row; ++p)
        update(p, cells[p - row], cells[p + 1], cells[p + row]);
    for (std::int32_t p = size - row; p < size; ++p)
        update(p, cells[p - row], cells[(p + 1) & mask], cells[(p + row) & mask]);
}

void buildCloudNoise(std::uint8_t* noise, Random& random)
{
    random.srand(0);
    for (int p = 0; p < LANDSCAPE_CLOUD_TABLE_SIZE; ++p)
        noise[p] = static_cast<std::uint8_t>(random.rand() & 255);
    for (int pass = 0; pass < 16; ++pass)
        smoothLinearWrap(noise, LANDSCAPE_CLOUD_TABLE_SIZE, CLOUD_ROW);
    for (int p = 0; p < LANDSCAPE_CLOUD_TABLE_SIZE; ++p)
        noise[p] = clampByte(2 * noise[p] - 64);
}

CloudWindows cloudWindows(std::int32_t ms)
{
    // Each coordinate truncates a value that is at least 1, whatever ms is.
    const double m = ms;
    const std::int32_t rowA = truncToInt(std::sin(m * 0.0004f) * 127.0 + 128.0);
    const std::int32_t colA = truncToInt(std::cos(m * 0.0003f) * 127.0 + 192.0);
    const std::int32_t rowB = truncToInt(std::sin(m * -0.0008f) * 127.0 + 128.0);
    const std::int32_t colB = truncToInt(std::cos(m * -0.0005f) * 127.0 + 128.0);
    return {rowA * CLOUD_ROW + colA, rowB * CLOUD_ROW + colB};
}

void animateCloudTexture(const LandscapeTables& tables, std::uint8_t* texture, std::int32_t ms)
{
    const std::uint8_t* interferenceCells = tables.interference.data();
    const std::uint8_t* cloudNoiseCells = tables.cloudNoise.data();
    const CloudWindows windows = cloudWindows(ms);
#if defined(DEMO_AVX2)
    const auto multiply = simdHasAvx2() ? multiplyRowAvx2 : multiplyRow;
#elif defined(__wasm_simd128__)
    const auto multiply = multiplyRowWasm;
#else
    const auto multiply = multiplyRow;
#endif
    for (int r = 0; r < 256; ++r)
        multiply(interferenceCells + windows.b + r * CLOUD_ROW, cloudNoiseCells + windows.a + r * CLOUD_ROW, texture + r * 256);
}

void buildSlopeTable(const std::uint8_t* texture, std::uint16_t* slopes)
{
#if defined(DEMO_AVX2)
    const auto slope = simdHasAvx2() ? slopeRowAvx2 : slopeRow;
#elif defined(__wasm_simd128__)
    const auto slope = slopeRowWasm;
#else
    const auto slope = slopeRow;
#endif
    std::uint8_t wrapped[258];
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t* row = texture + i * 256;
        wrapped[0] = row[255];
#ifdef __wasm_simd128__
        // Expanded in place: the compiler's memcpy here is a call that copies a word at a time.
        __builtin_memcpy_inline(wrapped + 1, row, 256);
#else
        std::memcpy(wrapped + 1, row, 256);
#endif
        wrapped[257] = row[0];
        slope(texture + ((i - 1) & 255) * 256, wrapped, texture + ((i + 1) & 255) * 256, slopes + i * 256);
    }
}
