#pragma once
// A video: frames piped to an ffmpeg process (ffmpeg_command.h) writing OUTPUT.part, renamed
// to OUTPUT once ffmpeg has finished it. Abandoned, it kills ffmpeg at once and removes the
// partial file.

#include "capture/capture_options.h"
#include "capture/ffmpeg_command.h"
#include "capture/frame_sink.h"

#include <memory>
#include <string>

// Starts ffmpeg (found at ffmpegPath) writing options.output; null with the reason in error.
std::unique_ptr<FrameSink> makeVideoSink(const CaptureOptions& options, const std::string& ffmpegPath,
                                         const VideoSound& sound, std::string& error);
