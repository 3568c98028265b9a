/*
 * Turns a canvas into image bytes and PNG files. fitLayout settles the scale and the offsets, and
 * viewerImage uses them to write an enlarged RGB frame with black bars; canvasImage copies the raw
 * pixels instead. encodePng compresses such tightly packed bytes in memory, and
 * writeFileAtomically puts the result on disk through a temporary name. writePngFile joins those
 * last two steps.
 */
#include "capture/capture_frames.h"

#include "base/file_system.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Scale 0 asks for the largest whole scale that fits, and a 0 x 0 frame asks for one exactly the
// picture's size; both at once are refused. For a 640 x 360 canvas in a 1920 x 1200 frame, scale 0
// becomes min(3, 3) = 3, with top = 120 / 4 * 2 = 60. layout is written only on success.
bool fitLayout(int canvasWidth, int canvasHeight, int scale, int frameWidth, int frameHeight, FrameLayout& layout)
{
    if (canvasWidth <= 0 || canvasHeight <= 0 || scale < 0 || frameWidth < 0 || frameHeight < 0)
        return false;
    if (frameWidth == 0 && frameHeight == 0) {
        if (scale == 0)
            return false;
        frameWidth = canvasWidth * scale;
        frameHeight = canvasHeight * scale;
    }
    // A frame smaller than the canvas, or with just one side 0, gives scale 0 here and is refused
    // by the next test.
    if (scale == 0)
        scale = std::min(frameWidth / canvasWidth, frameHeight / canvasHeight);
    if (scale < 1 || canvasWidth * scale > frameWidth || canvasHeight * scale > frameHeight)
        return false;
    layout.scale = scale;
    layout.width = frameWidth;
    layout.height = frameHeight;
    // Centred, rounded down to an even offset.
    layout.left = (frameWidth - canvasWidth * scale) / 4 * 2;
    // With 90 spare rows this gives 44 above and leaves 46 below.
    layout.top = (frameHeight - canvasHeight * scale) / 4 * 2;
    return true;
}

// The layout must hold the scaled canvas, as fitLayout ensures; nothing here checks it. Each
// canvas row is expanded once into the first of its scale output rows, then copied to the others.
void viewerImage(const Bitmap& canvas, const FrameLayout& layout, std::vector<std::uint8_t>& rgb)
{
    const int scale = layout.scale;
    const std::size_t frameRow = static_cast<std::size_t>(layout.width) * 3;
    const std::size_t pictureRow = static_cast<std::size_t>(canvas.width) * scale * 3;
    const std::size_t size = frameRow * static_cast<std::size_t>(layout.height);
    // A reused buffer keeps its old bytes through resize, so clearing is skipped only when the
    // picture covers the whole frame.
    if (pictureRow == frameRow && canvas.height * scale == layout.height)
        rgb.resize(size); // every byte is written below
    else
        rgb.assign(size, 0); // the bars stay black
    std::uint8_t* row = rgb.data() + static_cast<std::size_t>(layout.top) * frameRow + static_cast<std::size_t>(layout.left) * 3;
    for (std::int32_t y = 0; y < canvas.height; ++y) {
        std::uint8_t* out = row;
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
        for (int i = 1; i < scale; ++i)
            std::memcpy(row + static_cast<std::size_t>(i) * frameRow, row, pictureRow);
        row += static_cast<std::size_t>(scale) * frameRow;
    }
}

void viewerImage(const Bitmap& canvas, int scale, std::vector<std::uint8_t>& rgb)
{
    FrameLayout layout;
    layout.scale = scale;
    layout.width = canvas.width * scale;
    layout.height = canvas.height * scale;
    viewerImage(canvas, layout, rgb);
}

void canvasImage(const Bitmap& canvas, std::vector<std::uint8_t>& rgba)
{
    rgba.resize(static_cast<std::size_t>(canvas.width) * canvas.height * sizeof(Pixel));
    // An empty canvas may have no pixel pointer, and memcpy must not be given null even for zero
    // bytes.
    if (!rgba.empty())
        std::memcpy(rgba.data(), canvas.pixels, rgba.size());
}

