#include "capture/capture_options.h"

#include "canvas/canvas_size.h"

#include <getopt.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr double MAX_TIME = 86400.0;   // a day: far past the 128-second timeline
constexpr long MAX_FIELD_WIDTH = 64;   // pattern width and precision

// The common upload of --for-video-site: 2160 lines at 60 frames per second, H.264 and AAC.
constexpr int SITE_WIDTH = 3840;
constexpr int SITE_HEIGHT = 2160;
constexpr int SITE_FPS = 60;
constexpr int SITE_AUDIO_KBPS = 320;

// x264's and x265's speed presets, fastest first.
const char* const X26X_PRESETS[] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                    "medium",    "slow",      "slower",   "veryslow", "placebo"};

// Reads a run of decimal digits; false when there is none or it passes limit.
bool readDigits(const char*& p, std::int64_t limit, std::int64_t& value)
{
    value = 0;
    const char* start = p;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        value = value * 10 + (*p - '0');
        if (value > limit)
            return false;
        ++p;
    }
    return p > start;
}

// A whole number from low to high and nothing else.
bool parseWhole(const char* text, int low, int high, int& result)
{
    std::int64_t value = 0;
    if (!readDigits(text, high, value) || *text != '\0' || value < low)
        return false;
    result = static_cast<int>(value);
    return true;
}

