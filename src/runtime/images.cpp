#include "runtime/images.h"

#include "effects/effect_set.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <new>

namespace {

struct ImageFile {
    int slot;
    const char* path;
};

// Load order; slots 29 and 36 each get their own copy of the same file.
constexpr ImageFile imageFiles[] = {
    {0, "media/underconst.png"},      {1, "media/liekkielaein03.png"},   {2, "media/koenaeleiska.png"},
    {3, "media/brisvane_test160.png"}, {4, "media/lent-tex.png"},         {5, "media/velmora.png"},
    {8, "media/credits02.png"},       {29, "media/furry.png"},           {30, "media/cornerleiska01.png"},
    {31, "media/cornerleiska02.png"}, {32, "media/cornerleiska03.png"},  {33, "media/cornerleiska04.png"},
    {34, "media/cornerleiska05.png"}, {35, "media/blue.png"},            {36, "media/furry.png"},
    {37, "media/furry2.png"},         {38, "media/leafy.png"},           {39, "media/leafy2.png"},
    {40, "media/strange_heart.png"},  {41, "media/strange_heart2.png"},  {50, "media/flame32_02.png"},
    {51, "media/star.png"},
};

} // namespace

std::array<Bitmap, IMAGE_SLOT_COUNT>& imageTable()
{
    static std::array<Bitmap, IMAGE_SLOT_COUNT> slots;
    return slots;
}

void loadImage(int slot, const char* path)
{
    if (slot < 0 || slot >= IMAGE_SLOT_COUNT || path == nullptr)
        return;
    SDL_Surface* image = IMG_Load(path);
    if (image == nullptr)
        return;

    // A template whose masks put R in the lowest byte and A in the highest: the Pixel order.
    SDL_Surface* format = SDL_CreateRGBSurface(SDL_SRCALPHA, image->w, image->h, 32, 0x000000FF, 0x0000FF00,
                                               0x00FF0000, 0xFF000000);
    SDL_Surface* converted = format != nullptr ? SDL_ConvertSurface(image, format->format, SDL_SRCALPHA) : nullptr;

    Pixel* pixels = nullptr;
    if (converted != nullptr && converted->w > 0 && converted->h > 0) {
        const std::size_t width = static_cast<std::size_t>(converted->w);
        const std::size_t height = static_cast<std::size_t>(converted->h);
        pixels = new (std::nothrow) Pixel[width * height];
        if (pixels != nullptr) {
            const auto* source = static_cast<const unsigned char*>(converted->pixels);
            for (std::size_t row = 0; row < height; ++row)
                std::memcpy(pixels + row * width, source + row * converted->pitch, width * sizeof(Pixel));
        }
    }

    if (pixels != nullptr) {
        Bitmap& target = imageTable()[static_cast<std::size_t>(slot)];
        target.width = converted->w;
        target.height = converted->h;
        target.pixels = pixels;
    }
    SDL_FreeSurface(image);
    if (format != nullptr)
        SDL_FreeSurface(format);
    if (converted != nullptr)
        SDL_FreeSurface(converted);
}

void loadImages()
{
    for (const ImageFile& file : imageFiles)
        loadImage(file.slot, file.path);
    // One swarm for the process: it keeps a pointer to slot 8's record, not a copy.
    if (effects().swarm == nullptr)
        effects().swarm = createParticleSwarm(&imageTable()[8]);
}
