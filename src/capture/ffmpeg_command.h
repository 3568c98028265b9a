#pragma once
// The ffmpeg command line that makes a video of vook-capture's frames: raw RGB frames of the
// 160x120 canvas on standard input, the soundtrack's stretch read from its file, the blocks
// and black bars made by whole-factor nearest-neighbour scaling and padding before encoding,
// the chosen encoder and the title, out to OUTPUT.part; every stream starts at 0. File names are given as "file:" URLs, so that
// names such as "-y.mp4" or "http:x.mp4" stay plain files.

#include "capture/capture_options.h"

#include <string>
#include <vector>

// The title a video carries in its metadata.
constexpr const char* VIDEO_TITLE = "vOOk";

// Where the soundtrack of a video comes from: the file, and the stretch of it to mux.
struct VideoSound {
    const char* path = nullptr; // null: no audio stream
    double start = 0.0;         // seconds into the file, the time of the first written frame
    double duration = 0.0;      // seconds, the length of the written frames
};

struct FfmpegCommand {
    std::vector<std::string> arguments;   // argv, "ffmpeg" first
    std::vector<std::string> environment; // NAME=VALUE entries to add (unless already set)
};

// The command for options.output (a video) and its sound.
FfmpegCommand ffmpegCommand(const CaptureOptions& options, const VideoSound& sound);
