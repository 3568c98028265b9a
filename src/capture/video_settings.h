#pragma once
// A video's codec and its settings as the command line chooses them: the codecs offered (each
// with an encoder Debian's ffmpeg has), the containers that hold them, the ranges of --crf and
// --preset, lossless RGB, and what --for-video-site sets.

#include <string>

struct CaptureOptions;

enum class VideoCodec { H264, H265, Vp9, Av1, Ffv1 };

// "h264", "h265", "vp9", "av1" or "ffv1".
const char* codecName(VideoCodec codec);

// Reads one of those names; false for anything else.
bool parseCodec(const char* text, VideoCodec& codec);

// Settles options.codec (H.264 by default, VP9 in .webm, FFV1 for a lossless .mkv) and checks
// the codec, --lossless, --crf, --preset and the frame size against it and the container;
// --for-video-site (siteGiven) sets its sound. False, with problem set, on a contradiction.
bool settleVideo(CaptureOptions& options, bool codecGiven, bool siteGiven, std::string& problem);
