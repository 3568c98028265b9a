#include "capture/capture_frames.h"

#include <png.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The smallest k >= 0 whose frame time passes the test; frame times never decrease with k.
template <typename Test>
std::int64_t firstFrameWhere(const FrameRate& rate, double estimate, Test passes)
{
    std::int64_t k = estimate > 0.0 ? static_cast<std::int64_t>(estimate) : 0;
    while (k > 0 && passes(frameTime(k - 1, rate)))
        --k;
    while (!passes(frameTime(k, rate)))
        ++k;
    return k;
}

std::string systemError(const char* what, const std::string& path)
{
    return std::string(what) + " '" + path + "': " + std::strerror(errno);
}

} // namespace

FrameRange captureRange(const FrameRate& rate, double from, double to)
{
    const float first = static_cast<float>(from);
    const float last = static_cast<float>(to);
    const double perSecond = static_cast<double>(rate.num) / static_cast<double>(rate.den);
    FrameRange range;
    range.end = firstFrameWhere(rate, std::floor(to * perSecond), [last](float t) { return t > last; });
    range.first = firstFrameWhere(rate, std::floor(from * perSecond), [first](float t) { return t >= first; });
    if (range.first > range.end)
        range.first = range.end;
    return range;
}

void viewerImage(const Bitmap& canvas, int scale, std::vector<std::uint8_t>& rgb)
{
    const std::size_t rowBytes = static_cast<std::size_t>(canvas.width) * scale * 3;
    rgb.resize(rowBytes * static_cast<std::size_t>(canvas.height) * scale);
    std::uint8_t* out = rgb.data();
    for (std::int32_t y = 0; y < canvas.height; ++y) {
        std::uint8_t* row = out;
        const Pixel* in = canvas.pixels + static_cast<std::size_t>(y) * canvas.width;
        for (std::int32_t x = 0; x < canvas.width; ++x) {
            const Pixel p = in[x];
            const std::uint32_t a = pixelA(p);
            const std::uint8_t r = viewerChannel(pixelR(p), a);
            const std::uint8_t g = viewerChannel(pixelG(p), a);
            const std::uint8_t b = viewerChannel(pixelB(p), a);
            for (int i = 0; i < scale; ++i) {
                *out++ = r;
                *out++ = g;
                *out++ = b;
            }
        }
        // The other scale - 1 rows of the block repeat the first.
        for (int i = 1; i < scale; ++i, out += rowBytes)
            std::memcpy(out, row, rowBytes);
    }
}

void canvasImage(const Bitmap& canvas, std::vector<std::uint8_t>& rgba)
{
    rgba.resize(static_cast<std::size_t>(canvas.width) * canvas.height * sizeof(Pixel));
    if (!rgba.empty())
        std::memcpy(rgba.data(), canvas.pixels, rgba.size());
}

bool writePngFile(const std::string& path, const std::uint8_t* data, int width, int height, int channels,
                  std::string& error)
{
    const std::string partial = path + ".part";
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = systemError("cannot create", partial);
        return false;
    }
    FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        error = systemError("cannot write", partial);
        ::close(fd);
        ::unlink(partial.c_str());
        return false;
    }

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    image.flags = PNG_IMAGE_FLAG_FAST; // quick filters and compression: a 640x480 frame in a few ms
    const bool encoded = png_image_write_to_stdio(&image, file, 0, data, 0, nullptr) != 0;
    if (!encoded)
        error = "cannot write '" + partial + "': " + image.message;
    png_image_free(&image);

    // A short write (a full disk) shows in fflush or fclose.
    errno = 0;
    bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    if (!flushed && encoded)
        error = systemError("cannot write", partial);
    if (std::fclose(file) != 0 && encoded && flushed) {
        error = systemError("cannot write", partial);
        flushed = false;
    }
    if (!encoded || !flushed) {
        ::unlink(partial.c_str());
        return false;
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        error = systemError("cannot rename the finished frame to", path);
        ::unlink(partial.c_str());
        return false;
    }
    return true;
}
