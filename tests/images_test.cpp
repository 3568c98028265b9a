#include "runtime/images.h"

#include "png_bomb.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

class ImageTableLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory = fs::temp_directory_path() / ("images_test_" + std::to_string(::getpid()));
        fs::create_directories(directory);
    }
    void TearDown() override { fs::remove_all(directory); }
    fs::path directory;
    ImageTable table;
};

TEST_F(ImageTableLoad, PixelsArriveInByteOrderRGBAWithTheirAlpha)
{
    const int width = 13, height = 7;
    const std::vector<std::uint8_t> rgba = gradient(width, height);
    writePng(directory / "alpha.png", width, height, 4, rgba);
    table.load(10, (directory / "alpha.png").c_str());

    const Bitmap& slot = table[10];
    ASSERT_NE(slot.pixels, nullptr);
    ASSERT_EQ(slot.width, width);
    ASSERT_EQ(slot.height, height);
    for (int i = 0; i < width * height; ++i) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&slot.pixels[i]);
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(bytes[c], rgba[static_cast<std::size_t>(i * 4 + c)]) << "pixel " << i << " channel " << c;
    }
}

TEST_F(ImageTableLoad, ImageWithoutAlphaIsOpaque)
{
    const int width = 160, height = 120;
    const std::vector<std::uint8_t> rgba = gradient(width, height);
    writePng(directory / "opaque.png", width, height, 3, rgba);
    table.load(5, (directory / "opaque.png").c_str());

    const Bitmap& slot = table[5];
    ASSERT_NE(slot.pixels, nullptr);
    ASSERT_EQ(slot.width, width);
    ASSERT_EQ(slot.height, height);
    for (int i = 0; i < width * height; ++i) {
        ASSERT_EQ(pixelA(slot.pixels[i]), 255u) << i;
        ASSERT_EQ(pixelR(slot.pixels[i]), rgba[static_cast<std::size_t>(i * 4)]) << i;
    }
}

TEST_F(ImageTableLoad, UnloadableFilesLeaveTheSlotUntouched)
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
        table.load(7, (directory / name).c_str());
        EXPECT_EQ(table[7].pixels, nullptr) << name;
        EXPECT_EQ(table[7].width, 0) << name;
    }
    // Out-of-range slots and a null path are ignored.
    table.load(-1, (directory / "good.png").c_str());
    table.load(IMAGE_SLOT_COUNT, (directory / "good.png").c_str());
    table.load(3, nullptr);
    for (const Bitmap& slot : table.slots())
        EXPECT_EQ(slot.pixels, nullptr);
}

