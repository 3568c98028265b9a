// The PNG kinds a picture file may come in, decoded to the same Pixels whichever decoder the
// program links: SDL_image natively (unit_tests), stb_image in the browser (web_decoder_tests
// builds this file with it).

#include "runtime/images.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int WIDTH = 7;
constexpr int HEIGHT = 5;

struct Kind {
    const char* name;
    png_uint_32 format;
    int channels; // samples per pixel in the data handed to libpng
};

// Sample c of pixel i.
std::uint8_t sample(int i, int c)
{
    return static_cast<std::uint8_t>(i * 37 + c * 71 + 13);
}

// Writes WIDTH x HEIGHT pixels of the kind; returns the Pixels a decoder must give for it.
std::vector<std::uint8_t> writeKind(const fs::path& path, const Kind& kind)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = WIDTH;
    image.height = HEIGHT;
    image.format = kind.format;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> expected;
    for (int i = 0; i < WIDTH * HEIGHT; ++i) {
        std::uint8_t value[4];
        for (int c = 0; c < kind.channels; ++c) {
            value[c] = sample(i, c);
            data.push_back(value[c]);
        }
        const bool gray = kind.channels <= 2;
        const bool alpha = kind.channels == 2 || kind.channels == 4;
        for (int c = 0; c < 3; ++c)
            expected.push_back(value[gray ? 0 : c]);
        expected.push_back(alpha ? value[kind.channels - 1] : 255);
    }
    EXPECT_NE(png_image_write_to_file(&image, path.c_str(), 0, data.data(), 0, nullptr), 0) << image.message;
    return expected;
}

class ImageFormats : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory = fs::temp_directory_path() / ("image_formats_test_" + std::to_string(::getpid()));
        fs::create_directories(directory);
    }
    void TearDown() override { fs::remove_all(directory); }
    fs::path directory;
    ImageTable table;
};

TEST_F(ImageFormats, EveryKindOfPngArrivesAsItsRgbaBytes)
{
    // 8-bit gray (grey in every colour, opaque), gray + alpha, RGB (opaque), RGBA.
    const Kind kinds[] = {
        {"gray", PNG_FORMAT_GRAY, 1},
        {"gray-alpha", PNG_FORMAT_GA, 2},
        {"rgb", PNG_FORMAT_RGB, 3},
        {"rgba", PNG_FORMAT_RGBA, 4},
    };
    for (const Kind& kind : kinds) {
        const fs::path path = directory / (std::string(kind.name) + ".png");
        const std::vector<std::uint8_t> expected = writeKind(path, kind);
        table.clear();
        table.load(12, path.c_str());
        const Bitmap& slot = table[12];
        ASSERT_NE(slot.pixels, nullptr) << kind.name;
        ASSERT_EQ(slot.width, WIDTH) << kind.name;
        ASSERT_EQ(slot.height, HEIGHT) << kind.name;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(slot.pixels);
        for (std::size_t b = 0; b < expected.size(); ++b)
            ASSERT_EQ(bytes[b], expected[b]) << kind.name << ": pixel " << b / 4 << " channel " << b % 4;
    }
}

TEST_F(ImageFormats, PaletteImagesArriveAsTheirColours)
{
    // Eight opaque colours, indexed row by row.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = WIDTH;
    image.height = HEIGHT;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 8;
    std::vector<std::uint8_t> colours;
    for (int k = 0; k < 8; ++k)
        for (int c = 0; c < 3; ++c)
            colours.push_back(sample(k, c));
    std::vector<std::uint8_t> indices;
    for (int i = 0; i < WIDTH * HEIGHT; ++i)
        indices.push_back(static_cast<std::uint8_t>((i * 5) % 8));
    const fs::path path = directory / "palette.png";
    ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, indices.data(), 0, colours.data()), 0) << image.message;

    table.load(12, path.c_str());
    const Bitmap& slot = table[12];
    ASSERT_NE(slot.pixels, nullptr);
    ASSERT_EQ(slot.width, WIDTH);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(slot.pixels);
    for (int i = 0; i < WIDTH * HEIGHT; ++i) {
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(bytes[4 * i + c], colours[3u * indices[static_cast<std::size_t>(i)] + c]) << i;
        ASSERT_EQ(bytes[4 * i + 3], 255) << i;
    }
}

} // namespace
