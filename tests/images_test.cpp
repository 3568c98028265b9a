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

// Writes an 8-bit PNG with the given channels (3: RGB, 4: RGBA) from RGBA bytes.
void writePng(const fs::path& path, int width, int height, int channels, const std::vector<std::uint8_t>& rgba)
{
    std::vector<std::uint8_t> data;
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        for (int c = 0; c < channels; ++c)
            data.push_back(rgba[i + static_cast<std::size_t>(c)]);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, data.data(), 0, nullptr), 0) << image.message;
}

std::vector<std::uint8_t> gradient(int width, int height)
{
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            rgba.push_back(static_cast<std::uint8_t>(x * 9));
            rgba.push_back(static_cast<std::uint8_t>(y * 17));
            rgba.push_back(static_cast<std::uint8_t>(x + y));
            rgba.push_back(static_cast<std::uint8_t>(255 - x * 3 - y));
        }
    return rgba;
}

class ImageTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory = fs::temp_directory_path() / ("images_test_" + std::to_string(::getpid()));
        fs::create_directories(directory);
        clearImages();
    }
    void TearDown() override
    {
        fs::remove_all(directory);
        clearImages();
    }
    fs::path directory;
};

TEST_F(ImageTable, PixelsArriveInByteOrderRGBAWithTheirAlpha)
{
    const int width = 13, height = 7;
    const std::vector<std::uint8_t> rgba = gradient(width, height);
    writePng(directory / "alpha.png", width, height, 4, rgba);
    loadImage(10, (directory / "alpha.png").c_str());

    const Bitmap& slot = imageTable()[10];
    ASSERT_NE(slot.pixels, nullptr);
    ASSERT_EQ(slot.width, width);
    ASSERT_EQ(slot.height, height);
    for (int i = 0; i < width * height; ++i) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&slot.pixels[i]);
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(bytes[c], rgba[static_cast<std::size_t>(i * 4 + c)]) << "pixel " << i << " channel " << c;
    }
}

TEST_F(ImageTable, ImageWithoutAlphaIsOpaque)
{
    const int width = 160, height = 120;
    const std::vector<std::uint8_t> rgba = gradient(width, height);
    writePng(directory / "opaque.png", width, height, 3, rgba);
    loadImage(5, (directory / "opaque.png").c_str());

    const Bitmap& slot = imageTable()[5];
    ASSERT_NE(slot.pixels, nullptr);
    ASSERT_EQ(slot.width, width);
    ASSERT_EQ(slot.height, height);
    for (int i = 0; i < width * height; ++i) {
        ASSERT_EQ(pixelA(slot.pixels[i]), 255u) << i;
        ASSERT_EQ(pixelR(slot.pixels[i]), rgba[static_cast<std::size_t>(i * 4)]) << i;
    }
}

TEST_F(ImageTable, UnloadableFilesLeaveTheSlotUntouched)
{
    {
        std::FILE* garbage = std::fopen((directory / "garbage.png").c_str(), "wb");
        ASSERT_NE(garbage, nullptr);
        std::fputs("this is not a picture", garbage);
        std::fclose(garbage);
        std::FILE* empty = std::fopen((directory / "empty.png").c_str(), "wb");
        ASSERT_NE(empty, nullptr);
        std::fclose(empty);
    }
    std::vector<std::uint8_t> png;
    writePng(directory / "good.png", 4, 4, 4, gradient(4, 4));
    {
        // A PNG cut off in the middle of its data.
        std::FILE* in = std::fopen((directory / "good.png").c_str(), "rb");
        ASSERT_NE(in, nullptr);
        int c;
        while ((c = std::fgetc(in)) != EOF)
            png.push_back(static_cast<std::uint8_t>(c));
        std::fclose(in);
        std::FILE* out = std::fopen((directory / "truncated.png").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(png.data(), 1, png.size() / 2, out);
        std::fclose(out);
    }
    for (const char* name : {"missing.png", "garbage.png", "empty.png", "truncated.png"}) {
        loadImage(7, (directory / name).c_str());
        EXPECT_EQ(imageTable()[7].pixels, nullptr) << name;
        EXPECT_EQ(imageTable()[7].width, 0) << name;
    }
    // Out-of-range slots and a null path are ignored.
    loadImage(-1, (directory / "good.png").c_str());
    loadImage(IMAGE_SLOT_COUNT, (directory / "good.png").c_str());
    loadImage(3, nullptr);
    for (const Bitmap& slot : imageTable())
        EXPECT_EQ(slot.pixels, nullptr);
}

TEST_F(ImageTable, TheDemoFilesGoToTheirSlotsAndSharedFilesAreCopied)
{
    const fs::path previous = fs::current_path();
    fs::create_directories(directory / "media");
    writePng(directory / "media" / "furry.png", 6, 5, 4, gradient(6, 5));
    writePng(directory / "media" / "velmora.png", 160, 120, 3, gradient(160, 120));
    fs::current_path(directory);
    loadImages();
    fs::current_path(previous);

    const auto& table = imageTable();
    for (int slot = 0; slot < IMAGE_SLOT_COUNT; ++slot) {
        const bool loaded = slot == 5 || slot == 29 || slot == 36;
        EXPECT_EQ(table[static_cast<std::size_t>(slot)].pixels != nullptr, loaded) << slot;
    }
    EXPECT_EQ(table[5].width, 160);
    ASSERT_EQ(table[29].width, 6);
    ASSERT_EQ(table[36].width, 6);
    EXPECT_NE(table[29].pixels, table[36].pixels);
    EXPECT_TRUE(std::equal(table[29].pixels, table[29].pixels + 30, table[36].pixels));
}

TEST_F(ImageTable, NoMediaDirectoryLeavesEverySlotEmpty)
{
    const fs::path previous = fs::current_path();
    fs::current_path(directory);
    loadImages();
    fs::current_path(previous);
    for (const Bitmap& slot : imageTable())
        EXPECT_EQ(slot.pixels, nullptr);
}

} // namespace
