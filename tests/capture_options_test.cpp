#include "capture/capture_options.h"
#include "runtime/scenes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CaptureOptions, FrameRates)
{
    struct Case {
        const char* text;
        bool valid;
        std::int64_t num;
        std::int64_t den;
    };
    const Case cases[] = {
        {"60", true, 60, 1},
        {"60000/1001", true, 60000, 1001},
        {"30/2", true, 15, 1},          // reduced
        {"29.97", true, 2997, 100},
        {"0.5", true, 1, 2},
        {"1/8", true, 1, 8},
        {"1000000", true, 1000000, 1},
        {"0", false, 0, 0},
        {"0/5", false, 0, 0},
        {"5/0", false, 0, 0},
        {"0.0", false, 0, 0},
        {"-1", false, 0, 0},
        {"+60", false, 0, 0},
        {" 60", false, 0, 0},
        {"60 ", false, 0, 0},
        {"60fps", false, 0, 0},
        {"1e3", false, 0, 0},
        {"60/", false, 0, 0},
        {"/60", false, 0, 0},
        {".5", false, 0, 0},
        {"1.", false, 0, 0},
        {"1.1234567", false, 0, 0},     // more than six decimals
        {"1000001", false, 0, 0},
        {"1/1000001", false, 0, 0},
        {"99999999999999999999999", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        FrameRate rate;
        rate.num = 7;
        rate.den = 3;
        EXPECT_EQ(parseFrameRate(c.text, rate), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(rate.num, c.num) << c.text;
            EXPECT_EQ(rate.den, c.den) << c.text;
        } else {
            EXPECT_EQ(rate.num, 7) << "a rejected rate must leave the old one: " << c.text;
        }
    }
}

TEST(CaptureOptions, FrameTimesSelectScenes)
{
    const FrameRate perMs{1000, 1};
    EXPECT_EQ(frameTime(7999, perMs), 7.999f);
    EXPECT_EQ(sceneForSlot(sceneSlot(frameTime(7999, perMs))), 0);
    EXPECT_EQ(frameTime(8000, perMs), 8.0f);
    EXPECT_EQ(sceneForSlot(sceneSlot(frameTime(8000, perMs))), 1);

    const FrameRate sixty{60, 1};
    EXPECT_EQ(frameTime(0, sixty), 0.0f);
    EXPECT_EQ(frameTime(2880, sixty), 48.0f);
    EXPECT_EQ(frameTime(7679, sixty), static_cast<float>(7679.0 / 60.0));
    EXPECT_EQ(sceneForSlot(sceneSlot(frameTime(7679, sixty))), 9);
    EXPECT_EQ(frameTime(7680, sixty), 128.0f);
    EXPECT_EQ(sceneSlot(frameTime(7680, sixty)), -1);

    // k * den exactly, one division in double, one rounding to float.
    const FrameRate ntsc{60000, 1001};
    EXPECT_EQ(frameTime(60000, ntsc), 1001.0f);
    EXPECT_EQ(frameTime(12345, ntsc), static_cast<float>(12345.0 * 1001.0 / 60000.0));
}

struct PatternCase {
    const char* pattern;
    std::int64_t k;
    const char* expected;
};

TEST(CaptureOptions, PatternsFormatTheFrameNumber)
{
    const PatternCase cases[] = {
        {"frames/%05d.png", 42, "frames/00042.png"},
        {"%d.png", 7680, "7680.png"},
        {"%i.png", 3, "3.png"},
        {"a%.3u.png", 7, "a007.png"},
        {"%x.png", 255, "ff.png"},
        {"%#X.png", 255, "0XFF.png"},
        {"%o.png", 8, "10.png"},
        {"%-4d.png", 7, "7   .png"},
        {"100%%/%d-%%.png", 5, "100%/5-%.png"},
        {"run%d/f.png", 12, "run12/f.png"},
        {"%64d.png", 1, nullptr}, // a 64-wide field is allowed
    };
    for (const PatternCase& c : cases) {
        FramePattern pattern;
        std::string problem;
        ASSERT_TRUE(pattern.parse(c.pattern, problem)) << c.pattern << ": " << problem;
        if (c.expected != nullptr)
            EXPECT_EQ(pattern.format(c.k), c.expected) << c.pattern;
        else
            EXPECT_EQ(pattern.format(c.k).size(), 64u + 4u);
    }
}

TEST(CaptureOptions, PatternsWithoutExactlyOneConversionAreRefused)
{
    struct Case {
        const char* pattern;
        const char* problem; // a part of the message
    };
    const Case cases[] = {
        {"frames.png", "no conversion"},
        {"100%%.png", "no conversion"},
        {"%d/%d.png", "more than one"},
        {"%s.png", "'%s' is not an integer conversion"},
        {"%ld.png", "'%l' is not an integer conversion"},
        {"%*d.png", "'%*' is not an integer conversion"},
        {"%f.png", "'%f' is not"},
        {"%n.png", "'%n' is not"},
        {"%05.png", "'%05.p' is not"},
        {"%999d.png", "width too large"},
        {"%.999d.png", "precision too large"},
        {"a.png%", "'%' is not"},
    };
    for (const Case& c : cases) {
        FramePattern pattern;
        std::string problem;
        EXPECT_FALSE(pattern.parse(c.pattern, problem)) << c.pattern;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.pattern << ": " << problem;
    }
}

CaptureParse parse(std::vector<const char*> args, CaptureOptions& options, std::string& problem)
{
    args.insert(args.begin(), "demo-capture");
    return parseCaptureOptions(static_cast<int>(args.size()), args.data(), options, problem);
}

TEST(CaptureOptions, GoodCommandLines)
{
    CaptureOptions options;
    std::string problem;
    ASSERT_EQ(parse({"--canvas", "--from", "48", "--to", "48", "out/%05d.png"}, options, problem), CaptureParse::Run)
        << problem;
    EXPECT_TRUE(options.canvas);
    EXPECT_EQ(options.from, 48.0);
    EXPECT_EQ(options.to, 48.0);
    EXPECT_EQ(options.kind, OutputKind::PngFrames);
    EXPECT_EQ(options.pattern.format(2880), "out/02880.png");
    EXPECT_EQ(options.fps.num, 60);
    EXPECT_EQ(options.scale, 4);

    options = CaptureOptions();
    ASSERT_EQ(parse({"--fps=60000/1001", "--scale=2", "--no-audio", "--quiet", "DEMO.MP4"}, options, problem),
              CaptureParse::Run)
        << problem;
    EXPECT_EQ(options.fps.num, 60000);
    EXPECT_EQ(options.fps.den, 1001);
    EXPECT_EQ(options.scale, 2);
    EXPECT_TRUE(options.noAudio);
    EXPECT_TRUE(options.quiet);
    EXPECT_EQ(options.kind, OutputKind::Video);
    EXPECT_EQ(options.videoExtension, "mp4");

    options = CaptureOptions();
    ASSERT_EQ(parse({"--", "-odd name.webm"}, options, problem), CaptureParse::Run) << problem;
    EXPECT_EQ(options.output, "-odd name.webm");
    EXPECT_EQ(options.videoExtension, "webm");

    options = CaptureOptions();
    ASSERT_EQ(parse({"--bench", "--fps", "25", "--to", "10"}, options, problem), CaptureParse::Run) << problem;
    EXPECT_TRUE(options.bench);
    EXPECT_EQ(options.kind, OutputKind::None);

    options = CaptureOptions();
    ASSERT_EQ(parse({"--digest", "--bench", "--from", "30"}, options, problem), CaptureParse::Run) << problem;
    EXPECT_TRUE(options.digest);
    EXPECT_TRUE(options.bench);
    EXPECT_EQ(options.kind, OutputKind::None);

    // Options may follow OUTPUT and may be shortened while they stay unambiguous; the caller's
    // vector keeps its order.
    options = CaptureOptions();
    std::vector<const char*> args = {"demo-capture", "f%d.png", "--fp", "30", "--ca"};
    const std::vector<const char*> given = args;
    ASSERT_EQ(parseCaptureOptions(static_cast<int>(args.size()), args.data(), options, problem), CaptureParse::Run)
        << problem;
    EXPECT_EQ(options.output, "f%d.png");
    EXPECT_EQ(options.fps.num, 30);
    EXPECT_TRUE(options.canvas);
    EXPECT_EQ(args, given);

    options = CaptureOptions();
    EXPECT_EQ(parse({"--fps", "0", "--help"}, options, problem), CaptureParse::Error);
    EXPECT_EQ(parse({"--help", "--bogus"}, options, problem), CaptureParse::Help);
}

TEST(CaptureOptions, BadCommandLinesNameTheProblem)
{
    struct Case {
        std::vector<const char*> args;
        const char* problem; // a part of the message
    };
    const Case cases[] = {
        {{"--bogus", "a.mp4"}, "unknown option '--bogus'"},
        {{"--f", "1", "a.mp4"}, "ambiguous option '--f'"},
        {{"-x", "a.mp4"}, "unknown option '-x'"},
        {{"--fps", "0", "a.mp4"}, "--fps: '0' is not a positive frame rate"},
        {{"--fps", "-5", "a.mp4"}, "--fps: '-5'"},
        {{"--fps", "abc", "a.mp4"}, "--fps: 'abc'"},
        {{"--fps=", "a.mp4"}, "--fps: ''"},
        {{"a.mp4", "--fps"}, "--fps needs a value"},
        {{"--from", "x", "a.mp4"}, "--from: 'x' is not a time"},
        {{"--to", "-1", "a.mp4"}, "--to: '-1' is not a time"},
        {{"--to", "nan", "a.mp4"}, "--to: 'nan'"},
        {{"--to", "inf", "a.mp4"}, "--to: 'inf'"},
        {{"--to", "90000", "a.mp4"}, "--to: '90000'"},
        {{"--from", "10", "--to", "5", "a.mp4"}, "--from 10 is after --to 5"},
        {{"--scale", "0", "a.mp4"}, "--scale: '0'"},
        {{"--scale", "17", "a.mp4"}, "--scale: '17'"},
        {{"--scale", "2.5", "a.mp4"}, "--scale: '2.5'"},
        {{"--canvas=yes", "f%d.png"}, "--canvas takes no value"},
        {{}, "no OUTPUT given"},
        {{"--canvas"}, "no OUTPUT given"},
        {{"a.mp4", "b.mp4"}, "unexpected argument 'b.mp4'"},
        {{"frames.jpg"}, "OUTPUT 'frames.jpg' must end in .png"},
        {{".mp4"}, "OUTPUT '.mp4' must end in"},
        {{"frames.png"}, "OUTPUT 'frames.png': no conversion"},
        {{"%d-%d.png"}, "OUTPUT '%d-%d.png': more than one"},
        {{"%s.png"}, "'%s' is not an integer conversion"},
        {{"--canvas", "a.mp4"}, "--canvas writes RGBA PNG frames, not a video"},
        {{"--canvas", "--scale", "2", "f%d.png"}, "--scale does not apply to --canvas"},
        {{"--bench", "f%d.png"}, "--bench writes nothing, so it takes no OUTPUT"},
        {{"--digest", "v.mp4"}, "--digest writes nothing, so it takes no OUTPUT"},
        {{"--digest", "--scale", "2"}, "--scale has no effect with --digest"},
        {{"--bench", "--canvas"}, "--canvas has no effect with --bench"},
        {{"--bench", "--scale", "2"}, "--scale has no effect with --bench"},
    };
    for (const Case& c : cases) {
        CaptureOptions options;
        std::string problem;
        EXPECT_EQ(parse(c.args, options, problem), CaptureParse::Error) << c.problem;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << "expected '" << c.problem << "' in: " << problem;
        EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    }
}

} // namespace
