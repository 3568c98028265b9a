#include "runtime/images.h"

#include "data/media_files.h"
#include "effects/effect_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>
#include <string>

namespace {

// The largest picture file read: far above any picture the demo draws (a 1920x1080 photo
// is a few megabytes), far below what could exhaust memory.
constexpr std::size_t MAX_IMAGE_FILE_BYTES = std::size_t{64} << 20;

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

// The whole file, when path names a regular file of at most MAX_IMAGE_FILE_BYTES. It is
// opened without blocking, so a named pipe or a device cannot stall start-up.
bool readImageFile(const char* path, FileBytes& bytes)
{
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
              static_cast<std::uint64_t>(info.st_size) <= MAX_IMAGE_FILE_BYTES;
    if (ok) {
        bytes.size = static_cast<std::size_t>(info.st_size);
        bytes.data.reset(new (std::nothrow) std::uint8_t[bytes.size]);
        ok = bytes.data != nullptr;
    }
    std::size_t got = 0;
    while (ok && got < bytes.size) {
        const ssize_t n = ::read(fd, bytes.data.get() + got, bytes.size - got);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (n == 0 || errno != EINTR)
            ok = false;
    }
    ::close(fd);
    return ok;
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
    if (!readImageFile(path, file) || !decodeImage(file.data.get(), file.size, image))
        return;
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
