/*
 * Checks the steps that turn a span of seconds into picture files: choosing frame numbers, turning
 * canvas pixels into viewer or raw bytes, placing the picture in a frame, and writing PNGs
 * directly or through the threaded sink. The pure functions are compared with tables or with
 * values worked out again in the test. The file tests share a fixture with a temporary directory
 * and judge a file by decoding it with libpng or by comparing its bytes with a reference. The sink
 * must be finished before its files are read.
 */
#include "capture/capture_frames.h"
#include "capture/capture_options.h"
#include "capture/frame_clock.h"
#include "capture/png_sink.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Ranges are half-open: `first` is the first frame inside the span and `end` the first one past
// it. Both bounds of the span are inclusive, so a single instant that hits a frame gives end =
// first + 1.
TEST(CaptureFrames, RangesFollowTheFloatFrameTimes)
{
    struct Case {
        const char* name;
        FrameRate rate;
        double from;
        double to;
        std::int64_t first;
        std::int64_t end;
    };
    // The bounds have to be rounded to float before they are compared with frame times. Frame 1 at
    // 10 fps is 0.1f, slightly more than the double 0.1, so a comparison in double would drop it.
    // In the NTSC row 1.0 s is frame 59.94 and 2.0 s is frame 119.88, so frame 60 is the first in
    // and 119 the last.
    const Case cases[] = {
        {"whole timeline", {60, 1}, 0.0, 128.0, 0, 7681},
        {"one metaballs frame", {60, 1}, 48.0, 48.0, 2880, 2881},
        {"frames 100..110", {10, 1}, 10.0, 11.0, 100, 111},
        {"0.1 s is the frame at 0.1f", {10, 1}, 0.1, 0.1, 1, 2},
        {"0.3 s is the frame at 0.3f", {10, 1}, 0.3, 0.3, 3, 4},
        {"between two frames", {60, 1}, 0.001, 0.002, 1, 1},
        {"one frame at 7.999 s", {1000, 7999}, 7.999, 7.999, 1, 2},
        {"ntsc second", {60000, 1001}, 1.0, 2.0, 60, 120},
        {"after the timeline", {1, 128}, 128.0, 128.0, 1, 2},
        {"slow rate, long range", {1, 2}, 0.0, 86400.0, 0, 43201},
    };
    for (const Case& c : cases) {
        const FrameRange range = captureRange(c.rate, c.from, c.to);
        EXPECT_EQ(range.first, c.first) << c.name;
        EXPECT_EQ(range.end, c.end) << c.name;
        // The bounds really are the first frames in and out of the range.
        if (range.first < range.end) {
            EXPECT_GE(frameTime(range.first, c.rate), static_cast<float>(c.from)) << c.name;
            EXPECT_LE(frameTime(range.end - 1, c.rate), static_cast<float>(c.to)) << c.name;
        }
        // This holds for an empty range too: between 0.001 and 0.002 at 60 fps, frame 1 at about
        // 0.0167 s already lies past the end.
        EXPECT_GT(frameTime(range.end, c.rate), static_cast<float>(c.to)) << c.name;
        if (range.first > 0 && range.first < range.end) {
            EXPECT_LT(frameTime(range.first - 1, c.rate), static_cast<float>(c.from)) << c.name;
        }
    }
}

// Covers all 65536 pairs against rounding to nearest. No pair is a tie: c * a / 255 could end in
// one half only if the even number 2 * c * a equalled an odd multiple of 255, so how lround treats
// halves does not matter.
TEST(CaptureFrames, ViewerChannelRoundsColourTimesAlpha)
{
    for (std::uint32_t c = 0; c < 256; ++c) {
        for (std::uint32_t a = 0; a < 256; ++a) {
            const double exact = c * a / 255.0;
            ASSERT_EQ(viewerChannel(c, a), static_cast<int>(std::lround(exact))) << c << " " << a;
        }
    }
    EXPECT_EQ(viewerChannel(255, 128), 128);
    EXPECT_EQ(viewerChannel(255, 0), 0);
    EXPECT_EQ(viewerChannel(200, 255), 200);
}

