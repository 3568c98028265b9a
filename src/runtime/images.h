#pragma once
// The image table: 52 numbered slots filled once at start-up from PNG files under media/.
// Scenes and effects name images by slot. A file that does not load leaves its slot empty,
// and every blit from an empty slot draws nothing.

#include "canvas/bitmap.h"

#include <array>

constexpr int IMAGE_SLOT_COUNT = 52;

// The slots; all empty until loadImages. The table owns the buffers and never frees them.
std::array<Bitmap, IMAGE_SLOT_COUNT>& imageTable();

// Decodes one PNG file into slot (0..51) as Pixels; leaves the slot untouched on any failure.
void loadImage(int slot, const char* path);

// Loads the demo's 22 files into their slots, then creates the particle swarm (once).
void loadImages();
