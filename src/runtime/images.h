#pragma once
// The image table: 52 numbered slots filled once at start-up from PNG files under media/
// (or the installed copy of it).
// Scenes and effects name images by slot. A file that does not load leaves its slot empty,
// and every blit from an empty slot draws nothing.

#include "canvas/bitmap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

constexpr int IMAGE_SLOT_COUNT = 52;

// The slots, all empty until loaded. The table owns the pixels of every slot it loaded until
// the process ends (or clearImages); effects keep views of them, never copies or ownership.
std::array<Bitmap, IMAGE_SLOT_COUNT>& imageTable();

// Reads one PNG file into slot (0..51) as Pixels; leaves the slot untouched on any failure.
void loadImage(int slot, const char* path);

// Loads the demo's 22 files from directory (media/ under the working directory unless told
// otherwise) into their slots, then creates the particle swarm (once).
void loadImages(const char* directory = "media");

// Empties every slot and releases the pixels the table loaded, so a test can start afresh.
void clearImages();

// A picture file turned into Pixels.
struct DecodedImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::unique_ptr<Pixel[]> pixels; // width * height Pixels, row by row, top row first
};

// The one step of loading that depends on the platform, supplied by the decoder the program
// links (SDL_image natively): decodes a whole picture file held in memory, keeping its
// per-pixel alpha (opaque when it has none). False, with image left empty, when the bytes are
// not a picture the decoder can read or there is no memory for it.
bool decodeImage(const std::uint8_t* bytes, std::size_t size, DecodedImage& image);
