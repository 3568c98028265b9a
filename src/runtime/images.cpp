#include "runtime/images.h"

#include "base/file_bytes.h"
#include "base/report.h"
#include "data/media_files.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// The limits (MAX_IMAGE_FILE_BYTES, MAX_IMAGE_SIDE, IMAGE_PIXEL_BUDGET in images.h) are this
// table's own: far above any picture the demo draws (a 1920x1080 photo is a few megabytes and
// fits easily), far below what could exhaust memory. A file's size says little about what it
// decodes to (8 KB of PNG can hold 8192x8192 pixels), so the budget is checked against the
// size in the header, before anything is decoded. Beyond them SDL 1.2 has a limit of its own:
// it cannot hold a picture wider than 16383 pixels, which once was all that refused a
// 30000x30000 file.

std::uint32_t bigEndian32(const std::uint8_t* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

std::string sizeText(std::int64_t width, std::int64_t height)
{
    return std::to_string(width) + "x" + std::to_string(height) + " pixels";
}

// Checks what can be checked before anything is decoded: the PNG signature, the picture's
// size in the header chunk (IHDR, which comes first), and that every chunk lies wholly inside
// the file up to the closing IEND. A decoder then never reads past the end: a chunk that claims
// more bytes than the file holds could make it skip through gigabytes or, in SDL_image, loop.
// width and height get the header's size; problem says what is wrong.
bool checkPngFile(const FileBytes& file, std::int64_t& width, std::int64_t& height, std::string& problem)
{
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::uint8_t* bytes = file.data.get();
    if (file.size < 24 || std::memcmp(bytes, signature, sizeof signature) != 0 ||
        std::memcmp(bytes + 12, "IHDR", 4) != 0) {
        problem = "not a PNG file";
        return false;
    }
    width = bigEndian32(bytes + 16);
    height = bigEndian32(bytes + 20);
    if (width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE) {
        problem = sizeText(width, height) + ", more than the " + std::to_string(MAX_IMAGE_SIDE) +
                  " a picture may have on a side";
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

// The pixels a picture may have in slot: what the budget leaves, counting the picture the slot
// holds now, which the new one would replace. Empty when it fits, else why not.
std::string ImageTable::budgetProblem(std::size_t slot, std::int64_t width, std::int64_t height) const
{
    const Bitmap& old = slotRecords[slot];
    const std::int64_t held = owned[slot] ? std::int64_t{old.width} * old.height : 0;
    const std::int64_t left = IMAGE_PIXEL_BUDGET - (usedPixels - held);
    if (width * height <= left)
        return {};
    return sizeText(width, height) + ", more than the " + std::to_string(left) + " left of the budget of " +
           std::to_string(IMAGE_PIXEL_BUDGET) + " pixels (" + std::to_string(IMAGE_PIXEL_BUDGET * 4 >> 20) +
           " MB) for all pictures";
}

const Bitmap& ImageTable::operator[](int slot) const
{
    static const Bitmap empty{};
    if (slot < 0 || slot >= IMAGE_SLOT_COUNT)
        return empty;
    return slotRecords[static_cast<std::size_t>(slot)];
}

void ImageTable::load(int slot, const char* path)
{
    if (slot < 0 || slot >= IMAGE_SLOT_COUNT || path == nullptr)
        return;
    const auto index = static_cast<std::size_t>(slot);
    FileBytes file;
    std::string problem;
    std::int64_t width = 0;
    std::int64_t height = 0;
    const FileRead read = readRegularFile(path, MAX_IMAGE_FILE_BYTES, "a picture file", file, problem);
    if (read == FileRead::Missing)
        return;
    if (read == FileRead::Refused || !checkPngFile(file, width, height, problem) ||
        !(problem = budgetProblem(index, width, height)).empty()) {
        reportRefusal(path, slot, problem);
        return;
    }
    DecodedImage image;
    switch (decodeImage(file.data.get(), file.size, image)) {
    case Decoding::Done:
        break;
    case Decoding::Damaged:
        reportRefusal(path, slot, "damaged or not a picture that can be decoded");
        return;
    case Decoding::NoMemory:
        reportRefusal(path, slot, "not enough memory to decode its " + sizeText(width, height));
        return;
    }
    // Any decoder's result obeys the same limits as the header.
    if (image.width <= 0 || image.height <= 0 || image.width > MAX_IMAGE_SIDE || image.height > MAX_IMAGE_SIDE) {
        reportRefusal(path, slot, "decoded to " + sizeText(image.width, image.height) + ", outside 1 to " +
                                      std::to_string(MAX_IMAGE_SIDE) + " on a side");
        return;
    }
    if (!(problem = budgetProblem(index, image.width, image.height)).empty()) {
        reportRefusal(path, slot, "decoded to " + problem);
        return;
    }
    if (owned[index])
        usedPixels -= std::int64_t{slotRecords[index].width} * slotRecords[index].height;
    usedPixels += std::int64_t{image.width} * image.height;
    slotRecords[index] = Bitmap{image.width, image.height, image.pixels};
    owned[index] = std::move(image.storage);
}

bool ImageTable::loadAll(const std::string& directory, const std::function<bool()>& keepGoing)
{
    for (const MediaFile& file : MEDIA_FILES) {
        if (keepGoing && !keepGoing())
            return false;
        load(file.slot, (directory + "/" + file.name).c_str());
    }
    return true;
}

void ImageTable::show(int slot, const Bitmap& view)
{
    if (slot < 0 || slot >= IMAGE_SLOT_COUNT)
        return;
    const auto index = static_cast<std::size_t>(slot);
    Bitmap& record = slotRecords[index];
    if (owned[index]) {
        if (view.pixels == record.pixels)
            return; // its own picture: nothing changes
        usedPixels -= std::int64_t{record.width} * record.height;
        owned[index].reset();
    }
    record = view;
}

void ImageTable::clear()
{
    for (std::size_t i = 0; i < IMAGE_SLOT_COUNT; ++i) {
        slotRecords[i] = Bitmap{};
        owned[i].reset();
    }
    usedPixels = 0;
}