bool parseSeconds(const char* text, double& seconds)
{
    if (text[0] == '\0' || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (*end != '\0' || !std::isfinite(value) || value < 0.0 || value > MAX_TIME)
        return false;
    seconds = value;
    return true;
}

// "WxH" with W and H whole numbers within the frame limits.
bool parseSize(const char* text, int& width, int& height)
{
    std::int64_t w = 0;
    std::int64_t h = 0;
    const char* p = text;
    if (!readDigits(p, MAX_FRAME_WIDTH, w) || (*p != 'x' && *p != 'X'))
        return false;
    ++p;
    if (!readDigits(p, MAX_FRAME_HEIGHT, h) || *p != '\0' || w < CANVAS_WIDTH || h < CANVAS_HEIGHT)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool parseCodec(const char* text, VideoCodec& codec)
{
    for (const VideoCodec c : {VideoCodec::H264, VideoCodec::H265, VideoCodec::Vp9, VideoCodec::Av1, VideoCodec::Ffv1})
        if (std::strcmp(text, codecName(c)) == 0) {
            codec = c;
            return true;
        }
    return false;
}

bool endsWithNoCase(const std::string& text, const char* ending)
{
    const std::size_t n = std::strlen(ending);
    if (text.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != ending[i])
            return false;
    return true;
}

// Classifies OUTPUT by its ending and prepares the pattern; false with problem set.
bool classifyOutput(CaptureOptions& options, std::string& problem)
{
    const std::string& name = options.output;
    if (endsWithNoCase(name, ".png")) {
        std::string why;
        if (!options.pattern.parse(name, why)) {
            problem = "OUTPUT '" + name + "': " + why;
            return false;
        }
        options.kind = OutputKind::PngFrames;
        return true;
    }
    for (const char* extension : {"mp4", "mkv", "webm"}) {
        if (endsWithNoCase(name, (std::string(".") + extension).c_str()) && name.size() > std::strlen(extension) + 1) {
            options.kind = OutputKind::Video;
            options.videoExtension = extension;
            return true;
        }
    }
    problem = "OUTPUT '" + name + "' must end in .png (a frame pattern such as frames/%05d.png), .mp4, .mkv or .webm";
    return false;
}

// The highest --crf a codec takes; 0 for one without a rate factor.
int maxCrf(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::H264:
    case VideoCodec::H265:
        return 51;
    case VideoCodec::Vp9:
    case VideoCodec::Av1:
        return 63;
    case VideoCodec::Ffv1:
        break;
    }
    return 0;
}

// Whether the codec's encoder takes the preset: x264's and x265's names, VP9's speed 0-8
// (libvpx's -cpu-used), AV1's 0-13 (SVT-AV1's -preset). On false, problem lists the choices.
bool checkPreset(VideoCodec codec, const std::string& preset, std::string& problem)
{
    int number = 0;
    switch (codec) {
    case VideoCodec::H264:
    case VideoCodec::H265: {
        std::string names;
        for (const char* name : X26X_PRESETS) {
            if (preset == name)
                return true;
            names += names.empty() ? name : std::string(", ") + name;
        }
        problem = "--preset: '" + preset + "' is not a preset of " + codecName(codec) + " (" + names + ")";
        return false;
    }
    case VideoCodec::Vp9:
        if (parseWhole(preset.c_str(), 0, 8, number))
            return true;
        problem = "--preset: '" + preset + "' is not a vp9 speed (0, slowest, to 8, fastest)";
        return false;
    case VideoCodec::Av1:
        if (parseWhole(preset.c_str(), 0, 13, number))
            return true;
        problem = "--preset: '" + preset + "' is not an av1 preset (0, slowest, to 13, fastest)";
        return false;
    case VideoCodec::Ffv1:
        break;
    }
    problem = "--preset does not apply to ffv1, which is always lossless and has no presets";
    return false;
}

// The codecs a container holds: .webm only VP9 and AV1, FFV1 only .mkv.
bool containerHolds(const std::string& extension, VideoCodec codec)
{
    if (extension == "webm")
        return codec == VideoCodec::Vp9 || codec == VideoCodec::Av1;
    return codec != VideoCodec::Ffv1 || extension == "mkv";
}

// What the options given for a video say together: the codec and its settings; false with
// problem set when they contradict each other or the container.
bool settleVideo(CaptureOptions& options, bool codecGiven, bool siteGiven, std::string& problem)
{
    const std::string& extension = options.videoExtension;
    // By default H.264, VP9 in .webm; without loss FFV1 in .mkv, which is smaller and faster
    // than lossless H.264 for these pictures, and H.264 in .mp4, which cannot hold FFV1.
    if (!codecGiven)
        options.codec = extension == "webm" ? VideoCodec::Vp9
                        : options.lossless && extension == "mkv" ? VideoCodec::Ffv1
                                                                 : VideoCodec::H264;
    if (siteGiven && extension == "webm") {
        problem = "--for-video-site makes H.264 with AAC, which a .webm cannot hold; use .mp4 or .mkv";
        return false;
    }
    if (!containerHolds(extension, options.codec)) {
        problem = std::string("--codec ") + codecName(options.codec) + " does not go in ." + extension + " (" +
                  (extension == "webm" ? "a .webm holds vp9 or av1" : "ffv1 goes in .mkv") + ")";
        return false;
    }
    if (options.codec == VideoCodec::Ffv1)
        options.lossless = true;
    if (options.lossless && options.codec != VideoCodec::H264 && options.codec != VideoCodec::Ffv1) {
        problem = codecGiven ? std::string("--lossless is made with --codec h264 or ffv1, not ") + codecName(options.codec)
                             : "--lossless makes H.264 or FFV1, which a .webm cannot hold; use .mp4 or .mkv";
        return false;
    }
    if (options.crf >= 0) {
        if (options.lossless) {
            problem = options.codec == VideoCodec::Ffv1 ? "--crf does not apply to ffv1, which is always lossless"
                                                         : "--crf and --lossless exclude each other";
            return false;
        }
        if (options.crf > maxCrf(options.codec)) {
            problem = "--crf: " + std::to_string(options.crf) + " is more than " + codecName(options.codec) +
                      " takes (0 to " + std::to_string(maxCrf(options.codec)) + ")";
            return false;
        }
    }
    if (!options.preset.empty() && !checkPreset(options.codec, options.preset, problem))
        return false;
    const int width = options.layout.width;
    const int height = options.layout.height;
    if (!options.lossless && (width % 2 != 0 || height % 2 != 0)) {
        problem = "--size " + std::to_string(width) + "x" + std::to_string(height) +
                  ": a video's width and height must be even";
        return false;
    }
    if (siteGiven)
        options.audioKbps = SITE_AUDIO_KBPS;
    return true;
}

} // namespace

