/*
 * Turns argv into a CaptureOptions in two passes, then fits the requested time span to the
 * timeline. The first pass walks the arguments and applies one table rule per option, writing
 * plain settings straight into the caller's options and keeping in Given what can only be judged
 * later. The second pass checks the combination, classifies OUTPUT and settles frame and codec, so
 * options may come in any order. checkCaptureSpan is a separate step to be called after a
 * successful parse, because it needs the timeline's length and reads the kind and pattern found
 * here. Failures travel as a false or Error result with one line in problem, and the options may
 * by then be partly filled.
 */
#include "capture/capture_options.h"

#include "base/number_text.h"
#include "canvas/canvas_size.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Bounds --from and --to while parsing only. A time between the timeline's end and this limit is
// accepted here and dealt with by checkCaptureSpan.
constexpr double MAX_TIME = 86400.0;   // a day: far past the 128-second timeline

// The common upload of --for-video-site: 2160 lines at 60 frames per second, H.264 and AAC.
constexpr int SITE_WIDTH = 3840;
// With the 160x120 canvas the height decides the scale: 3840 / 160 = 24 but 2160 / 120 = 18, so
// the picture is 2880x2160 with 480 black columns on either side.
constexpr int SITE_HEIGHT = 2160;
constexpr int SITE_FPS = 60;

// A whole number from low to high and nothing else.
bool parseWhole(const std::string& text, int low, int high, int& result)
{
    const char* p = text.c_str();
    std::int64_t value = 0;
    // The upper bound goes to readDigits, and only the lower one is tested here. The test of *p
    // refuses trailing text such as "12x".
    if (!readDigits(p, high, value) || *p != '\0' || value < low)
        return false;
    // Written only on success, so a refused value leaves the earlier one in place.
    result = static_cast<int>(value);
    return true;
}

// "WxH" with W and H whole numbers within the frame limits.
bool parseSize(const char* text, int& width, int& height)
{
    std::int64_t w = 0;
    std::int64_t h = 0;
    const char* p = text;
    // For "1920x1080", readDigits leaves p on the 'x', which is stepped over before the height is
    // read up to the end of the text.
    if (!readDigits(p, MAX_FRAME_WIDTH, w) || (*p != 'x' && *p != 'X'))
        return false;
    ++p;
    // The canvas size as the lower limit means a scale of 1 fits every accepted frame, so
    // fitLayout can later fail only over an explicit --scale.
    if (!readDigits(p, MAX_FRAME_HEIGHT, h) || *p != '\0' || w < CANVAS_WIDTH || h < CANVAS_HEIGHT)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Only text is lowered before comparing, so ending must be given in lower case.
bool endsWithNoCase(const std::string& text, const char* ending)
{
    const std::size_t n = std::strlen(ending);
    // Without this test text.size() - n would wrap around for a short text and the loop would read
    // out of bounds.
    if (text.size() < n)
        return false;
    // The cast matters for names with bytes above 127: std::tolower is undefined for negative
    // values other than EOF.
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != ending[i])
            return false;
    return true;
}

// Classifies OUTPUT by its ending and prepares the pattern; false with problem set.
bool classifyOutput(CaptureOptions& options, std::string& problem)
{
    // Reads options.output, which checkOutput must have set before the call.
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
        // The length test asks for at least one character before the dot: ".mp4" has 4 characters,
        // not more than 3 + 1, and is refused, while "a.mp4" passes.
        if (endsWithNoCase(name, (std::string(".") + extension).c_str()) && name.size() > std::strlen(extension) + 1) {
            options.kind = OutputKind::Video;
            // Taken from the list and not from the name, so "Clip.MP4" also gives "mp4", the
            // spelling ffmpegCommand compares with.
            options.videoExtension = extension;
            return true;
        }
    }
    problem = "OUTPUT '" + name + "' must end in .png (a frame pattern such as frames/%05d.png), .mp4, .mkv or .webm";
    return false;
}

