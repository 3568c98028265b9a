#pragma once
// Where written frames go: numbered PNG files (png_sink.h) or an ffmpeg process making a
// video (video_sink.h). Each output is first made under a ".part" name and renamed once
// complete, so a failed or interrupted capture never leaves a file that looks finished.

#include "canvas/bitmap.h"

#include <cstdint>
#include <string>

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Writes frame k, drawn into the screen canvas; false with the reason in error.
    virtual bool write(std::int64_t k, const Bitmap& canvas, std::string& error) = 0;
    // Completes the output after the last frame; false with the reason in error.
    virtual bool finish(std::string& error) = 0;
    // Gives up: stops any encoder at once and removes what is unfinished.
    virtual void abandon() = 0;
};