const char* codecName(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::H264:
        return "h264";
    case VideoCodec::H265:
        return "h265";
    case VideoCodec::Vp9:
        return "vp9";
    case VideoCodec::Av1:
        return "av1";
    case VideoCodec::Ffv1:
        break;
    }
    return "ffv1";
}

bool FramePattern::parse(const std::string& text, std::string& problem)
{
    prefix.clear();
    conversion.clear();
    suffix.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string& literal = conversion.empty() ? prefix : suffix;
        if (text[i] != '%') {
            literal += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            literal += '%';
            ++i;
            continue;
        }
        if (!conversion.empty()) {
            problem = "more than one conversion; the pattern needs exactly one, for the frame number";
            return false;
        }
        const char* start = text.c_str() + i;
        const char* p = start + 1;
        std::string directive = "%";
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr)
            directive += *p++;
        std::int64_t value = 0;
        const char* digits = p;
        if (std::isdigit(static_cast<unsigned char>(*p))) {
            if (!readDigits(p, MAX_FIELD_WIDTH, value)) {
                problem = "field width too large in the conversion";
                return false;
            }
            directive.append(digits, p);
        }
        if (*p == '.') {
            digits = p++;
            if (std::isdigit(static_cast<unsigned char>(*p)) && !readDigits(p, MAX_FIELD_WIDTH, value)) {
                problem = "precision too large in the conversion";
                return false;
            }
            directive.append(digits, p);
        }
        if (*p == '\0' || std::strchr("diuoxX", *p) == nullptr) {
            const std::size_t shown = *p == '\0' ? static_cast<std::size_t>(p - start)
                                                 : static_cast<std::size_t>(p - start) + 1;
            problem = "'" + text.substr(i, shown) +
                      "' is not an integer conversion; use one of %d %i %u %o %x %X (e.g. %05d), "
                      "and %% for a literal percent sign";
            return false;
        }
        directive += "ll";
        directive += *p;
        conversion = directive;
        i = static_cast<std::size_t>(p - text.c_str());
    }
    return true;
}

std::string FramePattern::format(std::int64_t k) const
{
    if (conversion.empty())
        return prefix;
    char number[2 * MAX_FIELD_WIDTH + 32];
    std::snprintf(number, sizeof number, conversion.c_str(), static_cast<long long>(k));
    return prefix + number + suffix;
}

