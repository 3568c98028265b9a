#pragma once
// Where written frames go: numbered PNG files, or an ffmpeg process making a video. Each
// output is first made under a ".part" name and renamed once complete, so a failed or
// interrupted capture never leaves a file that looks finished.

#include "canvas/bitmap.h"
#include "capture/capture_options.h"

#include <cstdint>
#include <memory>
#include <string>

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Writes frame k, drawn into the screen canvas; false with the reason in error.
    virtual bool write(std::int64_t k, const Bitmap& canvas, std::string& error) = 0;
    // Completes the output after the last frame; false with the reason in error.
    virtual bool finish(std::string& error) = 0;
    // Gives up: stops any encoder and removes what is unfinished.
    virtual void abandon() = 0;
};

// Creates the missing directories of path's parent; false with the reason in error.
bool makeParentDirectories(const std::string& path, std::string& error);

// Checks before any rendering that the first output file can be created (making its
// directories); false with the reason in error. Leaves nothing behind.
bool checkOutputWritable(const std::string& path, std::string& error);

// PNG frames named by options.pattern: the viewer picture, or the canvas with --canvas.
std::unique_ptr<FrameSink> makePngSink(const CaptureOptions& options);

// Where the soundtrack of a video comes from: the file, and the stretch of it to mux.
struct VideoSound {
    const char* path = nullptr; // null: no audio stream
    double start = 0.0;         // seconds into the file, the time of the first written frame
    double duration = 0.0;      // seconds, the length of the written frames
};

// Starts ffmpeg (found at ffmpegPath) writing options.output; null with the reason in error.
std::unique_ptr<FrameSink> makeVideoSink(const CaptureOptions& options, const std::string& ffmpegPath,
                                         const VideoSound& sound, std::string& error);
