// The image decoder of the web build: PNG files decoded inside WebAssembly by stb_image, so
// every byte, semi-transparent ones included, comes out as the file holds it (the browser's
// own decoders premultiply alpha and may colour-manage).

#include "runtime/image_decoder.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_FAILURE_USERMSG
#include <stb_image.h>

#include <cstring>
#include <new>

bool decodeImage(const char* path, DecodedImage& image)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    // Four channels asked for: R, G, B, A bytes per pixel, rows from the top, which is the
    // Pixel order; no alpha channel in the file gives alpha 255.
    stbi_uc* rgba = stbi_load(path, &width, &height, &channels, 4);
    if (rgba == nullptr)
        return false;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    image.pixels.reset(new (std::nothrow) Pixel[count]);
    if (image.pixels) {
        std::memcpy(image.pixels.get(), rgba, count * sizeof(Pixel));
        image.width = width;
        image.height = height;
    }
    stbi_image_free(rgba);
    return image.pixels != nullptr;
}
