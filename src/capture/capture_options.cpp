/*
 * Turns the command line into a CaptureOptions and refuses combinations that make no sense.
 * parseCaptureOptions first reads the options one by one, noting which were given, and only then
 * applies the cross-checks and defaults, so the defaults do not depend on the order of the
 * options. Next classifyOutput tells PNG frames from video, fitLayout places the picture and
 * settleVideo completes a video's settings. checkCaptureSpan is a separate, later step because it
 * needs the length of the timeline. A refusal leaves its message in problem.
 */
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

// The common upload of --for-video-site: 2160 lines at 60 frames per second, H.264 and AAC.
constexpr int SITE_WIDTH = 3840;
constexpr int SITE_HEIGHT = 2160;
constexpr int SITE_FPS = 60;

// A whole number from low to high and nothing else.
bool parseWhole(const char* text, int low, int high, int& result)
{
    std::int64_t value = 0;
    // readDigits moves text past the digits it takes, so the test for the terminator refuses
    // "12x". result is written only on success, which leaves the caller's earlier value in place
    // otherwise.
    if (!readDigits(text, high, value) || *text != '\0' || value < low)
        return false;
    result = static_cast<int>(value);
    return true;
}

// Accepts what strtod reads, such as 1.5 or 1.5e1, and leaves seconds unchanged on failure. The
// empty string has to be refused first, because strtod would stop at its terminator and pass it
// off as 0. Leading white space is refused because strtod would skip it.
bool parseSeconds(const char* text, double& seconds)
{
    if (text[0] == '\0' || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // strtod also reads "inf" and "nan", and returns infinity for a number too large for a double;
    // isfinite refuses all of these.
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
    // For "1920x1080" the first read stops at the x, which is stepped over, and the second must
    // end at the terminator.
    if (!readDigits(p, MAX_FRAME_WIDTH, w) || (*p != 'x' && *p != 'X'))
        return false;
    ++p;
    // A frame no smaller than the canvas has room for scale 1 at least, so the search for the
    // largest fitting scale cannot fail later.
    if (!readDigits(p, MAX_FRAME_HEIGHT, h) || *p != '\0' || w < CANVAS_WIDTH || h < CANVAS_HEIGHT)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Only text is lowered, so ending must be given in lower case. The cast keeps tolower defined for
// bytes above 127.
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
        // The length test refuses a bare ".mp4": its 4 characters are not more than 3 + 1. The
        // extension is stored in lower case without its dot, also for a name such as CLIP.MP4.
        if (endsWithNoCase(name, (std::string(".") + extension).c_str()) && name.size() > std::strlen(extension) + 1) {
            options.kind = OutputKind::Video;
            options.videoExtension = extension;
            return true;
        }
    }
    problem = "OUTPUT '" + name + "' must end in .png (a frame pattern such as frames/%05d.png), .mp4, .mkv or .webm";
    return false;
}

} // namespace