// What the command line gives, before it is checked as a whole.
struct Given {
    // Holds a reference, so options must outlive it and the rules change the caller's object at
    // once, even if a later argument is refused.
    explicit Given(CaptureOptions& options) : options(options) {}
    CaptureOptions& options;
    // Zero can mark "not given" here and for the size because the parsers accept no scale below 1
    // and no frame smaller than the canvas.
    int scale = 0;  // --scale; 0: not given
    int width = 0;  // --size; 0: not given
    int height = 0;
    // Needed because options.fps and options.codec hold defaults, which look the same as a value
    // typed by the user.
    bool fps = false;   // --fps given
    bool codec = false; // --codec given
    bool site = false;  // --for-video-site given
    bool help = false;
    std::vector<std::string> videoOnly; // the options given that apply only to a video, in order
    std::vector<std::string> operands;  // the arguments that are not options: OUTPUT
};

// Sets problem; always false, for "return refuse(...)" in a rule.
bool refuse(std::string& problem, const std::string& text)
{
    problem = text;
    return false;
}

// Returns true so that a flag's rule can end with it, as every rule must report success.
bool setFlag(bool& flag)
{
    flag = true;
    return true;
}

// One option: --name, its one-letter form (-y) or 0, whether it takes a value, whether it
// applies only to a video, and what it does with the value; false with problem set.
struct OptionRule {
    const char* name;
    char letter;
    // The letter forms pass an empty value, so a rule with a letter must not take one; -y and -h
    // do not.
    bool takesValue;
    bool videoOnly;
    // A plain function pointer, so the lambdas in the table cannot capture anything and reach all
    // state through given.
    bool (*apply)(Given& given, const std::string& value, std::string& problem);
};

// Every name also takes part in abbreviation, so a new entry can make a beginning ambiguous that
// used to work: "--n" now means --no-audio only because no other name starts with n. An option
// given twice is applied twice, so the later value stands.
const OptionRule OPTION_RULES[] = {
    {"fps", 0, true, false,
     [](Given& g, const std::string& v, std::string& problem) {
         g.fps = true;
         // refuse runs only when parsing fails, and its false then becomes the rule's result; the
         // other rules with a value to check work the same way.
         return parseFrameRate(v.c_str(), g.options.fps) ||
                refuse(problem, "--fps: '" + v + "' is not a positive frame rate such as 60, 60000/1001 or 29.97"
                                " (numerator and denominator at most 1000000)");
     }},
    {"from", 0, true, false,
     [](Given& g, const std::string& v, std::string& problem) {
         return parseTime(v.c_str(), MAX_TIME, g.options.from) ||
                refuse(problem, "--from: '" + v + "' is not a time from 0 to 86400 s, such as 90, 90.5 or 1:30.5");
     }},
    {"to", 0, true, false,
     [](Given& g, const std::string& v, std::string& problem) {
         return parseTime(v.c_str(), MAX_TIME, g.options.to) ||
                refuse(problem, "--to: '" + v + "' is not a time from 0 to 86400 s, such as 90, 90.5 or 1:30.5");
     }},
    {"scale", 0, true, false,
     [](Given& g, const std::string& v, std::string& problem) {
         return parseWhole(v, 1, MAX_SCALE, g.scale) ||
                refuse(problem, "--scale: '" + v + "' is not a whole number from 1 to " + std::to_string(MAX_SCALE));
     }},
    {"size", 0, true, false,
     [](Given& g, const std::string& v, std::string& problem) {
         return parseSize(v.c_str(), g.width, g.height) ||
                refuse(problem, "--size: '" + v + "' is not a frame size WxH from " + std::to_string(CANVAS_WIDTH) +
                                    "x" + std::to_string(CANVAS_HEIGHT) + " to " + std::to_string(MAX_FRAME_WIDTH) +
                                    "x" + std::to_string(MAX_FRAME_HEIGHT) + ", such as 1920x1080 or 3840x2160");
     }},
    {"canvas", 0, false, false, [](Given& g, const std::string&, std::string&) { return setFlag(g.options.canvas); }},
    {"codec", 0, true, true,
     [](Given& g, const std::string& v, std::string& problem) {
         g.codec = true;
         return parseCodec(v.c_str(), g.options.codec) ||
                refuse(problem, "--codec: '" + v + "' is not one of h264, h265, vp9, av1, ffv1");
     }},
    {"crf", 0, true, true,
     [](Given& g, const std::string& v, std::string& problem) {
         // Takes the widest range, up to 63, because --codec may still follow on the command line
         // and the codec's own limit cannot be judged yet.
         return parseWhole(v, 0, 63, g.options.crf) ||
                refuse(problem, "--crf: '" + v + "' is not a whole number from 0 (best) to 51 (63 for vp9 and av1)");
     }},
    {"preset", 0, true, true,
     [](Given& g, const std::string& v, std::string&) {
         g.options.preset = v; // checked against the codec once that is known
         return true;
     }},
    {"lossless", 0, false, true, [](Given& g, const std::string&, std::string&) { return setFlag(g.options.lossless); }},
    {"for-video-site", 0, false, true, [](Given& g, const std::string&, std::string&) { return setFlag(g.site); }},
    {"no-audio", 0, false, false, [](Given& g, const std::string&, std::string&) { return setFlag(g.options.noAudio); }},
    {"allow-missing-media", 0, false, false,
     [](Given& g, const std::string&, std::string&) { return setFlag(g.options.allowMissingMedia); }},
    {"quiet", 0, false, false, [](Given& g, const std::string&, std::string&) { return setFlag(g.options.quiet); }},
    {"bench", 0, false, false, [](Given& g, const std::string&, std::string&) { return setFlag(g.options.bench); }},
    {"digest", 0, false, false, [](Given& g, const std::string&, std::string&) { return setFlag(g.options.digest); }},
    {"force", 'y', false, false, [](Given& g, const std::string&, std::string&) { return setFlag(g.options.force); }},
    {"help", 'h', false, false, [](Given& g, const std::string&, std::string&) { return setFlag(g.help); }},
};