CaptureParse parseCaptureOptions(int argc, const char* const* argv, CaptureOptions& options, std::string& problem)
{
    enum Option {
        FPS = 256, FROM, TO, SCALE, SIZE, CANVAS, CODEC, CRF, PRESET, LOSSLESS, SITE, NO_AUDIO, QUIET, BENCH,
        DIGEST, FORCE, HELP
    };
    static const struct option longOptions[] = {
        {"fps", required_argument, nullptr, FPS},          {"from", required_argument, nullptr, FROM},
        {"to", required_argument, nullptr, TO},            {"scale", required_argument, nullptr, SCALE},
        {"size", required_argument, nullptr, SIZE},        {"canvas", no_argument, nullptr, CANVAS},
        {"codec", required_argument, nullptr, CODEC},      {"crf", required_argument, nullptr, CRF},
        {"preset", required_argument, nullptr, PRESET},    {"lossless", no_argument, nullptr, LOSSLESS},
        {"for-video-site", no_argument, nullptr, SITE},    {"no-audio", no_argument, nullptr, NO_AUDIO},
        {"quiet", no_argument, nullptr, QUIET},            {"bench", no_argument, nullptr, BENCH},
        {"digest", no_argument, nullptr, DIGEST},          {"force", no_argument, nullptr, FORCE},
        {"help", no_argument, nullptr, HELP},              {nullptr, 0, nullptr, 0},
    };
    auto nameOf = [](int code) {
        for (const struct option* o = longOptions; o->name != nullptr; ++o)
            if (o->val == code)
                return std::string("--") + o->name;
        return std::string("-") + static_cast<char>(code);
    };

    // getopt_long reorders the vector it is given, so it gets a copy; its state starts afresh
    // (optind 0) and its own messages stay off, ours say more.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(const_cast<char*>(argv[i]));
    args.push_back(nullptr);
    optind = 0;
    opterr = 0;

    int scale = 0;          // given by --scale; 0: the default
    int width = 0;          // given by --size; 0: none
    int height = 0;
    bool fpsGiven = false;
    bool codecGiven = false;
    bool siteGiven = false;
    std::vector<std::string> videoOnly; // options that only make sense for a video
    for (;;) {
        const int code = getopt_long(argc, args.data(), ":hy", longOptions, nullptr);
        if (code == -1)
            break;
        const std::string name = nameOf(code);
        const std::string value = optarg != nullptr ? optarg : "";
        switch (code) {
        case HELP:
        case 'h':
            return CaptureParse::Help;
        case FPS:
            if (!parseFrameRate(value.c_str(), options.fps)) {
                problem = "--fps: '" + value + "' is not a positive frame rate such as 60, 60000/1001 or 29.97"
                          " (numerator and denominator at most 1000000)";
                return CaptureParse::Error;
            }
            fpsGiven = true;
            break;
        case FROM:
        case TO:
            if (!parseSeconds(value.c_str(), code == FROM ? options.from : options.to)) {
                problem = name + ": '" + value + "' is not a time in seconds from 0 to 86400";
                return CaptureParse::Error;
            }
            break;
        case SCALE:
            if (!parseWhole(value.c_str(), 1, MAX_SCALE, scale)) {
                problem = "--scale: '" + value + "' is not a whole number from 1 to " + std::to_string(MAX_SCALE);
                return CaptureParse::Error;
            }
            break;
        case SIZE:
            if (!parseSize(value.c_str(), width, height)) {
                problem = "--size: '" + value + "' is not a frame size WxH from " + std::to_string(CANVAS_WIDTH) + "x" +
                          std::to_string(CANVAS_HEIGHT) + " to " + std::to_string(MAX_FRAME_WIDTH) + "x" +
                          std::to_string(MAX_FRAME_HEIGHT) + ", such as 1920x1080 or 3840x2160";
                return CaptureParse::Error;
            }
            break;
        case CANVAS:
            options.canvas = true;
            break;
        case CODEC:
            if (!parseCodec(value.c_str(), options.codec)) {
                problem = "--codec: '" + value + "' is not one of h264, h265, vp9, av1, ffv1";
                return CaptureParse::Error;
            }
            codecGiven = true;
            videoOnly.push_back(name);
            break;
        case CRF:
            if (!parseWhole(value.c_str(), 0, 63, options.crf)) {
                problem = "--crf: '" + value + "' is not a whole number from 0 (best) to 51 (63 for vp9 and av1)";
                return CaptureParse::Error;
            }
            videoOnly.push_back(name);
            break;
        case PRESET:
            options.preset = value;
            videoOnly.push_back(name);
            break;
        case LOSSLESS:
            options.lossless = true;
            videoOnly.push_back(name);
            break;
        case SITE:
            siteGiven = true;
            videoOnly.push_back(name);
            break;
        case NO_AUDIO:
            options.noAudio = true;
            break;
        case QUIET:
            options.quiet = true;
            break;
        case BENCH:
            options.bench = true;
            break;
        case DIGEST:
            options.digest = true;
            break;
        case FORCE:
        case 'y':
            options.force = true;
            break;
        case ':':
            problem = nameOf(optopt) + " needs a value";
            return CaptureParse::Error;
        default: {
            // A known option given a value it does not take, or an unknown or ambiguous one.
            if (optopt >= FPS) {
                problem = nameOf(optopt) + " takes no value";
                return CaptureParse::Error;
            }
            const std::string given = optopt != 0 ? std::string("-") + static_cast<char>(optopt) : args[optind - 1];
            const std::string word = given.substr(0, given.find('='));
            int matches = 0;
            for (const struct option* o = longOptions; o->name != nullptr; ++o)
                if (word.size() > 2 && ("--" + std::string(o->name)).compare(0, word.size(), word) == 0)
                    ++matches;
            problem = (matches > 1 ? "ambiguous option '" : "unknown option '") + given + "'";
            return CaptureParse::Error;
        }
        }
    }

    // What getopt_long left after the options, in order: OUTPUT, and nothing else.
    const bool haveOutput = optind < argc;
    if (haveOutput)
        options.output = args[static_cast<std::size_t>(optind)];
    if (optind + 1 < argc) {
        problem = "unexpected argument '" + std::string(args[static_cast<std::size_t>(optind) + 1]) + "': only one OUTPUT ('" + options.output + "') is allowed";
        return CaptureParse::Error;
    }
    if (options.from > options.to) {
        char text[128];
        std::snprintf(text, sizeof text, "--from %g is after --to %g", options.from, options.to);
        problem = text;
        return CaptureParse::Error;
    }
    const bool pictureGiven = scale != 0 || width != 0;
    if (options.bench || options.digest) {
        const std::string mode = options.bench ? "--bench" : "--digest";
        if (haveOutput) {
            problem = mode + " writes nothing, so it takes no OUTPUT (got '" + options.output + "')";
            return CaptureParse::Error;
        }
        if (options.canvas || pictureGiven || !videoOnly.empty()) {
            const std::string option = options.canvas ? "--canvas" : scale != 0 ? "--scale" : width != 0 ? "--size" : videoOnly[0];
            problem = option + " has no effect with " + mode;
            return CaptureParse::Error;
        }
        return CaptureParse::Run;
    }
    if (!haveOutput) {
        problem = "no OUTPUT given (a frame pattern such as frames/%05d.png, or a .mp4, .mkv or .webm file)";
        return CaptureParse::Error;
    }
    if (!classifyOutput(options, problem))
        return CaptureParse::Error;
    if (options.canvas && options.kind == OutputKind::Video) {
        problem = "--canvas writes RGBA PNG frames, not a video; give a pattern such as frames/%05d.png";
        return CaptureParse::Error;
    }
    if (options.canvas && pictureGiven) {
        problem = std::string(scale != 0 ? "--scale" : "--size") +
                  " does not apply to --canvas frames, which are always the 160x120 canvas";
        return CaptureParse::Error;
    }
    if (options.kind != OutputKind::Video && !videoOnly.empty()) {
        problem = videoOnly[0] + " applies to a video (.mp4, .mkv or .webm), not to PNG frames";
        return CaptureParse::Error;
    }

    // The frame: --size, else the video-site size, else the picture alone; the scale given or
    // the largest that fits, 4 without a frame size.
    if (siteGiven && width == 0) {
        width = SITE_WIDTH;
        height = SITE_HEIGHT;
    }
    if (siteGiven && !fpsGiven)
        options.fps = FrameRate{SITE_FPS, 1};
    if (width == 0 && scale == 0)
        scale = 4;
    if (!fitLayout(CANVAS_WIDTH, CANVAS_HEIGHT, scale, width, height, options.layout)) {
        problem = "--scale " + std::to_string(scale) + " makes a " + std::to_string(CANVAS_WIDTH * scale) + "x" +
                  std::to_string(CANVAS_HEIGHT * scale) + " picture, larger than the frame of --size " +
                  std::to_string(width) + "x" + std::to_string(height);
        return CaptureParse::Error;
    }
    if (options.kind == OutputKind::Video && !settleVideo(options, codecGiven, siteGiven, problem))
        return CaptureParse::Error;
    return CaptureParse::Run;
}

