#include "effect_test_support.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace effect_test {

std::uint64_t hashPixels(const Bitmap& bitmap)
{
    std::uint64_t hash = 1469598103934665603ull;
    const std::size_t count = static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height);
    for (std::size_t i = 0; i < count; ++i)
        for (int byte = 0; byte < 4; ++byte) {
            hash ^= (bitmap.pixels[i] >> (8 * byte)) & 0xFF;
            hash *= 1099511628211ull;
        }
    return hash;
}

Pixel* newGridTexture()
{
    Pixel* texels = new Pixel[256 * 256];
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; ++u) {
            const bool line = u % 32 == 0 || v % 32 == 0;
            const std::uint32_t alpha = v >= 240 ? 0 : ((u / 32 + v / 32) % 2 == 0 ? 255 : 128);
            texels[v * 256 + u] = makePixel(static_cast<std::uint32_t>(u), static_cast<std::uint32_t>(v),
                                            line ? 255 : 40, alpha);
        }
    return texels;
}

bool dumpingPictures()
{
    const char* directory = std::getenv("DEMO_EFFECT_PNG_DIR");
    return directory != nullptr && directory[0] != '\0';
}

void dumpPng(const Bitmap& bitmap, const std::string& name, int scale)
{
    if (!dumpingPictures() || bitmap.pixels == nullptr || bitmap.width <= 0 || bitmap.height <= 0)
        return;
    const std::string path = std::string(std::getenv("DEMO_EFFECT_PNG_DIR")) + "/" + name + ".png";
    const int width = bitmap.width * scale;
    const int height = bitmap.height * scale;
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Pixel p = bitmap.pixels[(y / scale) * bitmap.width + x / scale];
            for (std::uint32_t channel : {pixelR(p), pixelG(p), pixelB(p)})
                rgb.push_back(static_cast<std::uint8_t>(channel * pixelA(p) / 255));
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0)
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), image.message);
}

} // namespace effect_test
