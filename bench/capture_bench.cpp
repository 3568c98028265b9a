#include "capture/capture_frames.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A canvas with smooth gradients and some noise, like a frame of plasma over a picture.
void fillFrame(OwnedBitmap& canvas)
{
    std::uint32_t seed = 12345;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
            seed = seed * 1103515245u + 12345u;
            canvas.at(x, y) = makePixel((x * 3 + (seed >> 28)) & 255, (y * 2) & 255, (x + y) & 255, 255);
        }
    }
}

// The viewer's picture of one frame: colour x alpha / 255 in 4x4 blocks, 640x480 RGB.
void viewerImageScale4(benchmark::State& state)
{
    OwnedBitmap canvas(160, 120);
    fillFrame(canvas);
    std::vector<std::uint8_t> rgb;
    for (auto _ : state) {
        viewerImage(canvas.bitmap(), 4, rgb);
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(viewerImageScale4);

// Encoding and writing one 640x480 viewer frame as PNG (temporary file, rename).
void writeViewerPng(benchmark::State& state)
{
    OwnedBitmap canvas(160, 120);
    fillFrame(canvas);
    std::vector<std::uint8_t> rgb;
    viewerImage(canvas.bitmap(), 4, rgb);
    const std::string path = "/tmp/capture_bench_" + std::to_string(::getpid()) + ".png";
    std::string error;
    for (auto _ : state) {
        if (!writePngFile(path, rgb.data(), 640, 480, 3, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    ::unlink(path.c_str());
}
BENCHMARK(writeViewerPng)->Unit(benchmark::kMillisecond);

} // namespace
