#pragma once
// The command line of demo-capture, parsed without touching the file system:
//   demo-capture [--fps N] [--from S] [--to S] [--canvas] [--scale K] [--no-audio] [--quiet] OUTPUT
//   demo-capture --bench|--digest [--fps N] [--from S] [--to S] [--no-audio]
// OUTPUT is a PNG file-name pattern with one integer conversion (the frame number) or a
// video file ending in .mp4, .mkv or .webm.

#include <cstdint>
#include <string>

// Frames per second as the exact fraction num / den, both 1..1,000,000.
struct FrameRate {
    std::int64_t num = 60;
    std::int64_t den = 1;
};

// Reads "60", "60000/1001" or "29.97"; false unless the result is a positive fraction.
bool parseFrameRate(const char* text, FrameRate& rate);

// Demo time of frame k: k * den / num in double precision, rounded once to a float.
float frameTime(std::int64_t k, const FrameRate& rate);

// A file-name pattern with exactly one printf integer conversion (d, i, u, o, x or X, with
// optional flags, width and precision; no length modifier, no '*'); "%%" is a literal '%'.
class FramePattern {
public:
    // False, with the reason in problem, unless text has exactly one such conversion.
    bool parse(const std::string& text, std::string& problem);
    // The file name of frame k.
    std::string format(std::int64_t k) const;

private:
    std::string prefix;     // literal text before the conversion, "%%" already undone
    std::string conversion; // the conversion rewritten for a long long, e.g. "%05lld"
    std::string suffix;     // literal text after it
};

enum class OutputKind { None, PngFrames, Video };

struct CaptureOptions {
    FrameRate fps;
    double from = 0.0;    // seconds; frames with from <= t_k <= to are written
    double to = 128.0;
    bool canvas = false;  // raw 160x120 RGBA canvas instead of the viewer's RGB picture
    int scale = 4;        // viewer picture: each canvas pixel a scale x scale block
    bool noAudio = false; // silent spectrum and no soundtrack in a video
    bool quiet = false;   // no progress line
    bool bench = false;   // time renderScene per scene, write nothing
    bool digest = false;  // hash the canvas of every frame per scene, write nothing
    std::string output;
    OutputKind kind = OutputKind::None;
    FramePattern pattern; // for PngFrames
    std::string videoExtension; // "mp4", "mkv" or "webm" for Video
};

enum class CaptureParse { Run, Help, Error };

// Reads argv; on Error, problem is one line naming what is wrong (without the program name).
CaptureParse parseCaptureOptions(int argc, const char* const* argv, CaptureOptions& options, std::string& problem);

// The usage line and the text of --help.
const char* captureUsage();
const char* captureHelp();