TEST(CaptureFrames, ViewerImageIsBlocksOfColourTimesAlpha)
{
    OwnedBitmap canvas(3, 2);
    canvas.at(0, 0) = makePixel(255, 0, 0, 128); // half-bright red
    canvas.at(1, 0) = makePixel(255, 0, 0, 0);   // black: alpha 0 hides any colour
    canvas.at(2, 0) = makePixel(10, 20, 30, 255);
    canvas.at(0, 1) = makePixel(255, 255, 255, 1);
    canvas.at(1, 1) = makePixel(100, 150, 200, 77);
    canvas.at(2, 1) = makePixel(0, 0, 0, 255);

    for (int scale : {1, 2, 4}) {
        std::vector<std::uint8_t> rgb;
        viewerImage(canvas.bitmap(), scale, rgb);
        const int width = 3 * scale;
        ASSERT_EQ(rgb.size(), static_cast<std::size_t>(width * 2 * scale * 3));
        for (int y = 0; y < 2 * scale; ++y) {
            for (int x = 0; x < width; ++x) {
                const Pixel p = canvas.at(x / scale, y / scale);
                const std::uint8_t* out = &rgb[static_cast<std::size_t>((y * width + x) * 3)];
                ASSERT_EQ(out[0], viewerChannel(pixelR(p), pixelA(p))) << scale << " " << x << "," << y;
                ASSERT_EQ(out[1], viewerChannel(pixelG(p), pixelA(p))) << scale << " " << x << "," << y;
                ASSERT_EQ(out[2], viewerChannel(pixelB(p), pixelA(p))) << scale << " " << x << "," << y;
            }
        }
    }
    // The loop compares with viewerChannel itself, while these literals tie the result to known
    // numbers: red 255 at alpha 128 is 128, and the next pixel has alpha 0.
    std::vector<std::uint8_t> rgb;
    viewerImage(canvas.bitmap(), 1, rgb);
    EXPECT_EQ(rgb[0], 128);
    EXPECT_EQ(rgb[3], 0);
}

// A scale of 0 asks for the largest whole scale that fits, and a frame of 0x0 means a frame of
// just the picture's size. With both at 0 nothing is fixed and the call is refused.
TEST(CaptureFrames, LayoutsFitTheLargestWholeScaleAtEvenOffsets)
{
    struct Case {
        int scale, frameWidth, frameHeight; // asked for
        bool fits;
        int expectedScale, width, height, left, top;
    };
    // In 3840x2160 the width allows scale 24 and the height 18, so 18 is taken, the picture is
    // 2880 wide and 480 columns stay free on the left. An offset is half the spare space rounded
    // down to an even number: 166x126 spares 6 each way, half is 3, and the offset is 2.
    const Case cases[] = {
        {4, 0, 0, true, 4, 640, 480, 0, 0},           // the picture alone
        {36, 0, 0, true, 36, 5760, 4320, 0, 0},
        {0, 3840, 2160, true, 18, 3840, 2160, 480, 0}, // pillarboxed
        {0, 1920, 1080, true, 9, 1920, 1080, 240, 0},
        {0, 640, 1000, true, 4, 640, 1000, 0, 260},    // letterboxed
        {0, 161, 121, true, 1, 161, 121, 0, 0},        // half a pixel to spare: no odd offset
        {0, 166, 126, true, 1, 166, 126, 2, 2},
        {2, 3840, 2160, true, 2, 3840, 2160, 1760, 960},
        {0, 159, 120, false, 0, 0, 0, 0, 0},           // no scale fits
        {19, 3840, 2160, false, 0, 0, 0, 0, 0},        // 3040x2280 is too high
        {0, 0, 0, false, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        FrameLayout layout;
        const bool fits = fitLayout(160, 120, c.scale, c.frameWidth, c.frameHeight, layout);
        EXPECT_EQ(fits, c.fits) << c.scale << " " << c.frameWidth << "x" << c.frameHeight;
        if (!fits || !c.fits)
            continue;
        EXPECT_EQ(layout.scale, c.expectedScale) << c.frameWidth << "x" << c.frameHeight;
        EXPECT_EQ(layout.width, c.width) << c.frameWidth << "x" << c.frameHeight;
        EXPECT_EQ(layout.height, c.height) << c.frameWidth << "x" << c.frameHeight;
        EXPECT_EQ(layout.left, c.left) << c.frameWidth << "x" << c.frameHeight;
        EXPECT_EQ(layout.top, c.top) << c.frameWidth << "x" << c.frameHeight;
    }
}

// In a larger frame the blocks sit at the layout's offsets and everything around is black,
// also when the buffer held another picture before.
TEST(CaptureFrames, ViewerImagePadsWithBlack)
{
    OwnedBitmap canvas(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            canvas.at(x, y) = makePixel(static_cast<std::uint8_t>(40 + 50 * x), static_cast<std::uint8_t>(100 + y),
                                        200, 255);
    FrameLayout layout;
    // The 3x2 picture at scale 2 is 6x4, which leaves 5 columns and 5 rows over. Half is 2.5 and
    // the even offset 2, so the right and bottom margins are 3.
    ASSERT_TRUE(fitLayout(3, 2, 2, 11, 9, layout));
    EXPECT_EQ(layout.left, 2);
    EXPECT_EQ(layout.top, 2);
    // Starts too large and filled with 77: viewerImage has to cut the buffer to 297 bytes and
    // blacken the border itself, or old bytes would show.
    std::vector<std::uint8_t> rgb(5000, 77);
    viewerImage(canvas.bitmap(), layout, rgb);
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(11 * 9 * 3));
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 11; ++x) {
            const std::uint8_t* out = &rgb[static_cast<std::size_t>((y * 11 + x) * 3)];
            const int cx = (x - 2) / 2;
            const int cy = (y - 2) / 2;
            const bool inside = x >= 2 && x < 8 && y >= 2 && y < 6;
            const Pixel p = inside ? canvas.at(cx, cy) : makePixel(0, 0, 0, 0);
            EXPECT_EQ(out[0], pixelR(p)) << x << "," << y;
            EXPECT_EQ(out[1], pixelG(p)) << x << "," << y;
            EXPECT_EQ(out[2], pixelB(p)) << x << "," << y;
        }
    }
}

