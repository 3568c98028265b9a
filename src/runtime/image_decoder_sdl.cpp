#include "runtime/images.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstring>
#include <new>

// SDL_image decodes the file; SDL converts it to 32 bits with masks that put R in the lowest
// byte and A in the highest, the Pixel order; the result is copied into our own buffer.
bool decodeImage(const std::uint8_t* bytes, std::size_t size, DecodedImage& result)
{
    result = DecodedImage{};
    if (bytes == nullptr || size == 0 || size > static_cast<std::size_t>(INT_MAX))
        return false;
    SDL_RWops* file = SDL_RWFromConstMem(bytes, static_cast<int>(size));
    if (file == nullptr)
        return false;
    SDL_Surface* image = IMG_Load_RW(file, 1);
    if (image == nullptr)
        return false;

    SDL_Surface* format = SDL_CreateRGBSurface(SDL_SRCALPHA, image->w, image->h, 32, 0x000000FF, 0x0000FF00,
                                               0x00FF0000, 0xFF000000);
    SDL_Surface* converted = format != nullptr ? SDL_ConvertSurface(image, format->format, SDL_SRCALPHA) : nullptr;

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
    SDL_FreeSurface(image);
    if (format != nullptr)
        SDL_FreeSurface(format);
    if (converted != nullptr)
        SDL_FreeSurface(converted);
    return result.pixels != nullptr;
}
