// Bytes as demo-capture's command line: the arguments after the program name, separated by
// NUL bytes. Parsed as the program parses them, and when they are accepted, followed by what
// the program computes from them before rendering: the frame range, the frame times and the
// file names of the first and last frames.

#include "fuzz_support.h"

#include "capture/capture_frames.h"
#include "capture/capture_options.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> arguments(1, "demo-capture");
    arguments.emplace_back();
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\0')
            arguments.emplace_back();
        else
            arguments.back() += static_cast<char>(data[i]);
    }
    if (size == 0)
        arguments.pop_back();
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    CaptureOptions options;
    std::string problem;
    const CaptureParse result = parseCaptureOptions(static_cast<int>(arguments.size()), argv.data(), options, problem);
    if (result == CaptureParse::Error && problem.empty())
        std::abort();
    if (result != CaptureParse::Run)
        return 0;

    const FrameRange range = captureRange(options.fps, options.from, options.to);
    if (range.first < 0 || range.end < range.first)
        std::abort();
    if (range.first == range.end)
        return 0;
    for (std::int64_t k : {range.first, range.end - 1})
        if (!std::isfinite(frameTime(k, options.fps)))
            std::abort();
    if (options.kind == OutputKind::PngFrames) {
        if (options.pattern.format(range.first).empty() || options.pattern.format(range.end - 1).empty())
            std::abort();
    }
    return 0;
}
