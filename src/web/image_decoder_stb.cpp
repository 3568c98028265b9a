// The picture decoder of the web build: PNG files decoded inside WebAssembly by stb_image, so
// every byte comes out as the file holds it, semi-transparent pixels included (the browser's
// own decoders premultiply alpha and may colour-manage).

#include "runtime/images.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include <stb_image.h>

#include <climits>
#include <cstring>

namespace {

void freeImage(void* pixels)
{
    stbi_image_free(pixels);
}

} // namespace

// stb_image allocates with malloc, which says no when memory runs out, and fails with the
// reason "outofmem"; its result, in the Pixel order, becomes the slot's buffer as it is.
Decoding decodeImage(const std::uint8_t* bytes, std::size_t size, DecodedImage& result)
{
    result = DecodedImage{};
    if (bytes == nullptr || size == 0 || size > static_cast<std::size_t>(INT_MAX))
        return Decoding::Damaged;
    int width = 0;
    int height = 0;
    int channels = 0;
    // Four channels asked for: R, G, B, A bytes per pixel, rows from the top, which is the
    // Pixel order; a file without alpha comes out opaque.
    stbi_uc* rgba = stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 4);
    if (rgba == nullptr) {
        const char* reason = stbi_failure_reason();
        return reason != nullptr && std::strcmp(reason, "outofmem") == 0 ? Decoding::NoMemory : Decoding::Damaged;
    }
    result.width = width;
    result.height = height;
    result.pixels = reinterpret_cast<Pixel*>(rgba);
    result.storage = PixelStorage(rgba, PixelRelease{freeImage});
    return Decoding::Done;
}