// options has to arrive holding the defaults, since a field is overwritten only when its option is
// read or a default is settled at the end. After Help or Error it may be partly filled. The
// parsing runs on getopt's global variables, so two calls must not overlap.
CaptureParse parseCaptureOptions(int argc, const char* const* argv, CaptureOptions& options, std::string& problem)
{
    // Starting at 256 keeps these codes apart from the character codes that getopt_long also
    // returns, such as 'h', 'y' and ':'. The default case relies on this to tell a long option
    // from a short one.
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
    // Turns a code back into what the messages show: FPS becomes "--fps", and a code not in the
    // table, such as 'y', becomes "-y".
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
    // getopt_long expects the null pointer that ends an argv; argc does not count it.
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
        // The leading colon in ":hy" makes a missing value come back as ':' and not as '?', so it
        // can have a message of its own.
        const int code = getopt_long(argc, args.data(), ":hy", longOptions, nullptr);
        if (code == -1)
            break;
        const std::string name = nameOf(code);
        // optarg is null for an option without a value, and a std::string must not be built from
        // null.
        const std::string value = optarg != nullptr ? optarg : "";
        switch (code) {
        // Returns at once, so mistakes further along the command line go unreported, while one
        // found earlier has already ended the parse.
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
            // 0 is refused here, which leaves it free to mean that no scale was given.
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
            // 63 is the widest range among the codecs. The codec may still be named by a later
            // option, so a narrower limit cannot be applied yet.
            if (!parseWhole(value.c_str(), 0, 63, options.crf)) {
                problem = "--crf: '" + value + "' is not a whole number from 0 (best) to 51 (63 for vp9 and av1)";
                return CaptureParse::Error;
            }
            videoOnly.push_back(name);
            break;
        case PRESET:
            // Kept as text without a check, because the valid presets depend on the codec, which
            // may not be known yet.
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
        // Not entered in videoOnly, since it is also accepted for PNG frames, --bench and
        // --digest.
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
            // For an unknown short option optopt holds its character. For an unknown or ambiguous
            // long one it is 0, and the option is the argument just consumed, at optind - 1.
            const std::string given = optopt != 0 ? std::string("-") + static_cast<char>(optopt) : args[optind - 1];
            // Counts the long options that start with what was typed: "--s=4" is cut to "--s",
            // which begins both --scale and --size, so it is called ambiguous. The size test keeps
            // "--" and short options from matching.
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
    // Equal times pass, because they can select one frame: at 60 frames per second, 2 s is the
    // time of frame 120.
    if (options.from > options.to) {
        char text[128];
        std::snprintf(text, sizeof text, "--from %g is after --to %g", options.from, options.to);
        problem = text;
        return CaptureParse::Error;
    }
    const bool pictureGiven = scale != 0 || width != 0;
    // Both modes end in this block, so they need no OUTPUT and leave the layout and the video
    // settings as they came in. If both are given, the messages name --bench.
    if (options.bench || options.digest) {
        const std::string mode = options.bench ? "--bench" : "--digest";
        if (haveOutput) {
            problem = mode + " writes nothing, so it takes no OUTPUT (got '" + options.output + "')";
            return CaptureParse::Error;
        }
        if (options.canvas || pictureGiven || !videoOnly.empty()) {
            // Names the first conflict found. videoOnly[0] is reached only when the other three do
            // not apply, and then the condition above guarantees that the list is not empty.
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
    // This check has to wait until classifyOutput has set the kind. The message names the first
    // such option in the order they were read.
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
    // fpsGiven is needed because options.fps holds a rate either way, so its value cannot show
    // whether the user chose it.
    if (siteGiven && !fpsGiven)
        options.fps = FrameRate{SITE_FPS, 1};
    // From here on, a scale of 0 comes only with a frame size, and fitLayout then picks the
    // largest that fits: for 3840x2160, min(24, 18) = 18.
    if (width == 0 && scale == 0)
        scale = 4;
    // Only an explicit scale combined with a frame size can fail here: --scale 10 in 1920x1080
    // needs 1200 lines. That is why the message can quote both numbers.
    if (!fitLayout(CANVAS_WIDTH, CANVAS_HEIGHT, scale, width, height, options.layout)) {
        problem = "--scale " + std::to_string(scale) + " makes a " + std::to_string(CANVAS_WIDTH * scale) + "x" +
                  std::to_string(CANVAS_HEIGHT * scale) + " picture, larger than the frame of --size " +
                  std::to_string(width) + "x" + std::to_string(height);
        return CaptureParse::Error;
    }
    // Runs last, once the frame rate and layout are settled. The two flags go along because
    // options alone does not record whether the codec was chosen or the site preset asked for.
    if (options.kind == OutputKind::Video && !settleVideo(options, codecGiven, siteGiven, problem))
        return CaptureParse::Error;
    return CaptureParse::Run;
}

// range is filled in before any check, so it is set even when the result is false. Its end is
// exclusive: end - first is the number of frames to write.
bool checkCaptureSpan(const CaptureOptions& options, double timelineEnd, FrameRange& range, std::string& problem)
{
    range = captureRange(options.fps, options.from, options.to);
    char text[256];
    // A short span can fall between two frames: at 25 frames per second, --from 0.01 --to 0.03
    // lies between frame 0 at 0 s and frame 1 at 0.04 s.
    if (range.first == range.end) {
        const FrameRate& rate = options.fps;
        const std::string fps = rate.den == 1 ? std::to_string(rate.num)
                                              : std::to_string(rate.num) + "/" + std::to_string(rate.den);
        std::snprintf(text, sizeof text, "no frame time k / %s falls between --from %g and --to %g", fps.c_str(),
                      options.from, options.to);
        problem = text;
        return false;
    }
    // A start exactly at the end of the timeline still passes.
    if (options.from > timelineEnd) {
        std::snprintf(text, sizeof text,
                      "--from %g is after the end of the timeline, which is %g s long: every frame would be black",
                      options.from, timelineEnd);
        problem = text;
        return false;
    }
    const std::int64_t written = range.end - range.first;
    // Without a number in the name, every frame would go to the same file, so just one is allowed.
    // A video holds all its frames in one file and is exempt.
    if (options.kind == OutputKind::PngFrames && !options.pattern.numbered() && written > 1) {
        problem = "OUTPUT '" + options.output + "': no conversion for the frame number, and " + std::to_string(written) +
                  " frames would be written; write e.g. frames/%05d.png (a plain name takes one frame)";
        return false;
    }
    return true;
}