// The raw form does not multiply by alpha: the second pixel has alpha 0 and still keeps its 250
// and 7, which the viewer picture would turn black.
TEST(CaptureFrames, CanvasImageKeepsThePixelBytes)
{
    OwnedBitmap canvas(2, 1);
    canvas.at(0, 0) = makePixel(1, 2, 3, 4);
    canvas.at(1, 0) = makePixel(250, 0, 7, 0);
    std::vector<std::uint8_t> rgba;
    canvasImage(canvas.bitmap(), rgba);
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{1, 2, 3, 4, 250, 0, 7, 0}));
}

// Gives each test a fresh directory and removes it afterwards. rmdir takes only an empty
// directory, so a test that writes names other than those in TearDown has to unlink them itself.
class CapturePng : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/capture_png_XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        directory = name;
    }
    void TearDown() override
    {
        for (const char* file : {"/a.png", "/b.png", "/a.png.part", "/d.png"})
            ::unlink((directory + file).c_str());
        ::rmdir((directory + "/d.png").c_str());
        ::rmdir(directory.c_str());
    }

    // A file that cannot be opened reads as an empty string, so two missing files would compare
    // equal. Callers therefore assert first that the file they compare with was written.
    static std::string contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static bool exists(const std::string& path)
    {
        struct stat info;
        return ::stat(path.c_str(), &info) == 0;
    }

    std::string directory;
};

TEST_F(CapturePng, WritesWhatReadsBack)
{
    // Since 37 is odd, the 140 bytes all differ modulo 256, so a misplaced byte or channel shows
    // up.
    std::vector<std::uint8_t> rgba(7 * 5 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const std::string path = directory + "/a.png";
    std::string error;
    ASSERT_TRUE(writePngFile(path, rgba.data(), 7, 5, 4, error)) << error;
    EXPECT_FALSE(exists(path + ".part"));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
    EXPECT_EQ(image.width, 7u);
    EXPECT_EQ(image.height, 5u);
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGBA));
    std::vector<std::uint8_t> back(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr), 0) << image.message;
    EXPECT_EQ(back, rgba);

    // Same pixels, same bytes; RGB has no alpha channel.
    const std::string again = directory + "/b.png";
    ASSERT_TRUE(writePngFile(again, rgba.data(), 7, 5, 4, error)) << error;
    EXPECT_EQ(contents(path), contents(again));
    ASSERT_TRUE(writePngFile(again, rgba.data(), 7, 5, 3, error)) << error;
    png_image rgb{};
    rgb.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&rgb, again.c_str()), 0);
    EXPECT_EQ(rgb.format, static_cast<png_uint_32>(PNG_FORMAT_RGB));
    // Only the header was read, so the libpng state is freed by hand; for the first image
    // png_image_finish_read did that.
    png_image_free(&rgb);
}

