#pragma once
// What vook-capture does with a frame once the schedule has drawn it: the picture a viewer
// sees, its place in the written frame, and PNG files that are either complete or absent.

#include "canvas/bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

// Where the viewer's picture lies in a written frame: each canvas pixel a scale x scale block,
// the picture centred on black in a frame of width x height. Its left and top edges are even,
// so that a video's 2x2 colour samples never straddle the edge of a bar.
struct FrameLayout {
    int scale = 4;
    int width = 640;
    int height = 480;
    int left = 0;
    int top = 0;
};

// The layout of a canvasWidth x canvasHeight canvas in a frame of frameWidth x frameHeight
// (0 x 0: the picture alone, no bars). A scale of 0 takes the largest whole scale that fits;
// false when none fits or the given scale does not.
bool fitLayout(int canvasWidth, int canvasHeight, int scale, int frameWidth, int frameHeight, FrameLayout& layout);

// What the presenter shows of one channel: round(c * a / 255) = (c * a + 127) / 255, the
// canvas colour times its alpha over black, 8 bits.
constexpr std::uint8_t viewerChannel(std::uint32_t c, std::uint32_t a)
{
    return static_cast<std::uint8_t>((c * a + 127) / 255);
}

// The viewer's picture of a canvas as a frame of opaque RGB bytes, row by row: each canvas
// pixel becomes a layout.scale x layout.scale block of its viewerChannel colour, placed as
// the layout says, with black around it.
void viewerImage(const Bitmap& canvas, const FrameLayout& layout, std::vector<std::uint8_t>& rgb);

// The same without bars: the frame is the picture.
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

// encodePng and writeFileAtomically (base/file_bytes.h) in one: the file is complete or absent.
bool writePngFile(const std::string& path, const std::uint8_t* data, int width, int height, int channels,
                  std::string& error);
