#include "runtime/images.h"

#include "base/file_bytes.h"
#include "base/report.h"
#include "data/media_files.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// The two limits (MAX_IMAGE_FILE_BYTES, MAX_IMAGE_SIDE in images.h) are this table's own: far
// above any picture the demo draws (a 1920x1080 photo is a few megabytes and fits easily),
// far below what could exhaust memory. Beyond them SDL 1.2 has a limit of its own: it cannot
// hold a picture wider than 16383 pixels, which once was all that refused a 30000x30000 file.

struct Table {
    std::array<Bitmap, IMAGE_SLOT_COUNT> slots;
    std::array<std::unique_ptr<Pixel[]>, IMAGE_SLOT_COUNT> owned; // the pixels of loaded slots
};

Table& table()
{
    static Table instance;
    return instance;
}

std::uint32_t bigEndian32(const std::uint8_t* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

// Checks what can be checked before anything is decoded: the PNG signature, the picture's
// size in the header chunk (IHDR, which comes first), and that every chunk lies wholly inside
// the file up to the closing IEND. A decoder then never reads past the end: a chunk that claims
// more bytes than the file holds could make it skip through gigabytes or, in SDL_image, loop.
// problem says what is wrong.
bool checkPngFile(const FileBytes& file, std::string& problem)
{
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::uint8_t* bytes = file.data.get();
    if (file.size < 24 || std::memcmp(bytes, signature, sizeof signature) != 0 ||
        std::memcmp(bytes + 12, "IHDR", 4) != 0) {
        problem = "not a PNG file";
        return false;
    }
    const std::uint32_t width = bigEndian32(bytes + 16);
    const std::uint32_t height = bigEndian32(bytes + 20);
    if (width > static_cast<std::uint32_t>(MAX_IMAGE_SIDE) || height > static_cast<std::uint32_t>(MAX_IMAGE_SIDE)) {
        problem = std::to_string(width) + "x" + std::to_string(height) + " pixels, more than the " +
                  std::to_string(MAX_IMAGE_SIDE) + " a picture may have on a side";
        return false;
    }
    // Each chunk: length (4 bytes), type (4), data (length), CRC (4).
    std::size_t at = sizeof signature;
    while (file.size - at >= 12) {
        const std::uint32_t length = bigEndian32(bytes + at);
        if (length > file.size - at - 12)
            break;
        const bool last = std::memcmp(bytes + at + 4, "IEND", 4) == 0;
        at += 12 + std::size_t{length};
        if (last)
            return true;
    }
    problem = "cut short or damaged: its chunks run past the end of the file";
    return false;
}

void reportRefusal(const char* path, int slot, const std::string& problem)
{
    reportNotice(std::string(path) + ": " + problem + "; image slot " + std::to_string(slot) + " stays empty");
}

} // namespace

std::array<Bitmap, IMAGE_SLOT_COUNT>& imageTable()
{
    return table().slots;
}

void loadImage(int slot, const char* path)
{
    if (slot < 0 || slot >= IMAGE_SLOT_COUNT || path == nullptr)
        return;
    FileBytes file;
    DecodedImage image;
    std::string problem;
    const FileRead read = readRegularFile(path, MAX_IMAGE_FILE_BYTES, "a picture file", file, problem);
    if (read == FileRead::Missing)
        return;
    if (read == FileRead::Refused || !checkPngFile(file, problem)) {
        reportRefusal(path, slot, problem);
        return;
    }
    if (!decodeImage(file.data.get(), file.size, image)) {
        reportRefusal(path, slot, "damaged or not a picture that can be decoded");
        return;
    }
    // Any decoder's result obeys the same limits as the header.
    if (image.width <= 0 || image.height <= 0 || image.width > MAX_IMAGE_SIDE || image.height > MAX_IMAGE_SIDE) {
        reportRefusal(path, slot, "decoded to " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                                      " pixels, outside 1 to " + std::to_string(MAX_IMAGE_SIDE) + " on a side");
        return;
    }
    const auto index = static_cast<std::size_t>(slot);
    table().slots[index] = Bitmap{image.width, image.height, image.pixels.get()};
    table().owned[index] = std::move(image.pixels);
}

bool loadImages(const std::string& directory, const std::function<bool()>& keepGoing)
{
    for (const MediaFile& file : MEDIA_FILES) {
        if (keepGoing && !keepGoing())
            return false;
        loadImage(file.slot, (directory + "/" + file.name).c_str());
    }
    return true;
}

void clearImages()
{
    for (std::size_t i = 0; i < IMAGE_SLOT_COUNT; ++i) {
        table().slots[i] = Bitmap{};
        table().owned[i].reset();
    }
}
