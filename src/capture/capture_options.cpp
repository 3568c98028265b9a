#include "capture/capture_options.h"

#include <getopt.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

constexpr std::int64_t MAX_RATE_TERM = 1000000;
constexpr double MAX_TIME = 86400.0;   // a day: far past the 128-second timeline
constexpr int MAX_SCALE = 16;          // 2560x1920
constexpr long MAX_FIELD_WIDTH = 64;   // pattern width and precision

// Reads a run of decimal digits; false when there is none or it passes limit.
bool readDigits(const char*& p, std::int64_t limit, std::int64_t& value, int* count = nullptr)
{
    value = 0;
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        value = value * 10 + (*p - '0');
        if (value > limit)
            return false;
        ++p;
        ++digits;
    }
    if (count != nullptr)
        *count = digits;
    return digits > 0;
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

bool parseScale(const char* text, int& scale)
{
    std::int64_t value = 0;
    const char* p = text;
    if (!readDigits(p, MAX_SCALE, value) || *p != '\0' || value < 1)
        return false;
    scale = static_cast<int>(value);
    return true;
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

} // namespace

bool parseFrameRate(const char* text, FrameRate& rate)
{
    const char* p = text;
    std::int64_t num = 0;
    std::int64_t den = 1;
    int digits = 0;
    if (!readDigits(p, 1000000000000, num))
        return false;
    if (*p == '/') {
        ++p;
        if (!readDigits(p, MAX_RATE_TERM, den))
            return false;
    } else if (*p == '.') {
        ++p;
        std::int64_t fraction = 0;
        if (!readDigits(p, 999999, fraction, &digits) || digits > 6)
            return false;
        for (int i = 0; i < digits; ++i) {
            num *= 10;
            den *= 10;
        }
        num += fraction;
    }
    if (*p != '\0' || num == 0 || den == 0)
        return false;
    const std::int64_t divisor = std::gcd(num, den);
    num /= divisor;
    den /= divisor;
    if (num > MAX_RATE_TERM || den > MAX_RATE_TERM)
        return false;
    rate.num = num;
    rate.den = den;
    return true;
}

float frameTime(std::int64_t k, const FrameRate& rate)
{
    return static_cast<float>(static_cast<double>(k * rate.den) / static_cast<double>(rate.num));
}

bool FramePattern::parse(const std::string& text, std::string& problem)
{
    prefix.clear();
    conversion.clear();
    suffix.clear();
    bool found = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string& literal = found ? suffix : prefix;
        if (text[i] != '%') {
            literal += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            literal += '%';
            ++i;
            continue;
        }
        if (found) {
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
        found = true;
        i = static_cast<std::size_t>(p - text.c_str());
    }
    if (!found) {
        problem = "no conversion for the frame number; write e.g. frames/%05d.png";
        return false;
    }
    return true;
}

std::string FramePattern::format(std::int64_t k) const
{
    char number[2 * MAX_FIELD_WIDTH + 32];
    std::snprintf(number, sizeof number, conversion.c_str(), static_cast<long long>(k));
    return prefix + number + suffix;
}

