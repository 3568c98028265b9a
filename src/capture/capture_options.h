#pragma once
// The command line of vook-capture, parsed without touching the file system:
//   vook-capture [--fps N] [--from S] [--to S] [--scale K] [--size WxH] [--canvas]
//                [--codec C] [--crf N] [--preset P] [--lossless] [--for-video-site]
//                [--no-audio] [--allow-missing-media] [--force] [--quiet] OUTPUT
//   vook-capture --bench|--digest [--fps N] [--from S] [--to S] [--no-audio]
//                [--allow-missing-media] [--quiet]
// OUTPUT is a PNG file name (with one integer conversion for the frame number, unless one
// frame is written) or a video file ending in .mp4, .mkv or .webm.

#include "base/options_result.h"
#include "canvas/canvas_size.h"
#include "capture/capture_frames.h"
#include "capture/frame_clock.h"
#include "capture/frame_pattern.h"
#include "capture/video_settings.h"

#include <cstdint>
#include <string>

// The largest frame written: what H.264, H.265, VP9 and AV1 all accept (8K at most).
constexpr int MAX_FRAME_WIDTH = 8192;
constexpr int MAX_FRAME_HEIGHT = 4320;
constexpr int MAX_SCALE = MAX_FRAME_HEIGHT / CANVAS_HEIGHT; // 36: 5760x4320

enum class OutputKind { None, PngFrames, Video };

struct CaptureOptions {
    FrameRate fps;
    double from = 0.0;    // seconds; frames with from <= t_k <= to are written
    double to = 128.0;    // past the timeline's end: clamped to it by checkCaptureSpan
    bool canvas = false;  // raw 160x120 RGBA canvas instead of the viewer's RGB picture
    FrameLayout layout;   // viewer picture: block size, frame size and the picture's place in it
    bool noAudio = false; // silent spectrum and no soundtrack in a video
    bool quiet = false;   // no progress line
    bool bench = false;   // time renderScene per scene, write nothing
    bool digest = false;  // hash the canvas of every frame per scene, write nothing
    bool force = false;   // overwrite existing output files
    bool allowMissingMedia = false; // capture even when neither pictures nor music are found
    std::string output;
    OutputKind kind = OutputKind::None;
    FramePattern pattern; // for PngFrames
    std::string videoExtension; // "mp4", "mkv" or "webm" for Video

    // Video only: the codec (by default H.264, VP9 for .webm, FFV1 for a lossless .mkv), its
    // constant rate factor and speed preset (-1 and empty: the codec's defaults), lossless
    // RGB, and the soundtrack's bit rate in kb/s (0: the container's default).
    VideoCodec codec = VideoCodec::H264;
    int crf = -1;
    std::string preset;
    bool lossless = false;
    int audioKbps = 0;
};

// Reads argv: every option from one table, then one check of the whole. On Error, problem is
// one line naming what is wrong (without the program name).
OptionsResult parseCaptureOptions(int argc, const char* const* argv, CaptureOptions& options, std::string& problem);

// The frames a parsed command line renders and writes, checked against the timeline, which
// ends at timelineEnd seconds: false, with problem set, when no frame falls in the span, when
// the span lies wholly after the timeline's end, or when a fixed PNG name would be given
// several frames. A --to past the end is clamped to the end (options.to changes) and notice
// says so; otherwise notice is left empty.
bool checkCaptureSpan(CaptureOptions& options, double timelineEnd, FrameRange& range, std::string& problem,
                      std::string& notice);