// Expects rows without padding, 8 bits per channel, and 3 or 4 channels. On failure png is left
// empty, because it is filled only after the compression has finished.
bool encodePng(const std::uint8_t* data, int width, int height, int channels, std::vector<std::uint8_t>& png)
{
    png.clear();
    const std::size_t pixelBytes = static_cast<std::size_t>(channels);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * pixelBytes;
    // Kept per thread, so successive frames reuse the memory and threads encoding at once do not
    // share it.
    thread_local std::vector<std::uint8_t> filtered;
    // Each row gets one extra byte in front for its PNG filter type.
    filtered.resize((rowBytes + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = data + static_cast<std::size_t>(y) * rowBytes;
        std::uint8_t* out = filtered.data() + static_cast<std::size_t>(y) * (rowBytes + 1);
        // Raw rows are compared, not filtered ones, because PNG defines Up on the unfiltered
        // bytes. In a frame enlarged 3 times, at least two of every three picture rows match the
        // one above and become zeros.
        if (y > 0 && std::memcmp(row, row - rowBytes, rowBytes) == 0) {
            out[0] = 2; // Up: each byte minus the one above, all zero
            std::memset(out + 1, 0, rowBytes);
            continue;
        }
        // The difference wraps modulo 256: 10 after 250 is stored as 16, and the decoder gets 250
        // + 16 = 266, which is 10 again. The first pixel has no left neighbour and is stored as it
        // is.
        out[0] = 1; // Sub: each byte minus the one a pixel to the left
        for (std::size_t i = 0; i < rowBytes; ++i)
            out[1 + i] = static_cast<std::uint8_t>(row[i] - (i >= pixelBytes ? row[i - pixelBytes] : 0));
    }

    z_stream stream{};
    // Level 1 with Z_RLE looks only for runs of one repeated byte, which is quick and suits the
    // zeros the filters leave. Window bits 15 select the zlib wrapper that PNG requires.
    if (deflateInit2(&stream, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK)
        return false;
    thread_local std::vector<std::uint8_t> deflated;
    deflated.resize(deflateBound(&stream, filtered.size()));
    stream.next_in = filtered.data();
    // All input goes in by a single call, so the filtered size must fit in zlib's uInt.
    stream.avail_in = static_cast<uInt>(filtered.size());
    stream.next_out = deflated.data();
    stream.avail_out = static_cast<uInt>(deflated.size());
    const bool finished = deflate(&stream, Z_FINISH) == Z_STREAM_END; // the output has room for all of it
    deflated.resize(stream.total_out);
    // Called before the result is tested, so a failed compression releases zlib's state too.
    deflateEnd(&stream);
    if (!finished)
        return false;

    const std::uint8_t signature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    png.insert(png.end(), signature, signature + 8);
    // PNG stores integers with the highest byte first.
    const auto putU32 = [&png](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    // A chunk: length, type, data, and the CRC of type and data.
    const auto chunk = [&](const char* type, const std::uint8_t* bytes, std::size_t size) {
        putU32(static_cast<std::uint32_t>(size));
        // Taken after the length is written, so the CRC below leaves the length out.
        const std::size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), bytes, bytes + size);
        putU32(static_cast<std::uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
    };
    std::uint8_t header[13];
    // A width of 1920 (0x780) becomes the bytes 0, 0, 7, 128.
    for (int k = 0; k < 4; ++k) {
        header[k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(width) >> (24 - 8 * k));
        header[4 + k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (24 - 8 * k));
    }
    header[8] = 8;                     // bits per channel
    header[9] = channels == 4 ? 6 : 2; // RGBA or RGB
    header[10] = header[11] = header[12] = 0; // deflate, adaptive filters, no interlace
    chunk("IHDR", header, sizeof header);
    chunk("IDAT", deflated.data(), deflated.size());
    chunk("IEND", nullptr, 0);
    return true;
}

// path itself is touched only by the final replace, so a failure while writing leaves an existing
// file there as it was. Calls running at once need different paths, since the partial name depends
// on path alone.
bool writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error)
{
    const std::string partial = path + ".part";
    std::string reason;
    OutputFile file;
    if (!file.create(partial, reason)) {
        error = "cannot create '" + partial + "': " + reason;
        return false;
    }
    // A short write (a full disk) shows as an error. The file is closed before it is removed
    // (Windows removes no open file).
    const bool written = file.write(bytes.data(), bytes.size(), reason);
    std::string closeReason;
    // Closed even after a failed write; the write's reason, being the earlier one, is then the one
    // reported.
    const bool closed = file.close(closeReason);
    if (!written || !closed) {
        error = "cannot write '" + partial + "': " + (written ? closeReason : reason);
        removeFile(partial);
        return false;
    }
    if (!replaceFile(partial, path, reason)) {
        error = "cannot rename the finished frame to '" + path + "': " + reason;
        removeFile(partial);
        return false;
    }
    return true;
}

// The PNG is complete in memory before a file is created, so a failed encoding leaves nothing on
// disk.
bool writePngFile(const std::string& path, const std::uint8_t* data, int width, int height, int channels,
                  std::string& error)
{
    std::vector<std::uint8_t> png;
    if (!encodePng(data, width, height, channels, png)) {
        error = "cannot encode '" + path + "': zlib failed (out of memory?)";
        return false;
    }
    return writeFileAtomically(path, png, error);
}
