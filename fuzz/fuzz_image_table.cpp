// Bytes as a picture file under media/, through the image table alone: read, checked against
// the per-file limits and the picture budget, decoded, into two slots in turn, so that the
// second load counts against what the first left. Nothing is drawn (fuzz_image draws), so a
// small input takes well under a millisecond. Afterwards the table must hold no more than the
// budget, and every slot it filled must have all its pixels.

#include "fuzz_support.h"

#include "runtime/images.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ImageTable table;
    const char* path = inputAsFile(data, size);
    table.load(SLOT_VELMORA, path);
    table.load(SLOT_BLUE_BACKGROUND, path);

    if (table.pixelsUsed() > IMAGE_PIXEL_BUDGET)
        std::abort();
    std::uint32_t seen = 0;
    for (const Bitmap& slot : table.slots()) {
        if (slot.pixels == nullptr)
            continue;
        if (slot.width <= 0 || slot.height <= 0 || slot.width > MAX_IMAGE_SIDE || slot.height > MAX_IMAGE_SIDE)
            std::abort();
        // The first and the last pixel: AddressSanitizer checks that the buffer holds them all.
        seen ^= slot.pixels[0] ^ slot.pixels[static_cast<std::size_t>(slot.width) * slot.height - 1];
    }
    return static_cast<int>(seen & 0);
}
