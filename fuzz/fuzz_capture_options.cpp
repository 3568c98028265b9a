// Bytes as vook-capture's command line: the arguments after the program name, separated by
// NUL bytes. Parsed as the program parses them, and when they are accepted, followed by what
// the program computes from them before rendering: the frame range checked against the
// timeline, the frame times, the file names of the first and last frames, the frame layout
// and, for a video, the ffmpeg command line.

#include "fuzz_support.h"

#include "canvas/canvas_size.h"
#include "capture/capture_options.h"
#include "capture/ffmpeg_command.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> arguments(1, "vook-capture");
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
    const OptionsResult result = parseCaptureOptions(static_cast<int>(arguments.size()), argv.data(), options, problem);
    if (result == OptionsResult::Error && problem.empty())
        std::abort();
    if (result != OptionsResult::Run)
        return 0;

    FrameRange range;
    std::string notice;
    const bool spanOk = checkCaptureSpan(options, 128.0, range, problem, notice);
    if (range.first < 0 || range.end < range.first || (!spanOk && problem.empty()))
        std::abort();
    // Nothing past the timeline is written: a later --to is clamped, with a notice.
    if (spanOk && (options.to > 128.0 || frameTime(range.end - 1, options.fps) > 128.0f))
        std::abort();
    if (!spanOk)
        return 0;
    for (std::int64_t k : {range.first, range.end - 1})
        if (!std::isfinite(frameTime(k, options.fps)))
            std::abort();
    if (options.kind == OutputKind::PngFrames) {
        if (options.pattern.format(range.first).empty() || options.pattern.format(range.end - 1).empty())
            std::abort();
    }
    // The picture fits its frame within the limits, at an even place.
    const FrameLayout& layout = options.layout;
    if (layout.scale < 1 || layout.scale > MAX_SCALE || layout.width > MAX_FRAME_WIDTH ||
        layout.height > MAX_FRAME_HEIGHT || layout.left < 0 || layout.top < 0 || layout.left % 2 != 0 ||
        layout.top % 2 != 0 || layout.left + CANVAS_WIDTH * layout.scale > layout.width ||
        layout.top + CANVAS_HEIGHT * layout.scale > layout.height)
        std::abort();
    if (options.kind == OutputKind::Video) {
        VideoSound sound;
        sound.path = "demo.mp3";
        // The output is the last argument, always a file: URL.
        const FfmpegCommand command = ffmpegCommand(options, sound);
        if (command.arguments.back() != "file:" + options.output + ".part")
            std::abort();
    }
    return 0;
}