// The rule whose name is word or, failing that, the only one that begins with it; null when
// none or several do (matches then counts them).
const OptionRule* findLongOption(const std::string& word, int& matches)
{
    const OptionRule* found = nullptr;
    matches = 0;
    for (const OptionRule& rule : OPTION_RULES) {
        // An exact name wins at once and resets the count, whatever beginnings were matched before
        // it, so a name that starts another name would stay usable.
        if (word == rule.name) {
            matches = 1;
            return &rule;
        }
        // The empty word, from an argument such as "--=5", would match every rule with a length of
        // 0, so it is kept out and counts as unknown.
        if (!word.empty() && std::strncmp(rule.name, word.c_str(), word.size()) == 0) {
            found = &rule;
            ++matches;
        }
    }
    // "--fr" fits only from and is taken; "--f" fits fps, from, for-video-site and force, so
    // matches is 4 and the result is null.
    return matches == 1 ? found : nullptr;
}

const OptionRule* findLetter(char letter)
{
    for (const OptionRule& rule : OPTION_RULES)
        if (rule.letter != 0 && rule.letter == letter)
            return &rule;
    return nullptr;
}

// The counterpart of refuse for functions that return an OptionsResult.
OptionsResult badArgument(std::string& problem, const std::string& text)
{
    problem = text;
    return OptionsResult::Error;
}

// Applies one rule with its value; Help as soon as --help is seen.
OptionsResult applyRule(const OptionRule& rule, const std::string& value, Given& given, std::string& problem)
{
    // Records the full name from the table even if the user abbreviated it, so later messages show
    // the real option.
    if (rule.videoOnly)
        given.videoOnly.push_back(std::string("--") + rule.name);
    if (!rule.apply(given, value, problem))
        return OptionsResult::Error;
    // Help ends the reading before the checks of the whole, so --help works beside contradictory
    // options, though an error in an earlier argument still comes first.
    return given.help ? OptionsResult::Help : OptionsResult::Run;
}

