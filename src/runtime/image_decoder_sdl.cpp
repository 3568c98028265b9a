#include "runtime/images.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <climits>
#include <cstring>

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

// The masks that make a 32-bit SDL pixel a Pixel: R in the lowest byte, A in the highest.
constexpr Uint32 R_MASK = 0x000000FF;
constexpr Uint32 G_MASK = 0x0000FF00;
constexpr Uint32 B_MASK = 0x00FF0000;
constexpr Uint32 A_MASK = 0xFF000000;

// True when the surface's pixels already are Pixels, row after row without gaps, so that
// converting them would only copy them: what SDL_image makes of an RGBA or grey-alpha PNG.
bool holdsPixels(const SDL_Surface* surface)
{
    const SDL_PixelFormat* format = surface->format;
    return format->BytesPerPixel == 4 && format->Rmask == R_MASK && format->Gmask == G_MASK &&
           format->Bmask == B_MASK && format->Amask == A_MASK && (surface->flags & SDL_SRCCOLORKEY) == 0 &&
           surface->pitch == surface->w * 4;
}

// Whether the failure SDL or SDL_image just reported was an allocation that failed.
Decoding failure()
{
    const char* error = SDL_GetError();
    return error != nullptr && std::strstr(error, "Out of memory") != nullptr ? Decoding::NoMemory : Decoding::Damaged;
}

void freeSurface(void* surface)
{
    SDL_FreeSurface(static_cast<SDL_Surface*>(surface));
}

} // namespace

// SDL_image decodes the file; SDL converts it to 32 bits with masks that put R in the lowest
// byte and A in the highest, the Pixel order, unless it is in that order already. The surface
// then is the slot's buffer.
Decoding decodeImage(const std::uint8_t* bytes, std::size_t size, DecodedImage& result)
{
    result = DecodedImage{};
    if (bytes == nullptr || size == 0 || size > static_cast<std::size_t>(INT_MAX))
        return Decoding::Damaged;
    MemoryFile memory{bytes, size, 0};
    SDL_ClearError();
    SDL_RWops* file = SDL_AllocRW();
    if (file == nullptr)
        return Decoding::NoMemory;
    file->seek = seekMemory;
    file->read = readMemory;
    file->write = writeMemory;
    file->close = closeMemory;
    file->hidden.unknown.data1 = &memory;
    SDL_Surface* image = IMG_Load_RW(file, 1);
    if (image == nullptr)
        return failure();

    SDL_Surface* converted = image;
    if (!holdsPixels(image)) {
        // The template only carries the pixel format, so one pixel is enough: SDL clears a
        // surface's pixels when it creates it, and a full-size template would cost as much
        // memory as the converted picture.
        SDL_Surface* format = SDL_CreateRGBSurface(SDL_SRCALPHA, 1, 1, 32, R_MASK, G_MASK, B_MASK, A_MASK);
        converted = format != nullptr ? SDL_ConvertSurface(image, format->format, SDL_SRCALPHA) : nullptr;
        const Decoding why = failure();
        SDL_FreeSurface(image);
        if (format != nullptr)
            SDL_FreeSurface(format);
        if (converted == nullptr)
            return format == nullptr ? Decoding::NoMemory : why;
    }
    if (converted->w <= 0 || converted->h <= 0 || converted->pitch != converted->w * 4) {
        SDL_FreeSurface(converted);
        return Decoding::Damaged;
    }
    result.width = converted->w;
    result.height = converted->h;
    result.pixels = static_cast<Pixel*>(converted->pixels);
    result.storage = PixelStorage(converted, PixelRelease{freeSurface});
    return Decoding::Done;
}
