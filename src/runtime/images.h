#pragma once
// The image table: 52 numbered slots filled once at start-up from PNG files under media/
// (or the installed copy of it).
// Scenes and effects name images by slot. A file that does not load leaves its slot empty,
// and every blit from an empty slot draws nothing.

#include "canvas/bitmap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

constexpr int IMAGE_SLOT_COUNT = 52;

// The slots something draws from (data/media_files.txt says which file goes where).
constexpr int SLOT_FLAMES_BACKGROUND = 1; // liekkielaein03.png: behind scene 6's flames
constexpr int SLOT_TUNNEL_TEXTURE = 4;    // lent-tex.png: the tunnel's 256x256 texture
constexpr int SLOT_VELMORA = 5;           // velmora.png: behind scenes 1 and 8
constexpr int SLOT_SWARM_BACKGROUND = 8;  // credits02.png: the picture the swarm pours over
constexpr int SLOT_CORNER_OVERLAY = 33;   // cornerleiska04.png: added over scene 1
constexpr int SLOT_BLUE_BACKGROUND = 35;  // blue.png: behind scene 3's stars
constexpr int SLOT_HEART_SPRITES = 40;    // strange_heart.png: scene 2's sprite strip
constexpr int SLOT_HEART2_SPRITES = 41;   // strange_heart2.png: scene 9's sprite strip
constexpr int SLOT_FLAME_SPRITES = 50;    // flame32_02.png: scene 6's sprite strip
constexpr int SLOT_STAR_SPRITES = 51;     // star.png: scene 3's sprite strip

// The largest picture file read, in bytes; larger files are refused unread.
constexpr std::size_t MAX_IMAGE_FILE_BYTES = std::size_t{64} << 20;
// The largest width and height of a picture, in pixels; checked in the PNG header before
// decoding and again on the decoded picture.
constexpr std::int32_t MAX_IMAGE_SIDE = 8192;
// The pixels all loaded slots may hold together: 2^26, 256 MB of Pixels. The demo's own
// pictures take 0.5 million, 22 backgrounds of 1920x1080 45.6 million; one picture of
// 8192x8192 takes it all. A picture whose header asks for more than is left is refused
// before it is decoded. Slots that load the same file count once each.
constexpr std::int64_t IMAGE_PIXEL_BUDGET = std::int64_t{1} << 26;

// Releases a decoder's buffer the decoder's way (free, SDL_FreeSurface).
struct PixelRelease {
    void (*release)(void*) = nullptr;
    void operator()(void* buffer) const
    {
        if (release != nullptr)
            release(buffer);
    }
};
using PixelStorage = std::unique_ptr<void, PixelRelease>;

// The slots, all empty until loaded. The table owns the pixels of every slot it loaded until
// it goes (or clear); effects get views of them at each call, never copies or ownership. A
// demo holds its table read-only, so that several demo values can share one.
class ImageTable {
public:
    ImageTable() = default;
    ImageTable(const ImageTable&) = delete;
    ImageTable& operator=(const ImageTable&) = delete;

    // Slot 0..51; an empty record for any other number.
    const Bitmap& operator[](int slot) const;
    const std::array<Bitmap, IMAGE_SLOT_COUNT>& slots() const { return slotRecords; }

    // Reads one PNG file into slot (0..51) as Pixels; leaves the slot untouched on any failure.
    // A file that is missing is skipped silently; one that is there but refused (not a regular
    // file, too large, not a PNG picture, over the budget, damaged, no memory to decode it) gets
    // one line on standard error saying why. A picture loaded into a slot that held one replaces it.
    void load(int slot, const char* path);

    // Loads the demo's 22 files from directory (media/ under the working directory unless told
    // otherwise) into their slots, in order. keepGoing, when given, is asked before each file;
    // false stops loading there (the user quit) and makes the result false.
    bool loadAll(const std::string& directory = "media", const std::function<bool()>& keepGoing = {});

    // Lets slot show pixels that someone else owns and keeps alive longer than the table (a
    // test's pictures, another slot's); they do not count against the budget. A picture the
    // slot loaded itself is released first; showing the slot its own picture changes nothing.
    void show(int slot, const Bitmap& view);

    // The pixels the loaded slots hold now, out of IMAGE_PIXEL_BUDGET.
    std::int64_t pixelsUsed() const { return usedPixels; }

    // Empties every slot and releases the pixels the table loaded.
    void clear();

private:
    // What the budget leaves for a picture of width x height in slot; empty when it fits.
    std::string budgetProblem(std::size_t slot, std::int64_t width, std::int64_t height) const;

    std::array<Bitmap, IMAGE_SLOT_COUNT> slotRecords;
    std::array<PixelStorage, IMAGE_SLOT_COUNT> owned; // the pixels of loaded slots
    std::int64_t usedPixels = 0;                       // their pixels together
};

// A picture file turned into Pixels, in the buffer the decoder made them in: taken over as it
// is, so a picture is never held twice.
struct DecodedImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    Pixel* pixels = nullptr; // width * height Pixels, row by row, top row first, no gaps
    PixelStorage storage;    // owns pixels
};

enum class Decoding {
    Done,     // image holds the picture
    Damaged,  // the bytes are not a picture the decoder can read
    NoMemory, // there was not enough memory to decode it
};

// The one step of loading that depends on the platform, supplied by the decoder the program
// links (SDL_image natively, stb_image in the browser): decodes a whole picture file held in
// memory, keeping its per-pixel alpha (opaque when it has none). Unless Done, image is empty.
// Every allocation failure comes back as NoMemory; none ends the program.
Decoding decodeImage(const std::uint8_t* bytes, std::size_t size, DecodedImage& image);