// Reads argv in order, as getopt_long would: options anywhere ("--name value", "--name=value",
// an unambiguous beginning of a name, the letters of -y and -h, also together), everything
// after "--" and every argument not starting with '-' (or "-" alone) an operand. Stops at the
// first error or at --help.
OptionsResult readArguments(int argc, const char* const* argv, Given& given, std::string& problem)
{
    bool operandsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        OptionsResult result = OptionsResult::Run;
        // The length test catches both "" and "-". operandsOnly comes first so that after "--"
        // even a second "--" is an operand.
        if (operandsOnly || argument.size() < 2 || argument[0] != '-') {
            given.operands.push_back(argument);
        } else if (argument == "--") {
            operandsOnly = true;
        } else if (argument[1] != '-') {
            // Each letter is applied in turn, so "-yh" sets force and then asks for help; the loop
            // stops at the first result other than Run.
            for (std::size_t j = 1; j < argument.size() && result == OptionsResult::Run; ++j) {
                const OptionRule* rule = findLetter(argument[j]);
                if (rule == nullptr)
                    return badArgument(problem, "unknown option '-" + argument.substr(j, 1) + "'; try --help");
                result = applyRule(*rule, std::string(), given, problem);
            }
        } else {
            const std::size_t equals = argument.find('=');
            int matches = 0;
            // For "--fps=60" equals is 5 and the name is the 3 characters "fps". Without '='
            // equals is npos, and npos - 2 is still far longer than any argument, so substr takes
            // the rest.
            const OptionRule* rule = findLongOption(argument.substr(2, equals - 2), matches);
            if (rule == nullptr)
                return badArgument(problem, (matches > 1 ? "ambiguous option '" : "unknown option '") + argument +
                                                "'; try --help");
            const std::string name = std::string("--") + rule->name;
            std::string value;
            // Only the first '=' separates, so a value may contain more of them. Without one the
            // next argument is consumed as the value even if it starts with '-': "--from -5" hands
            // "-5" to the rule for --from.
            if (rule->takesValue && equals != std::string::npos)
                value = argument.substr(equals + 1);
            else if (rule->takesValue && i + 1 < argc)
                value = argv[++i];
            else if (rule->takesValue)
                return badArgument(problem, name + " needs a value");
            else if (equals != std::string::npos)
                return badArgument(problem, name + " takes no value");
            result = applyRule(*rule, value, given, problem);
        }
        if (result != OptionsResult::Run)
            return result;
    }
    return OptionsResult::Run;
}

// --bench and --digest write nothing: no OUTPUT, nothing that shapes a written frame.
bool checkMeasuring(const Given& given, std::string& problem)
{
    const CaptureOptions& options = given.options;
    // With both modes given, messages name --bench.
    const std::string mode = options.bench ? "--bench" : "--digest";
    if (!given.operands.empty())
        return refuse(problem, mode + " writes nothing, so it takes no OUTPUT (got '" + given.operands[0] + "')");
    // Reports one option only: --canvas, --scale and --size in that order, then the first video
    // option as typed.
    const std::string option = options.canvas     ? "--canvas"
                               : given.scale != 0 ? "--scale"
                               : given.width != 0 ? "--size"
                               : !given.videoOnly.empty() ? given.videoOnly[0]
                                                          : "";
    return option.empty() || refuse(problem, option + " has no effect with " + mode);
}

// OUTPUT and what its kind allows.
bool checkOutput(const Given& given, std::string& problem)
{
    // Given is const here, but its reference member still allows writing to the caller's options.
    CaptureOptions& options = given.options;
    if (given.operands.empty())
        return refuse(problem, "no OUTPUT given (a frame pattern such as frames/%05d.png, or a .mp4, .mkv or .webm file)");
    // Must be stored before classifyOutput, which reads the name from options.
    options.output = given.operands[0];
    if (given.operands.size() > 1)
        return refuse(problem, "unexpected argument '" + given.operands[1] + "': only one OUTPUT ('" + options.output +
                                   "') is allowed");
    // Sets options.kind, on which the tests below depend.
    if (!classifyOutput(options, problem))
        return false;
    if (options.canvas && options.kind == OutputKind::Video)
        return refuse(problem, "--canvas writes RGBA PNG frames, not a video; give a pattern such as frames/%05d.png");
    if (options.canvas && (given.scale != 0 || given.width != 0))
        return refuse(problem, std::string(given.scale != 0 ? "--scale" : "--size") +
                                   " does not apply to --canvas frames, which are always the 160x120 canvas");
    if (options.kind != OutputKind::Video && !given.videoOnly.empty())
        return refuse(problem, given.videoOnly[0] + " applies to a video (.mp4, .mkv or .webm), not to PNG frames");
    return true;
}