// The pixels a PNG file holds, as 8-bit RGB or RGBA rows, read back with libpng.
std::vector<std::uint8_t> readPng(const std::string& path, png_uint_32 format, int& width, int& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return {};
    // Has to be set before PNG_IMAGE_SIZE, which works out the buffer size from it; libpng
    // converts to this format while reading.
    image.format = format;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
        return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

// The same shift gives the same canvas, so a test can build the expected picture again.
// Neighbouring shifts differ in red and alpha, which exposes a frame that lands in the wrong file.
OwnedBitmap gradientCanvas(int shift)
{
    OwnedBitmap canvas(160, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            canvas.at(x, y) = makePixel((x * 3 + shift) & 255, (y * 2) & 255, (x ^ y) & 255, (x + y + shift) & 255);
    return canvas;
}

// A viewer picture: rows repeat within each block (Up) and pixels within each row (Sub).
TEST_F(CapturePng, ViewerPicturesReadBack)
{
    const OwnedBitmap canvas = gradientCanvas(0);
    for (const int scale : {1, 3, 4}) {
        std::vector<std::uint8_t> rgb;
        viewerImage(canvas.bitmap(), scale, rgb);
        const std::string path = directory + "/a.png";
        std::string error;
        ASSERT_TRUE(writePngFile(path, rgb.data(), 160 * scale, 120 * scale, 3, error)) << error;
        int width = 0;
        int height = 0;
        EXPECT_EQ(readPng(path, PNG_FORMAT_RGB, width, height), rgb) << "scale " << scale;
        EXPECT_EQ(width, 160 * scale);
        EXPECT_EQ(height, 120 * scale);
    }
}

// The PNG sink encodes on several threads: every frame still lands in its own file, with the
// bytes a single call of writePngFile gives, for the viewer picture and for --canvas.
TEST_F(CapturePng, TheSinkWritesEveryFrameAsOneCallWould)
{
    for (const bool rawCanvas : {false, true}) {
        CaptureOptions options;
        std::string problem;
        ASSERT_TRUE(options.pattern.parse(directory + "/f%03d.png", problem)) << problem;
        options.canvas = rawCanvas;
        ASSERT_TRUE(fitLayout(160, 120, 2, 0, 0, options.layout));
        const std::unique_ptr<FrameSink> sink = makePngSink(options);
        constexpr int FRAMES = 40;
        std::string error;
        // The canvas is a temporary that is destroyed at the end of this statement. A sink that
        // encodes on another thread must therefore have taken its own copy of the pixels before
        // write returns.
        for (int k = 0; k < FRAMES; ++k)
            ASSERT_TRUE(sink->write(100 + k, gradientCanvas(k).bitmap(), error)) << error;
        ASSERT_TRUE(sink->finish(error)) << error;
        for (int k = 0; k < FRAMES; ++k) {
            std::vector<std::uint8_t> image;
            if (rawCanvas)
                canvasImage(gradientCanvas(k).bitmap(), image);
            else
                viewerImage(gradientCanvas(k).bitmap(), 2, image);
            const std::string reference = directory + "/a.png";
            ASSERT_TRUE(writePngFile(reference, image.data(), rawCanvas ? 160 : 320, rawCanvas ? 120 : 240,
                                     rawCanvas ? 4 : 3, error))
                << error;
            // Frames 100 to 139 give f100.png to f139.png. Each is unlinked after its check
            // because the second mode uses the same names and TearDown does not know them.
            const std::string path = options.pattern.format(100 + k);
            EXPECT_EQ(contents(path), contents(reference)) << path;
            ::unlink(path.c_str());
        }
    }
}

TEST_F(CapturePng, FailuresLeaveNothingAndNameTheFile)
{
    const std::uint8_t pixel[4] = {1, 2, 3, 4};
    std::string error;
    // The directories on the way are not created for the caller, and the message has to contain
    // the full name that was asked for.
    const std::string missing = directory + "/no/such/dir/a.png";
    EXPECT_FALSE(writePngFile(missing, pixel, 1, 1, 4, error));
    EXPECT_NE(error.find(missing), std::string::npos) << error;

    // The finished name is taken by a directory: the rename fails and the partial file goes.
    const std::string blocked = directory + "/d.png";
    ASSERT_EQ(::mkdir(blocked.c_str(), 0777), 0);
    error.clear();
    EXPECT_FALSE(writePngFile(blocked, pixel, 1, 1, 4, error));
    EXPECT_NE(error.find(blocked), std::string::npos) << error;
    EXPECT_FALSE(exists(blocked + ".part"));
}

} // namespace
