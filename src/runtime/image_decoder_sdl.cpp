#include "runtime/images.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

// The file's bytes as SDL_image reads them. SDL_image's PNG reader ignores a short read and
// goes on parsing whatever its buffer held before, which on a file cut short can repeat one
// chunk forever; so a read past the end is filled with zeros, which no decoder takes for a
// valid continuation.
struct MemoryFile {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t position;
};

MemoryFile& memoryFile(SDL_RWops* context)
{
    return *static_cast<MemoryFile*>(context->hidden.unknown.data1);
}

int seekMemory(SDL_RWops* context, int offset, int whence)
{
    MemoryFile& file = memoryFile(context);
    long long base = 0;
    if (whence == RW_SEEK_CUR)
        base = static_cast<long long>(file.position);
    else if (whence == RW_SEEK_END)
        base = static_cast<long long>(file.size);
    else if (whence != RW_SEEK_SET)
        return -1;
    const long long target = base + offset;
    if (target < 0 || target > static_cast<long long>(file.size))
        return -1;
    file.position = static_cast<std::size_t>(target);
    return static_cast<int>(target);
}

// Returns the number of whole objects read; the rest of the caller's buffer is zeros.
int readMemory(SDL_RWops* context, void* buffer, int size, int count)
{
    MemoryFile& file = memoryFile(context);
    if (size <= 0 || count <= 0)
        return 0;
    const std::size_t wanted = static_cast<std::size_t>(size) * static_cast<std::size_t>(count);
    const std::size_t n = std::min(wanted, file.size - file.position);
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::memcpy(out, file.bytes + file.position, n);
    std::memset(out + n, 0, wanted - n);
    file.position += n;
    return static_cast<int>(n / static_cast<std::size_t>(size));
}

int writeMemory(SDL_RWops*, const void*, int, int)
{
    return -1;
}

int closeMemory(SDL_RWops* context)
{
    SDL_FreeRW(context);
    return 0;
}

} // namespace

// SDL_image decodes the file; SDL converts it to 32 bits with masks that put R in the lowest
// byte and A in the highest, the Pixel order; the result is copied into our own buffer.
bool decodeImage(const std::uint8_t* bytes, std::size_t size, DecodedImage& result)
{
    result = DecodedImage{};
    if (bytes == nullptr || size == 0 || size > static_cast<std::size_t>(INT_MAX))
        return false;
    MemoryFile memory{bytes, size, 0};
    SDL_RWops* file = SDL_AllocRW();
    if (file == nullptr)
        return false;
    file->seek = seekMemory;
    file->read = readMemory;
    file->write = writeMemory;
    file->close = closeMemory;
    file->hidden.unknown.data1 = &memory;
    SDL_Surface* image = IMG_Load_RW(file, 1);
    if (image == nullptr)
        return false;

    // The template only carries the pixel format, so one pixel is enough: SDL clears a
    // surface's pixels when it creates it, and a full-size template would cost as much memory
    // as the converted picture.
    SDL_Surface* format = SDL_CreateRGBSurface(SDL_SRCALPHA, 1, 1, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
    SDL_Surface* converted = format != nullptr ? SDL_ConvertSurface(image, format->format, SDL_SRCALPHA) : nullptr;
    // Released before our copy is made, so a large picture is held at most twice at once.
    SDL_FreeSurface(image);
    if (format != nullptr)
        SDL_FreeSurface(format);

    if (converted != nullptr && converted->w > 0 && converted->h > 0) {
        const std::size_t width = static_cast<std::size_t>(converted->w);
        const std::size_t height = static_cast<std::size_t>(converted->h);
        result.pixels.reset(new (std::nothrow) Pixel[width * height]);
        if (result.pixels != nullptr) {
            const auto* source = static_cast<const unsigned char*>(converted->pixels);
            for (std::size_t row = 0; row < height; ++row)
                std::memcpy(result.pixels.get() + row * width, source + row * converted->pitch, width * sizeof(Pixel));
            result.width = converted->w;
            result.height = converted->h;
        }
    }
    if (converted != nullptr)
        SDL_FreeSurface(converted);
    return result.pixels != nullptr;
}