// A PNG file that claims width x height pixels: signature and header chunk (CRC left zero),
// then the bytes of tail as they are, no picture data. Enough for the checks made before
// decoding; a decoder finds it damaged.
void writePngHeader(const fs::path& path, std::uint32_t width, std::uint32_t height,
                    const std::vector<std::uint8_t>& tail = {})
{
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    bytes.insert(bytes.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

// Loads path into slot 12 of table and returns what it wrote on standard error.
std::string loadReporting(ImageTable& table, const fs::path& path)
{
    ::testing::internal::CaptureStderr();
    table.load(12, path.c_str());
    return ::testing::internal::GetCapturedStderr();
}

TEST_F(ImageTableLoad, LargePicturesLoadUpToTheSideLimit)
{
    const struct {
        int width, height;
    } sizes[] = {{1920, 1080}, {MAX_IMAGE_SIDE, 2}, {2, MAX_IMAGE_SIDE}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const fs::path path = directory / "large.png";
        writePng(path, size.width, size.height, 3, std::vector<std::uint8_t>(std::size_t(size.width) * size.height * 4, 90));
        EXPECT_EQ(loadReporting(table, path), "");
        EXPECT_EQ(table[12].width, size.width);
        EXPECT_EQ(table[12].height, size.height);
        table.clear();
    }
}

// Whatever is wrong with a file that is there, the slot stays empty, loading returns at once
// (without waiting on a pipe or reading a device), and one line names the file and the fault.
TEST_F(ImageTableLoad, RefusedFilesSayWhyAndLeaveTheSlotEmpty)
{
    const fs::path fifo = directory / "fifo.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path zero = directory / "zero.png";
    fs::create_symlink("/dev/zero", zero);
    const fs::path huge = directory / "huge.png";
    std::fclose(std::fopen(huge.c_str(), "wb"));
    fs::resize_file(huge, MAX_IMAGE_FILE_BYTES + 1); // sparse: takes no disk space
    const fs::path wide = directory / "wide.png";
    writePngHeader(wide, MAX_IMAGE_SIDE + 1, 2);
    const fs::path tall = directory / "tall.png";
    writePngHeader(tall, 2, MAX_IMAGE_SIDE + 1);
    const fs::path claim = directory / "claim.png";
    writePngHeader(claim, 30000, 30000);
    const std::vector<std::uint8_t> iend = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    const fs::path damaged = directory / "damaged.png";
    writePngHeader(damaged, 16, 16, iend);
    const fs::path cut = directory / "cut.png";
    writePngHeader(cut, 16, 16);
    // A chunk claiming more bytes than follow: SDL_image once read such a file forever.
    const fs::path overrun = directory / "overrun.png";
    writePngHeader(overrun, 16, 16, {0, 0, 2, 0x63, 's', 'R', 'G', 'B', 0x58, 0xC3, 0xED, 0x97});
    const fs::path bmp = directory / "picture.bmp.png";
    {
        std::FILE* out = std::fopen(bmp.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs("BM not a PNG at all, but long enough for a header", out);
        std::fclose(out);
    }
    const fs::path empty = directory / "empty.png";
    std::fclose(std::fopen(empty.c_str(), "wb"));

    const struct {
        fs::path path;
        const char* why;
    } cases[] = {
        {fifo, "a named pipe, not a regular file"},
        {zero, "a device, not a regular file"},
        {directory, "a directory, not a regular file"},
        {huge, "67108865 bytes, more than the 64 MB a picture file may have"},
        {wide, "8193x2 pixels, more than the 8192 a picture may have on a side"},
        {tall, "2x8193 pixels, more than the 8192 a picture may have on a side"},
        {claim, "30000x30000 pixels, more than the 8192 a picture may have on a side"},
        {damaged, "damaged or not a picture that can be decoded"},
        {cut, "cut short or damaged: its chunks run past the end of the file"},
        {overrun, "cut short or damaged: its chunks run past the end of the file"},
        {bmp, "not a PNG file"},
        {empty, "an empty file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        // The decoder may say something of its own first (libpng does).
        const std::string said = loadReporting(table, c.path);
        const std::string line = c.path.string() + ": " + c.why + "; image slot 12 stays empty\n";
        EXPECT_TRUE(said.size() >= line.size() && said.compare(said.size() - line.size(), line.size(), line) == 0)
            << said;
        EXPECT_EQ(table[12].pixels, nullptr);
        EXPECT_EQ(table[12].width, 0);
    }
    EXPECT_EQ(loadReporting(table, directory / "missing.png"), "") << "a missing file is skipped silently";
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

// A file far smaller than its picture: 1000x600 pixels of one palette colour, one bit each.
TEST_F(ImageTableLoad, OneBitPaletteFileArrivesAsItsColour)
{
    const fs::path path = directory / "bomb.png";
    writeBytes(path, pngBomb(1000, 600));
    EXPECT_LT(fs::file_size(path), 1000u);
    EXPECT_EQ(loadReporting(table, path), "");
    const Bitmap& slot = table[12];
    ASSERT_EQ(slot.width, 1000);
    ASSERT_EQ(slot.height, 600);
    EXPECT_TRUE(std::all_of(slot.pixels, slot.pixels + 600000, [](Pixel p) { return p == makePixel(40, 90, 200, 255); }));
    EXPECT_EQ(table.pixelsUsed(), 600000);
}

// The budget holds for all slots together and is checked on the header's size, before
// decoding: the files claiming more than is left have no picture data, so a decoder would find
// them damaged, and they are refused for the budget instead. A slot that is loaded again
// makes room for its new picture; clearing the table gives the whole budget back.
TEST_F(ImageTableLoad, PicturesTogetherStayWithinTheBudget)
{
    const fs::path small = directory / "small.png";
    writeBytes(small, pngBomb(3, 2));
    const auto claim = [this](std::uint32_t width, std::uint32_t height) {
        const fs::path path = directory / ("claim" + std::to_string(width) + "x" + std::to_string(height) + ".png");
        writePngHeader(path, width, height, {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82});
        return path;
    };
    const std::string damaged = "damaged or not a picture that can be decoded";
    const std::string budget = " left of the budget of 67108864 pixels (256 MB) for all pictures";
    const struct {
        int slot;
        fs::path path;
        std::string why; // empty: loaded
        std::int64_t used;
    } steps[] = {
        {12, claim(8192, 8192), damaged, 0},                  // the whole budget passes to the decoder
        {12, small, "", 6},
        {13, claim(8192, 8192), "8192x8192 pixels, more than the 67108858" + budget, 6},
        {13, claim(8192, 8191), damaged, 6},                  // 8192 pixels short: fits
        {12, claim(8192, 8192), damaged, 6},                  // slot 12's 6 pixels would go
        {13, small, "", 12},
        {14, claim(8192, 8192), "8192x8192 pixels, more than the 67108852" + budget, 12},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.path.filename().string() + " into slot " + std::to_string(step.slot));
        ::testing::internal::CaptureStderr();
        table.load(step.slot, step.path.c_str());
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (step.why.empty()) {
            EXPECT_EQ(said, "");
        } else {
            const std::string line = step.path.string() + ": " + step.why + "; image slot " + std::to_string(step.slot) +
                                     " stays empty\n";
            EXPECT_TRUE(said.size() >= line.size() && said.compare(said.size() - line.size(), line.size(), line) == 0)
                << said;
        }
        EXPECT_EQ(table.pixelsUsed(), step.used);
    }
    table.clear();
    EXPECT_EQ(table.pixelsUsed(), 0);
}

// A valid 32x32 header, then an sRGB chunk claiming 611 bytes of which 7 follow (found by
// fuzzing). SDL_image ignores short reads, so reading it from plain memory repeated the chunk
// forever; the decoder must come back and say no.
TEST(ImageDecoder, AFileCutInsideAChunkEnds)
{
    const std::vector<std::uint8_t> bytes = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x20, 0x08, 0x06, 0x00, 0x00, 0x00, 0x73, 0x7a, 0x7a,
        0xf4, 0x00, 0x00, 0x02, 0x63, 0x73, 0x52, 0x47, 0x42, 0x58, 0xc3, 0xed, 0x97, 0xcb, 0x4f, 0x13};
    DecodedImage image;
    ::testing::internal::CaptureStderr(); // libpng's own complaints
    EXPECT_EQ(decodeImage(bytes.data(), bytes.size(), image), Decoding::Damaged);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(image.pixels, nullptr);
}

TEST_F(ImageTableLoad, TheDemoFilesGoToTheirSlotsAndSharedFilesAreCopied)
{
    const fs::path previous = fs::current_path();
    fs::create_directories(directory / "media");
    writePng(directory / "media" / "furry.png", 6, 5, 4, gradient(6, 5));
    writePng(directory / "media" / "velmora.png", 160, 120, 3, gradient(160, 120));
    fs::current_path(directory);
    table.loadAll();
    fs::current_path(previous);

    for (int slot = 0; slot < IMAGE_SLOT_COUNT; ++slot) {
        const bool loaded = slot == 5 || slot == 29 || slot == 36;
        EXPECT_EQ(table[slot].pixels != nullptr, loaded) << slot;
    }
    EXPECT_EQ(table[5].width, 160);
    ASSERT_EQ(table[29].width, 6);
    ASSERT_EQ(table[36].width, 6);
    EXPECT_NE(table[29].pixels, table[36].pixels);
    EXPECT_TRUE(std::equal(table[29].pixels, table[29].pixels + 30, table[36].pixels));
}

TEST_F(ImageTableLoad, NoMediaDirectoryLeavesEverySlotEmpty)
{
    const fs::path previous = fs::current_path();
    fs::current_path(directory);
    table.loadAll();
    fs::current_path(previous);
    for (const Bitmap& slot : table.slots())
        EXPECT_EQ(slot.pixels, nullptr);
}

} // namespace