bool checkCaptureSpan(const CaptureOptions& options, double timelineEnd, FrameRange& range, std::string& problem)
{
    range = captureRange(options.fps, options.from, options.to);
    char text[256];
    if (range.first == range.end) {
        const FrameRate& rate = options.fps;
        const std::string fps = rate.den == 1 ? std::to_string(rate.num)
                                              : std::to_string(rate.num) + "/" + std::to_string(rate.den);
        std::snprintf(text, sizeof text, "no frame time k / %s falls between --from %g and --to %g", fps.c_str(),
                      options.from, options.to);
        problem = text;
        return false;
    }
    if (options.from > timelineEnd) {
        std::snprintf(text, sizeof text,
                      "--from %g is after the end of the timeline, which is %g s long: every frame would be black",
                      options.from, timelineEnd);
        problem = text;
        return false;
    }
    const std::int64_t written = range.end - range.first;
    if (options.kind == OutputKind::PngFrames && !options.pattern.numbered() && written > 1) {
        problem = "OUTPUT '" + options.output + "': no conversion for the frame number, and " + std::to_string(written) +
                  " frames would be written; write e.g. frames/%05d.png (a plain name takes one frame)";
        return false;
    }
    return true;
}

std::string captureHelp(const std::string& program)
{
    const std::string indent(program.size(), ' ');
    return "usage: " + program + " [--fps N] [--from S] [--to S] [--scale K] [--size WxH] [--canvas]\n" +
           "       " + indent + " [--codec C] [--crf N] [--preset P] [--lossless] [--for-video-site]\n" +
           "       " + indent + " [--no-audio] [--force] [--quiet] OUTPUT\n" +
           "       " + program + " --bench|--digest [--fps N] [--from S] [--to S] [--no-audio] [--quiet]\n" +
           R"(Renders the demo offline, frame by frame at a fixed rate, without a display or an audio
device. Like the player, it reads media/ and demo.mp3 from the working directory, or
else from its installed data (PREFIX/share/vook-demo for a program in PREFIX/bin).
Frame k shows demo time k / N; every frame from 0 on is rendered, those with
S_from <= time <= S_to are written. The timeline is 128 s long.

OUTPUT
  frames/%05d.png  one PNG per frame; the integer conversion is the frame number k (a name
                   without one, such as frame.png, takes a single frame)
  demo.mp4         a video through ffmpeg: H.264 (yuv420p) and AAC; also .mkv (the same
                   streams) and .webm (VP9 and Opus); the music starts at the first frame

  --fps N        frames per second: 60 (default), 25, 60000/1001, 29.97 ...
  --from S       first time written, in seconds (default 0)
  --to S         last time written, in seconds (default 128)
  --scale K      each canvas pixel as a K x K block, K from 1 to 36 (default 4: 640x480;
                 9: 1440x1080; 18: 2880x2160); without --size the frame is the picture
  --size WxH     the frame size, up to 8192x4320: the largest whole scale that fits (or
                 K), centred on black; 1920x1080 gives 9x, 3840x2160 gives 18x
  --canvas       PNG frames of the raw 160x120 RGBA canvas, alpha included
  --codec C      video codec: h264 (default; for .webm: vp9), h265, vp9, av1, ffv1 (.mkv)
  --crf N        quality, lower is better: 0-51 for h264 and h265 (default 12, 14),
                 0-63 for vp9 and av1 (default 24)
  --preset P     encoder speed: h264 and h265 ultrafast ... placebo (default superfast),
                 vp9 0-8 (default 2), av1 0-13 (default 8)
  --lossless     frames that decode to exactly the PNG frames: FFV1 in .mkv, H.264 in
                 RGB in .mp4 (or .mkv with --codec h264); --codec ffv1 is always lossless
  --for-video-site  the upload video sites favour: --size 3840x2160, --fps 60, H.264 at
                 high quality, AAC at 320 kb/s (options given as well take precedence)
  --no-audio     silent spectrum, and no soundtrack in a video
  --force, -y    overwrite existing output files (otherwise they are refused)
  --quiet        no progress line
  --bench        time every frame's drawing per scene and write nothing
  --digest       print a hash of the canvases per scene and of them all, write nothing
  --help, -h     show this text

Exit status: 0 done; 1 a failure while writing (a full disk, a failing encoder, no
ffmpeg); 2 bad arguments, or an OUTPUT that cannot be written or exists without --force;
129, 130, 143 ended by SIGHUP, SIGINT (Ctrl-C), SIGTERM: unfinished output is removed.
)";
}
