// Checks frames written by demo-capture, for the end-to-end scripts.
//   capture_check info FILE                 prints "WIDTHxHEIGHT rgb" or "WIDTHxHEIGHT rgba"
//   capture_check black FILE                every colour byte is 0
//   capture_check viewer CANVAS VIEWER K    VIEWER is CANVAS as seen on screen: every canvas
//                                           pixel a K x K block of round(colour x alpha / 255)
//   capture_check tone HZ SECONDS RATE [LEAD]  writes 16-bit mono PCM to stdout: LEAD seconds
//                                           of silence, then a sine of HZ at half scale
//   capture_check rgba FILE...              writes the RGBA bytes of each PNG to stdout (alpha
//                                           255 where the file has none)
//   capture_check blocks FILE K TOLERANCE   FILE is a frame holding the 160x120 picture in K x K
//                                           blocks, centred at even offsets: prints the largest
//                                           spread (max - min of a channel) within a block and the
//                                           brightest channel of the bars; both at most TOLERANCE
// Exit status 0 when the check holds; otherwise 1 with the first failure on stderr.

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<unsigned char> bytes;

    int at(int x, int y, int c) const { return bytes[static_cast<std::size_t>((y * width + x) * channels + c)]; }
};

// Reads an 8-bit RGB or RGBA PNG; rgba also turns RGB into RGBA with alpha 255.
bool load(const char* path, Image& image, bool rgba = false)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path) == 0) {
        std::fprintf(stderr, "%s: %s\n", path, png.message);
        return false;
    }
    image.channels = rgba || (png.format & PNG_FORMAT_FLAG_ALPHA) != 0 ? 4 : 3;
    png.format = image.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.bytes.resize(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, image.bytes.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "%s: %s\n", path, png.message);
        return false;
    }
    return true;
}

int checkViewer(const Image& canvas, const Image& viewer, int scale)
{
    if (canvas.channels != 4 || viewer.channels != 3) {
        std::fprintf(stderr, "expected an RGBA canvas and an RGB viewer picture\n");
        return 1;
    }
    if (viewer.width != canvas.width * scale || viewer.height != canvas.height * scale) {
        std::fprintf(stderr, "viewer picture is %dx%d, expected %dx%d\n", viewer.width, viewer.height,
                     canvas.width * scale, canvas.height * scale);
        return 1;
    }
    for (int y = 0; y < viewer.height; ++y) {
        for (int x = 0; x < viewer.width; ++x) {
            const int alpha = canvas.at(x / scale, y / scale, 3);
            for (int c = 0; c < 3; ++c) {
                const long expected = std::lround(canvas.at(x / scale, y / scale, c) * alpha / 255.0);
                if (viewer.at(x, y, c) != expected) {
                    std::fprintf(stderr, "viewer (%d,%d) channel %d is %d, expected %ld\n", x, y, c, viewer.at(x, y, c),
                                 expected);
                    return 1;
                }
            }
        }
    }
    return 0;
}

// The blocks of a frame: each K x K block of one colour, black around the picture.
int checkBlocks(const Image& frame, int scale, int tolerance)
{
    const int width = 160 * scale;
    const int height = 120 * scale;
    if (frame.width < width || frame.height < height) {
        std::fprintf(stderr, "frame %dx%d is smaller than the %dx%d picture\n", frame.width, frame.height, width, height);
        return 1;
    }
    const int left = (frame.width - width) / 4 * 2;
    const int top = (frame.height - height) / 4 * 2;
    int spread = 0;
    for (int by = 0; by < 120; ++by) {
        for (int bx = 0; bx < 160; ++bx) {
            for (int c = 0; c < 3; ++c) {
                int low = 255;
                int high = 0;
                for (int y = top + by * scale; y < top + (by + 1) * scale; ++y) {
                    for (int x = left + bx * scale; x < left + (bx + 1) * scale; ++x) {
                        low = std::min(low, frame.at(x, y, c));
                        high = std::max(high, frame.at(x, y, c));
                    }
                }
                spread = std::max(spread, high - low);
            }
        }
    }
    int bars = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (x < left || x >= left + width || y < top || y >= top + height)
                for (int c = 0; c < 3; ++c)
                    bars = std::max(bars, frame.at(x, y, c));
    std::printf("spread %d bars %d\n", spread, bars);
    if (spread > tolerance || bars > tolerance) {
        std::fprintf(stderr, "block spread %d or bar value %d is above %d\n", spread, bars, tolerance);
        return 1;
    }
    return 0;
}

int writeTone(double hz, double seconds, int rate, double lead)
{
    const long samples = std::lround(seconds * rate);
    const double pi = 3.14159265358979323846;
    for (long i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / rate;
        const long value = t < lead ? 0 : std::lround(16383.0 * std::sin(2.0 * pi * hz * t));
        const unsigned char bytes[2] = {static_cast<unsigned char>(value & 0xFF),
                                        static_cast<unsigned char>((value >> 8) & 0xFF)};
        if (std::fwrite(bytes, 1, 2, stdout) != 2)
            return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "info") == 0) {
        Image image;
        if (!load(argv[2], image))
            return 1;
        std::printf("%dx%d %s\n", image.width, image.height, image.channels == 4 ? "rgba" : "rgb");
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "black") == 0) {
        Image image;
        if (!load(argv[2], image))
            return 1;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                for (int c = 0; c < 3; ++c)
                    if (image.at(x, y, c) != 0) {
                        std::fprintf(stderr, "%s: pixel (%d,%d) is not black\n", argv[2], x, y);
                        return 1;
                    }
        return 0;
    }
    if (argc >= 5 && std::strcmp(argv[1], "viewer") == 0) {
        Image canvas;
        Image viewer;
        if (!load(argv[2], canvas) || !load(argv[3], viewer))
            return 1;
        return checkViewer(canvas, viewer, std::atoi(argv[4]));
    }
    if (argc >= 3 && std::strcmp(argv[1], "rgba") == 0) {
        for (int i = 2; i < argc; ++i) {
            Image image;
            if (!load(argv[i], image, true))
                return 1;
            if (std::fwrite(image.bytes.data(), 1, image.bytes.size(), stdout) != image.bytes.size())
                return 1;
        }
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc >= 5 && std::strcmp(argv[1], "blocks") == 0) {
        Image frame;
        if (!load(argv[2], frame))
            return 1;
        return checkBlocks(frame, std::atoi(argv[3]), std::atoi(argv[4]));
    }
    if (argc >= 5 && std::strcmp(argv[1], "tone") == 0)
        return writeTone(std::atof(argv[2]), std::atof(argv[3]), std::atoi(argv[4]), argc > 5 ? std::atof(argv[5]) : 0.0);
    std::fprintf(stderr, "usage: capture_check info FILE | black FILE | viewer CANVAS VIEWER SCALE"
                         " | tone HZ SECONDS RATE [LEAD] | rgba FILE... | blocks FILE K TOLERANCE\n");
    return 2;
}