// The frame: --size, else the video-site size, else the picture alone; the scale given or the
// largest that fits, 4 without a frame size. Then a video's codec and its settings.
bool settleFrame(Given& given, std::string& problem)
{
    CaptureOptions& options = given.options;
    // Width alone tells whether --size was given, since parseSize sets both sides or neither.
    if (given.site && given.width == 0) {
        given.width = SITE_WIDTH;
        given.height = SITE_HEIGHT;
    }
    if (given.site && !given.fps)
        options.fps = FrameRate{SITE_FPS, 1};
    // Scale 4 with a 0 x 0 frame gives the bare 640x480 picture. With --size alone the scale stays
    // 0 and fitLayout picks it: for 1920x1080 the smaller of 1920 / 160 = 12 and 1080 / 120 = 9,
    // so 9.
    if (given.width == 0 && given.scale == 0)
        given.scale = 4;
    // Fails for instance with --scale 10 and --size 1920x1080, as the picture would be 1600x1200,
    // taller than the frame.
    if (!fitLayout(CANVAS_WIDTH, CANVAS_HEIGHT, given.scale, given.width, given.height, options.layout))
        return refuse(problem, "--scale " + std::to_string(given.scale) + " makes a " +
                                   std::to_string(CANVAS_WIDTH * given.scale) + "x" +
                                   std::to_string(CANVAS_HEIGHT * given.scale) + " picture, larger than the frame of --size " +
                                   std::to_string(given.width) + "x" + std::to_string(given.height));
    // PNG frames are finished here; a video goes on to settleVideo, which is told whether the
    // codec was chosen by the user or is just the default.
    return options.kind != OutputKind::Video || settleVideo(options, given.codec, given.site, problem);
}

// The one check of the command line as a whole, after every option has been read.
bool validate(Given& given, std::string& problem)
{
    const CaptureOptions& options = given.options;
    // Equal times are allowed and can select a single frame. The default end counts too: --from
    // 200 alone is refused, as --to is then 128.
    if (options.from > options.to) {
        char text[128];
        std::snprintf(text, sizeof text, "--from %g is after --to %g", options.from, options.to);
        return refuse(problem, text);
    }
    // The measuring modes return before OUTPUT and frame are settled, so kind stays None and
    // layout keeps its defaults.
    if (options.bench || options.digest)
        return checkMeasuring(given, problem);
    // checkOutput has to come first, because settleFrame looks at the kind it finds.
    return checkOutput(given, problem) && settleFrame(given, problem);
}

} // namespace

OptionsResult parseCaptureOptions(int argc, const char* const* argv, CaptureOptions& options, std::string& problem)
{
    Given given(options);
    const OptionsResult result = readArguments(argc, argv, given, problem);
    // Help and Error go straight back; the combination is checked only after all arguments were
    // read.
    if (result != OptionsResult::Run)
        return result;
    return validate(given, problem) ? OptionsResult::Run : OptionsResult::Error;
}

bool checkCaptureSpan(CaptureOptions& options, double timelineEnd, FrameRange& range, std::string& problem,
                      std::string& notice)
{
    char text[256];
    // Cleared first so that no text from an earlier call is taken for a new notice.
    notice.clear();
    // Clamps only if the start lies within the timeline. With --from 130 --to 140 and an end of
    // 128, clamping would put --to before --from, so that span is left for the test further down.
    if (options.to > timelineEnd && options.from <= timelineEnd) {
        std::snprintf(text, sizeof text, "--to %g is past the end of the timeline, which is %g s long: stopping at %g s",
                      options.to, timelineEnd, timelineEnd);
        notice = text;
        options.to = timelineEnd;
    }
    // Must follow the clamp, or frames past the end would be counted. The range is half open, end
    // being one past the last frame: 0 to 128 s at 60 frames per second covers k = 0 to 7680,
    // which is 7681 frames.
    range = captureRange(options.fps, options.from, options.to);
    // Happens when the span lies between two frame times: at 60 frames per second, 0.001 to 0.01
    // misses both frame 0 at 0 and frame 1 at about 0.0167.
    if (range.first == range.end) {
        const FrameRate& rate = options.fps;
        // Shows a whole rate as "60" and a fractional one as "60000/1001".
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
    // A plain name is fine for one frame, as with --from 1 --to 1 at 60 frames per second, which
    // selects only k = 60. With --bench and --digest the kind is None and the test does not apply.
    if (options.kind == OutputKind::PngFrames && !options.pattern.numbered() && written > 1) {
        problem = "OUTPUT '" + options.output + "': no conversion for the frame number, and " + std::to_string(written) +
                  " frames would be written; write e.g. frames/%05d.png (a plain name takes one frame)";
        return false;
    }
    return true;
}
