#pragma once
// What demo-capture does with a frame once the schedule has drawn it: which frames of the
// timeline are written, the picture a viewer sees, and PNG files that are either complete or
// absent.

#include "canvas/bitmap.h"
#include "capture/capture_options.h"

#include <cstdint>
#include <string>
#include <vector>

// Frames 0 .. end - 1 are rendered, frames first .. end - 1 written (none when first == end).
// Frame k is written when float(from) <= frameTime(k) <= float(to): the bounds are rounded
// to floats like the frame times, so --from 0.1 includes the frame whose time is 0.1f.
struct FrameRange {
    std::int64_t first = 0;
    std::int64_t end = 0;
};
FrameRange captureRange(const FrameRate& rate, double from, double to);

// What the presenter shows of one channel: round(c * a / 255) = (c * a + 127) / 255, the
// canvas colour times its alpha over black, 8 bits.
constexpr std::uint8_t viewerChannel(std::uint32_t c, std::uint32_t a)
{
    return static_cast<std::uint8_t>((c * a + 127) / 255);
}

// The viewer's picture of a canvas as opaque RGB bytes, row by row: each canvas pixel
// becomes a scale x scale block of its viewerChannel colour.
void viewerImage(const Bitmap& canvas, int scale, std::vector<std::uint8_t>& rgb);

// The canvas itself as RGBA bytes (Pixel memory order), nothing converted.
void canvasImage(const Bitmap& canvas, std::vector<std::uint8_t>& rgba);

// An 8-bit RGB (channels 3) or RGBA (channels 4) image as the bytes of a PNG file. Rows that
// repeat the row above (the blocks of the viewer picture) are filtered with Up, which leaves
// zeros, the others with Sub; the whole is deflated with run-length matches at level 1, which
// is fast and keeps a 640x480 viewer frame near 45 KB. The same pixels always give the same
// bytes.
// False, with png empty, when zlib fails (it can only run out of memory).
bool encodePng(const std::uint8_t* data, int width, int height, int channels, std::vector<std::uint8_t>& png);

// Writes bytes to path + ".part" and renames it to path once complete. On failure nothing is
// left under either name and error says what went wrong.
bool writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error);

// encodePng and writeFileAtomically in one.
bool writePngFile(const std::string& path, const std::uint8_t* data, int width, int height, int channels,
                  std::string& error);
