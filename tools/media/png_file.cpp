/*
 * Turns a float picture into an 8-bit PNG in memory and then writes it to disk in one step.
 * writePng packs the pixels into bytes and row pointers, encode runs libpng over them, and
 * appendBytes collects the output in a vector. The path is not touched until encoding has
 * succeeded.
 */
#include "png_file.h"

#include "base/file_bytes.h"

#include <png.h>

#include <cmath>
#include <vector>

namespace {

png_byte toByte(float v)
{
    // Clamping comes first because painted light may exceed 1 and would not fit a byte; 0.5 rounds
    // to 128.
    return static_cast<png_byte>(std::lround(clamp01(v) * 255.0f));
}

// libpng's output: appended to the vector its io pointer names.
void appendBytes(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<std::vector<png_byte>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Memory needs no flushing, but passing null instead would select libpng's default flush, which
// expects a stdio file.
void flushNothing(png_structp) {}

// libpng reports fatal errors by longjmp; this keeps all setjmp handling in one function
// that owns no C++ objects with destructors (the vector is the caller's).
bool encode(std::vector<png_byte>* file, int width, int height, bool withAlpha, png_bytep* rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    // The jump target must be set before any further libpng call that can fail; such an error
    // returns here with a non-zero value, and both structs are freed.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, file, appendBytes, flushNothing);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool writePng(const std::string& path, const Picture& picture, bool withAlpha, std::string& error)
{
    const int channels = withAlpha ? 4 : 3;
    // Rows are packed without padding: 320 pixels without alpha take 960 bytes.
    const std::size_t stride = static_cast<std::size_t>(picture.width()) * channels;
    std::vector<png_byte> bytes(stride * static_cast<std::size_t>(picture.height()));
    std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height()));
    for (int y = 0; y < picture.height(); ++y) {
        png_bytep row = bytes.data() + stride * static_cast<std::size_t>(y);
        // These pointers lead into bytes, so it must not be resized before encode is done.
        rows[static_cast<std::size_t>(y)] = row;
        for (int x = 0; x < picture.width(); ++x) {
            const Colour& c = picture.at(x, y);
            png_bytep out = row + static_cast<std::size_t>(x) * channels;
            out[0] = toByte(c.r);
            out[1] = toByte(c.g);
            out[2] = toByte(c.b);
            if (withAlpha)
                out[3] = toByte(c.a);
        }
    }

    std::vector<png_byte> file;
    if (!encode(&file, picture.width(), picture.height(), withAlpha, rows.data())) {
        error = "cannot encode " + path + " (libpng failed)";
        return false;
    }
    return writeFileAtomically(path, file.data(), file.size(), error);
}
