#pragma once
// The landscape's tables: fixed-point trigonometry, a 256x256 height field crossed by a
// ridge grid with its palette and background colours, a shade table, an elliptical light
// spot, and the drifting cloud texture with its slope table. The cloud texture is recomposed
// every frame from two 512x512 tables (smoothed noise and a sine interference pattern) built
// with the others.

#include "canvas/bitmap.h"
#include "canvas/random.h"

#include <array>
#include <cstdint>
#include <vector>

constexpr int LANDSCAPE_TABLE_SIZE = 65536;     // 256x256 tables, index row * 256 + column
constexpr int LANDSCAPE_CLOUD_TABLE_SIZE = 262144; // 512x512 tables, index row * 512 + column
constexpr int LANDSCAPE_WRAPPED_ROW = 272;          // a row of 256 and its first 16 entries again

struct LandscapeTables {
    // Builds every table, in an order that fixes the pseudo-random draws: the height field
    // draws 65,536 numbers from random as it stands; the cloud noise then reseeds it with 0
    // and draws 262,144 more.
    explicit LandscapeTables(Random& random);

    std::array<std::int32_t, 256> sinTable{};  // 16.16 fixed point, amplitude 65535, index mod 256
    std::array<std::int32_t, 256> cosTable{};  // 16.16 fixed point, amplitude 65535, index mod 256
    std::array<std::int32_t, 256> waveTable{}; // sine scaled to -40..39
    std::vector<std::uint8_t> heightField;     // 256x256 heights 0..67
    std::array<std::uint8_t, 256 * 3> heightPalette{}; // three components per height
    std::vector<Pixel> heightColours;          // 256x256 background colours, alpha 0
    // heightColours with each row followed by its first 16 entries (LANDSCAPE_WRAPPED_ROW a
    // row), so any 16 columns in a row, wrapping mod 256, lie side by side.
    std::vector<Pixel> wrappedColours;
    // Screen pixels of background alone: entry (c mod 4) * 16,384 + (r mod 2) * 8,192 +
    // (c / 4) * 128 + r / 2 is the mean (sum >> 3) of each channel of heightColours over rows r
    // and r + 1 and columns c to c + 3 (all mod 256), alpha 255. A frame reads the eighth of
    // one c mod 4 and r mod 2, where neighbouring screen columns lie side by side.
    std::vector<Pixel> backgroundBlocks;
    std::vector<Pixel> shadeTable;             // light level * 256 + palette entry, alpha 0
    std::vector<Pixel> shadeByEntry;           // shadeTable transposed: entry * 256 + light level
    std::vector<std::uint32_t> shadeRows;      // heightField[p] * 256: texel p's row of shadeByEntry
    std::vector<std::uint8_t> lightMap;        // 256x256 light spot, brightness 0..255
    std::vector<std::uint8_t> cloudTexture;    // 256x256 cloud values 0..254, recomposed per frame
    std::vector<std::uint16_t> slopeTable;     // 256x256 light-map offsets mod 65,536, rebuilt per frame
    std::vector<std::uint8_t> cloudNoise;      // 512x512 smoothed noise (buildCloudNoise)
    std::vector<std::uint8_t> interference;    // 512x512 sine interference pattern
};

// Where the two 256x256 windows into the 512x512 tables start for time ms: a into the
// cloud noise, b into the interference table (each row * 512 + column).
struct CloudWindows {
    std::int32_t a;
    std::int32_t b;
};
CloudWindows cloudWindows(std::int32_t ms);

// texture[r * 256 + c] = interference[b + r * 512 + c] * noise[a + r * 512 + c] / 256 for the
// windows of time ms (any int32), from the two 512x512 tables of tables.
void animateCloudTexture(const LandscapeTables& tables, std::uint8_t* texture, std::int32_t ms);

// slopes[i * 256 + j] = 2 * (256 * (T[i-1][j] - T[i+1][j]) + (T[i][j-1] - T[i][j+1])) + 7296,
// rows and columns wrapping mod 256: a light-map offset moved by the texture's slope. Kept mod
// 65,536, which is all the light-map index (offset + slope) mod 65,536 uses.
void buildSlopeTable(const std::uint8_t* texture, std::uint16_t* slopes);

// One smoothing pass over cells[0..size), size a power of two, in place and in index order:
// cell p becomes (cell[p - row] + cell[p - 1] + cell[p + 1] + cell[p + row]) / 4 with every
// index mod size, so the wrap runs through the table as one run (column 0's left neighbour
// is the last cell of the row above) and neighbours before p already hold this pass's values.
void smoothLinearWrap(std::uint8_t* cells, std::int32_t size, std::int32_t row);

// Fills 262,144 bytes with the cloud noise: random.srand(0), random low bytes, 16 smoothing
// passes, contrast stretch. The same bytes every time.
void buildCloudNoise(std::uint8_t* noise, Random& random);
