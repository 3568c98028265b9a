#include "runtime/images.h"

#include "data/media_files.h"
#include "effects/effect_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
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

struct FileBytes {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;
};

const char* fileKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a special file";
}

// The whole file, when path names a regular file of 1 to MAX_IMAGE_FILE_BYTES bytes. It is
// opened without blocking (and never as a controlling terminal), so a named pipe or a device
// cannot stall start-up. On failure problem says why, or stays empty when there is no such file.
bool readImageFile(const char* path, FileBytes& bytes, std::string& problem)
{
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            problem = std::string("cannot be opened: ") + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        problem = std::string("cannot be examined: ") + std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        problem = std::string(fileKind(info.st_mode)) + ", not a regular file";
    else if (info.st_size == 0)
        problem = "an empty file";
    else if (static_cast<std::uint64_t>(info.st_size) > MAX_IMAGE_FILE_BYTES)
        problem = std::to_string(info.st_size) + " bytes, more than the " +
                  std::to_string(MAX_IMAGE_FILE_BYTES >> 20) + " MB a picture file may have";
    if (problem.empty()) {
        bytes.size = static_cast<std::size_t>(info.st_size);
        bytes.data.reset(new (std::nothrow) std::uint8_t[bytes.size]);
        if (bytes.data == nullptr)
            problem = "no memory to read it";
    }
    std::size_t got = 0;
    while (problem.empty() && got < bytes.size) {
        const ssize_t n = ::read(fd, bytes.data.get() + got, bytes.size - got);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (n == 0)
            problem = "shorter than its size said while being read";
        else if (errno != EINTR)
            problem = std::string("cannot be read: ") + std::strerror(errno);
    }
    ::close(fd);
    return problem.empty();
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
    std::fprintf(stderr, "%s: %s; image slot %d stays empty\n", path, problem.c_str(), slot);
    std::fflush(stderr);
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
    if (!readImageFile(path, file, problem) || !checkPngFile(file, problem)) {
        if (!problem.empty())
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

void loadImages(const char* directory)
{
    for (const MediaFile& file : MEDIA_FILES)
        loadImage(file.slot, (std::string(directory) + "/" + file.name).c_str());
    // One swarm for the process: it keeps a pointer to slot 8's record, not a copy.
    if (effects().swarm == nullptr)
        effects().swarm = createParticleSwarm(&imageTable()[8]);
}

void clearImages()
{
    for (std::size_t i = 0; i < IMAGE_SLOT_COUNT; ++i) {
        table().slots[i] = Bitmap{};
        table().owned[i].reset();
    }
}