CaptureParse parseCaptureOptions(int argc, const char* const* argv, CaptureOptions& options, std::string& problem)
{
    enum Option { FPS = 256, FROM, TO, SCALE, CANVAS, NO_AUDIO, QUIET, BENCH, DIGEST, HELP = 'h' };
    static const struct option longOptions[] = {
        {"fps", required_argument, nullptr, FPS},       {"from", required_argument, nullptr, FROM},
        {"to", required_argument, nullptr, TO},         {"scale", required_argument, nullptr, SCALE},
        {"canvas", no_argument, nullptr, CANVAS},       {"no-audio", no_argument, nullptr, NO_AUDIO},
        {"quiet", no_argument, nullptr, QUIET},         {"bench", no_argument, nullptr, BENCH},
        {"digest", no_argument, nullptr, DIGEST},       {"help", no_argument, nullptr, HELP},
        {nullptr, 0, nullptr, 0},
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

    bool scaleGiven = false;
    for (;;) {
        const int code = getopt_long(argc, args.data(), ":h", longOptions, nullptr);
        if (code == -1)
            break;
        const std::string name = nameOf(code);
        const std::string value = optarg != nullptr ? optarg : "";
        switch (code) {
        case HELP:
            return CaptureParse::Help;
        case FPS:
            if (!parseFrameRate(value.c_str(), options.fps)) {
                problem = "--fps: '" + value + "' is not a positive frame rate such as 60, 60000/1001 or 29.97"
                          " (numerator and denominator at most 1000000)";
                return CaptureParse::Error;
            }
            break;
        case FROM:
        case TO:
            if (!parseSeconds(value.c_str(), code == FROM ? options.from : options.to)) {
                problem = name + ": '" + value + "' is not a time in seconds from 0 to 86400";
                return CaptureParse::Error;
            }
            break;
        case SCALE:
            if (!parseScale(value.c_str(), options.scale)) {
                problem = "--scale: '" + value + "' is not a whole number from 1 to 16";
                return CaptureParse::Error;
            }
            scaleGiven = true;
            break;
        case CANVAS:
            options.canvas = true;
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
    if (options.bench || options.digest) {
        const std::string mode = options.bench ? "--bench" : "--digest";
        if (haveOutput) {
            problem = mode + " writes nothing, so it takes no OUTPUT (got '" + options.output + "')";
            return CaptureParse::Error;
        }
        if (options.canvas || scaleGiven) {
            problem = std::string(options.canvas ? "--canvas" : "--scale") + " has no effect with " + mode;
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
    if (options.canvas && scaleGiven) {
        problem = "--scale does not apply to --canvas frames, which are always the 160x120 canvas";
        return CaptureParse::Error;
    }
    return CaptureParse::Run;
}

const char* captureUsage()
{
    return "usage: demo-capture [--fps N] [--from S] [--to S] [--canvas] [--scale K] [--no-audio] [--quiet] OUTPUT\n"
           "       demo-capture --bench|--digest [--fps N] [--from S] [--to S] [--no-audio] [--quiet]";
}

const char* captureHelp()
{
    return "usage: demo-capture [--fps N] [--from S] [--to S] [--canvas] [--scale K] [--no-audio] [--quiet] OUTPUT\n"
           "       demo-capture --bench|--digest [--fps N] [--from S] [--to S] [--no-audio] [--quiet]\n"
           "Renders the demo offline, frame by frame at a fixed rate, without a display or an audio\n"
           "device. Like the player, it reads media/ and demo.mp3 from the working directory, or\n"
           "else from its installed data (PREFIX/share/vook-demo for a program in PREFIX/bin).\n"
           "Frame k shows demo time k / N; every frame from 0 on is rendered, those with\n"
           "S_from <= time <= S_to are written.\n"
           "\n"
           "OUTPUT\n"
           "  frames/%05d.png  one PNG per frame; the integer conversion is the frame number k\n"
           "  demo.mp4         a video through ffmpeg: H.264 (yuv420p) and AAC; also .mkv (the same\n"
           "                   streams) and .webm (VP9 and Opus); the music starts at the first frame\n"
           "\n"
           "  --fps N       frames per second: 60 (default), 25, 60000/1001, 29.97 ...\n"
           "  --from S      first time written, in seconds (default 0)\n"
           "  --to S        last time written, in seconds (default 128)\n"
           "  --canvas      PNG frames of the raw 160x120 RGBA canvas, alpha included\n"
           "  --scale K     each canvas pixel as a K x K block in the viewer's picture (default 4)\n"
           "  --no-audio    silent spectrum, and no soundtrack in a video\n"
           "  --quiet       no progress line\n"
           "  --bench       time every frame's drawing per scene and write nothing\n"
           "  --digest      print a hash of the canvases per scene and of them all, write nothing\n"
           "  --help        show this text\n"
           "\n"
           "Exit status: 0 done, 1 a failure while writing, 2 bad arguments or an unwritable OUTPUT.\n";
}
