/*
 * Checks a capture command line on its way from raw arguments to the range of frames to write. The
 * parse helper hands the arguments to parseCaptureOptions, which fills a CaptureOptions or leaves
 * a one-line problem; checkCaptureSpan then turns the parsed times and frame rate into a
 * FrameRange, and must be given options that parsed. Smaller tests drive the pieces directly:
 * parseFrameRate, frameTime with the scene lookup, and FramePattern for numbered file names. Most
 * tests loop over a table whose rows pair an input with its expected result. Problem messages are
 * matched by a fragment, so rewording one can fail a row here even when the behaviour is
 * unchanged.
 */
#include "capture/capture_help.h"
#include "capture/capture_options.h"
#include "runtime/scenes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A rate is a whole number, a fraction or a decimal with digits on both sides of the point, and it
// is kept as a reduced fraction rather than a floating-point value. So 29.97 becomes 2997/100, and
// 0.5 becomes 5/10 and then 1/2. Signs, spaces and trailing text are refused, and so is a zero on
// either side of the slash. A numerator or denominator of 1000001 is too large, while 1000000 is
// still accepted.
TEST(CaptureOptions, FrameRates)
{
    struct Case {
        const char* text;
        bool valid;
        // In rows marked invalid, num and den are placeholders that the loop does not compare.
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
        // 7/3 is not the expected result of any row, so a parser that stores a value before it has
        // finished checking the text shows up in the rejected rows, and one that accepts without
        // storing shows up in the others.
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
    // At 1000 frames per second the frame number is the time in milliseconds, which puts frames
    // 7999 and 8000 on either side of the scene change at 8 s. The comparison is exact: if the
    // time of frame 7999 were rounded up to 8.0, that frame would already show the next scene.
    const FrameRate perMs{1000, 1};
    EXPECT_EQ(frameTime(7999, perMs), 7.999f);
    EXPECT_EQ(sceneForSlot(sceneSlot(frameTime(7999, perMs))), 0);
    EXPECT_EQ(frameTime(8000, perMs), 8.0f);
    EXPECT_EQ(sceneForSlot(sceneSlot(frameTime(8000, perMs))), 1);

    // At 60 frames per second the 128 s timeline ends at frame 7680, as 7680 / 60 = 128. Frame
    // 7679 is the last one inside a scene; the frame exactly at the end has no slot, which
    // sceneSlot reports as -1.
    const FrameRate sixty{60, 1};
    EXPECT_EQ(frameTime(0, sixty), 0.0f);
    EXPECT_EQ(frameTime(2880, sixty), 48.0f);
    EXPECT_EQ(frameTime(7679, sixty), static_cast<float>(7679.0 / 60.0));
    EXPECT_EQ(sceneForSlot(sceneSlot(frameTime(7679, sixty))), 9);
    EXPECT_EQ(frameTime(7680, sixty), 128.0f);
    EXPECT_EQ(sceneSlot(frameTime(7680, sixty)), -1);

    // k * den exactly, one division in double, one rounding to float.
    const FrameRate ntsc{60000, 1001};
    // 60000 * 1001 / 60000 is exactly 1001, so any error here would come from the order of the
    // arithmetic. Multiplying the frame number by a rounded 1001 / 60000 would round once more
    // than the single division does.
    EXPECT_EQ(frameTime(60000, ntsc), 1001.0f);
    // The product 12345 * 1001 = 12357345 is exact in a double, so the division and the conversion
    // to float are the two places where rounding can happen. The test repeats the same steps and
    // expects the identical float.
    EXPECT_EQ(frameTime(12345, ntsc), static_cast<float>(12345.0 * 1001.0 / 60000.0));
}

// Declared outside the test because its two tables share it: the patterns that take a number and
// the ones that name a single file.
struct PatternCase {
    const char* pattern;
    std::int64_t k;
    // nullptr means that the loop checks the length of the result instead of its text.
    const char* expected;
};

TEST(CaptureOptions, PatternsFormatTheFrameNumber)
{
    // These rows follow printf's rules for flags, width, precision and integer conversions. %.3u
    // pads 7 with zeros to 007, %-4d pads it with spaces on the right, and %#X puts 0X before FF.
    // A doubled percent sign gives one literal percent and does not count as the conversion, so it
    // may stand before or after it. The number may also land in a directory name, as in
    // run%d/f.png.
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
        // Asserted rather than expected, because numbered() and format() below rely on a pattern
        // that parsed; the first failure ends the whole test.
        ASSERT_TRUE(pattern.parse(c.pattern, problem)) << c.pattern << ": " << problem;
        EXPECT_TRUE(pattern.numbered()) << c.pattern;
        // The row without a text has a field of 64 characters followed by the 4 of ".png", which
        // makes 68.
        if (c.expected != nullptr)
            EXPECT_EQ(pattern.format(c.k), c.expected) << c.pattern;
        else
            EXPECT_EQ(pattern.format(c.k).size(), 64u + 4u);
    }

    // A name without a conversion is one fixed file, whatever the frame.
    const PatternCase fixed[] = {
        {"frame.png", 2880, "frame.png"},
        {"100%%.png", 5, "100%.png"},
    };
    // Two different frame numbers must give the same name. That is why a fixed name suits a span
    // of one frame only; checkCaptureSpan refuses it for more, as a later test shows.
    for (const PatternCase& c : fixed) {
        FramePattern pattern;
        std::string problem;
        ASSERT_TRUE(pattern.parse(c.pattern, problem)) << c.pattern << ": " << problem;
        EXPECT_FALSE(pattern.numbered()) << c.pattern;
        EXPECT_EQ(pattern.format(c.k), c.expected);
        EXPECT_EQ(pattern.format(0), c.expected);
    }
}

// A pattern is given one integer, so a second conversion would have no argument, and %s or %n
// would make printf treat the number as a pointer. Length modifiers and * are refused too, because
// they change which arguments printf expects.
TEST(CaptureOptions, PatternsWithMoreThanOneOrABadConversionAreRefused)
{
    struct Case {
        const char* pattern;
        const char* problem; // a part of the message
    };
    // The message quotes the pattern from the percent sign up to the character that ruled it out.
    // In %05.png the point starts a precision, so the p after it is taken as the conversion letter
    // and the quote reads '%05.p'. A width of 999 is refused, while the test above accepts 64.
    const Case cases[] = {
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

// Takes the arguments by value, so adding the program name does not alter the caller's table row.
// The options and the problem belong to the caller and are not reset here; a caller that wants a
// clean start passes new ones.
OptionsResult parse(std::vector<const char*> args, CaptureOptions& options, std::string& problem)
{
    // The parser expects the program name in the first place, as main receives it; without it the
    // first real argument would be taken for the name.
    args.insert(args.begin(), "demo-capture");
    return parseCaptureOptions(static_cast<int>(args.size()), args.data(), options, problem);
}

// The options are replaced before most of the command lines, so that a value set by an earlier one
// cannot satisfy a check on a later one.
TEST(CaptureOptions, GoodCommandLines)
{
    CaptureOptions options;
    std::string problem;
    ASSERT_EQ(parse({"--canvas", "--from", "48", "--to", "48", "out/%05d.png"}, options, problem), OptionsResult::Run)
        << problem;
    EXPECT_TRUE(options.canvas);
    EXPECT_EQ(options.from, 48.0);
    EXPECT_EQ(options.to, 48.0);
    EXPECT_EQ(options.kind, OutputKind::PngFrames);
    // Frame 2880 is the frame at 48 s, as 48 * 60 = 2880, and %05d pads it to five digits.
    EXPECT_EQ(options.pattern.format(2880), "out/02880.png");
    // Neither the rate nor the scale was given, so these are the defaults: 60/1 and 4.
    EXPECT_EQ(options.fps.num, 60);
    EXPECT_EQ(options.layout.scale, 4);

    options = CaptureOptions();
    // Values may be attached with an equals sign. The extension is recognised in any case and
    // stored in lower case, so DEMO.MP4 gives mp4.
    ASSERT_EQ(parse({"--fps=60000/1001", "--scale=2", "--no-audio", "--quiet", "DEMO.MP4"}, options, problem),
              OptionsResult::Run)
        << problem;
    EXPECT_EQ(options.fps.num, 60000);
    EXPECT_EQ(options.fps.den, 1001);
    EXPECT_EQ(options.layout.scale, 2);
    EXPECT_TRUE(options.noAudio);
    EXPECT_TRUE(options.quiet);
    EXPECT_EQ(options.kind, OutputKind::Video);
    EXPECT_EQ(options.videoExtension, "mp4");

    options = CaptureOptions();
    // Everything after a bare -- is a file name, which is the way to name an output that starts
    // with a dash.
    ASSERT_EQ(parse({"--", "-odd name.webm"}, options, problem), OptionsResult::Run) << problem;
    EXPECT_EQ(options.output, "-odd name.webm");
    EXPECT_EQ(options.videoExtension, "webm");

    options = CaptureOptions();
    ASSERT_EQ(parse({"--bench", "--fps", "25", "--to", "10"}, options, problem), OptionsResult::Run) << problem;
    EXPECT_TRUE(options.bench);
    EXPECT_EQ(options.kind, OutputKind::None);

    options = CaptureOptions();
    ASSERT_EQ(parse({"--digest", "--bench", "--from", "30"}, options, problem), OptionsResult::Run) << problem;
    EXPECT_TRUE(options.digest);
    EXPECT_TRUE(options.bench);
    EXPECT_EQ(options.kind, OutputKind::None);

    // Options may follow OUTPUT and may be shortened while they stay unambiguous; the caller's
    // vector keeps its order.
    options = CaptureOptions();
    std::vector<const char*> args = {"demo-capture", "f%d.png", "--fp", "30", "--ca"};
    // The vectors hold pointers, so the comparison below looks at addresses, not text: each
    // position must still hold the very same argument.
    const std::vector<const char*> given = args;
    ASSERT_EQ(parseCaptureOptions(static_cast<int>(args.size()), args.data(), options, problem), OptionsResult::Run)
        << problem;
    EXPECT_EQ(options.output, "f%d.png");
    EXPECT_EQ(options.fps.num, 30);
    EXPECT_TRUE(options.canvas);
    EXPECT_EQ(args, given);

    // Times as seconds or minutes and seconds, the same double either way.
    const struct {
        // With a colon, the seconds need two digits and must stay below 60: 0:05 is accepted,
        // while 1:5 and 1:60 are refused in the next test. The upper limit is 86400 s, which
        // 1440:00 reaches exactly and 1441:00 exceeds by a minute.
        const char* text;
        double seconds;
    } times[] = {{"90", 90.0}, {"1:30", 90.0}, {"1:30.1", 90.1}, {"0:05", 5.0}, {"2:08", 128.0}, {"90.", 90.0},
                 {".5", 0.5}, {"0:00.5", 0.5}, {"1440:00", 86400.0}, {"12:34.5678", 754.5678}};
    for (const auto& time : times) {
        options = CaptureOptions();
        ASSERT_EQ(parse({"--to", time.text, "f%d.png"}, options, problem), OptionsResult::Run) << time.text << problem;
        // An exact comparison: 1:30.1 must give the same double as the literal 90.1, with no
        // tolerance for rounding in the sum of minutes and seconds.
        EXPECT_EQ(options.to, time.seconds) << time.text;
    }

    options = CaptureOptions();
    ASSERT_EQ(parse({"--allow", "-y", "f%d.png"}, options, problem), OptionsResult::Run) << problem;
    EXPECT_TRUE(options.allowMissingMedia);
    EXPECT_TRUE(options.force);

    options = CaptureOptions();
    // Arguments are handled from left to right, and the first help request or error decides. Short
    // options may be joined, so -yh reaches -h; a bad --fps before --help is an error, while
    // --help before an unknown option still gives the help.
    EXPECT_EQ(parse({"-yh", "f%d.png"}, options, problem), OptionsResult::Help);
    EXPECT_EQ(parse({"--fps", "0", "--help"}, options, problem), OptionsResult::Error);
    EXPECT_EQ(parse({"--help", "--bogus"}, options, problem), OptionsResult::Help);
}

// Each row must fail with a message that names the option or file at fault. For joined short
// options that is the single unknown letter, so -yx complains about -x.
TEST(CaptureOptions, BadCommandLinesNameTheProblem)
{
    struct Case {
        std::vector<const char*> args;
        const char* problem; // a part of the message
    };
    // Some rows pass one check to reach a later one. A --crf of 52 is a valid number, since vp9
    // takes up to 63, but it is more than h264 allows; 64 already fails as a number. Scale 20
    // makes a picture of 160 * 20 by 120 * 20, or 3200x2400, which fits the width of 3840x2160 but
    // not its height.
    const Case cases[] = {
        {{"--bogus", "a.mp4"}, "unknown option '--bogus'; try --help"},
        {{"--bogus=1", "a.mp4"}, "unknown option '--bogus=1'; try --help"},
        {{"--f", "1", "a.mp4"}, "ambiguous option '--f'; try --help"},
        {{"-x", "a.mp4"}, "unknown option '-x'; try --help"},
        {{"-yx", "a.mp4"}, "unknown option '-x'; try --help"},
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
        {{"--to", "1:60", "a.mp4"}, "--to: '1:60' is not a time from 0 to 86400 s, such as 90, 90.5 or 1:30.5"},
        {{"--to", "1:5", "a.mp4"}, "--to: '1:5'"},
        {{"--to", "1:30:00", "a.mp4"}, "--to: '1:30:00'"},
        {{"--to", ":30", "a.mp4"}, "--to: ':30'"},
        {{"--to", "1e2", "a.mp4"}, "--to: '1e2'"},
        {{"--to", "+5", "a.mp4"}, "--to: '+5'"},
        {{"--to", "1441:00", "a.mp4"}, "--to: '1441:00'"},
        {{"--from", "10", "--to", "5", "a.mp4"}, "--from 10 is after --to 5"},
        {{"--scale", "0", "a.mp4"}, "--scale: '0'"},
        {{"--scale", "37", "a.mp4"}, "--scale: '37' is not a whole number from 1 to 36"},
        {{"--scale", "2.5", "a.mp4"}, "--scale: '2.5'"},
        {{"--canvas=yes", "f%d.png"}, "--canvas takes no value"},
        {{}, "no OUTPUT given"},
        {{"--canvas"}, "no OUTPUT given"},
        {{"a.mp4", "b.mp4"}, "unexpected argument 'b.mp4'"},
        {{"frames.jpg"}, "OUTPUT 'frames.jpg' must end in .png"},
        {{".mp4"}, "OUTPUT '.mp4' must end in"},
        {{"%d-%d.png"}, "OUTPUT '%d-%d.png': more than one"},
        {{"%s.png"}, "'%s' is not an integer conversion"},
        {{"--canvas", "a.mp4"}, "--canvas writes RGBA PNG frames, not a video"},
        {{"--canvas", "--scale", "2", "f%d.png"}, "--scale does not apply to --canvas"},
        {{"--bench", "f%d.png"}, "--bench writes nothing, so it takes no OUTPUT"},
        {{"--digest", "v.mp4"}, "--digest writes nothing, so it takes no OUTPUT"},
        {{"--digest", "--scale", "2"}, "--scale has no effect with --digest"},
        {{"--bench", "--canvas"}, "--canvas has no effect with --bench"},
        {{"--bench", "--scale", "2"}, "--scale has no effect with --bench"},
        {{"--bench", "--size", "1920x1080"}, "--size has no effect with --bench"},
        {{"--digest", "--codec", "h265"}, "--codec has no effect with --digest"},
        {{"--canvas", "--size", "1920x1080", "f%d.png"}, "--size does not apply to --canvas"},
        // Frame sizes: WxH within 160x120 .. 8192x4320, the picture inside the frame, even for a video.
        {{"--size", "100x100", "a.mp4"}, "--size: '100x100' is not a frame size WxH from 160x120 to 8192x4320"},
        {{"--size", "8193x4320", "a.mp4"}, "--size: '8193x4320'"},
        {{"--size", "3840x4321", "a.mp4"}, "--size: '3840x4321'"},
        {{"--size", "1920x1080x", "a.mp4"}, "--size: '1920x1080x'"},
        {{"--size", "1920", "a.mp4"}, "--size: '1920'"},
        {{"--size", "x1080", "a.mp4"}, "--size: 'x1080'"},
        {{"--size", "3840x2160", "--scale", "20", "a.mp4"},
         "--scale 20 makes a 3200x2400 picture, larger than the frame of --size 3840x2160"},
        {{"--size", "1921x1080", "a.mp4"}, "--size 1921x1080: a video's width and height must be even"},
        // Codecs, their containers and their settings.
        {{"--codec", "mpeg2", "a.mp4"}, "--codec: 'mpeg2' is not one of h264, h265, vp9, av1, ffv1"},
        {{"--codec", "ffv1", "a.mp4"}, "--codec ffv1 does not go in .mp4 (ffv1 goes in .mkv)"},
        {{"--codec", "h265", "a.webm"}, "--codec h265 does not go in .webm (a .webm holds vp9 or av1)"},
        {{"--lossless", "a.webm"}, "--lossless makes H.264 or FFV1, which a .webm cannot hold"},
        {{"--lossless", "--codec", "vp9", "a.mkv"}, "--lossless is made with --codec h264 or ffv1, not vp9"},
        {{"--crf", "52", "a.mp4"}, "--crf: 52 is more than h264 takes (0 to 51)"},
        {{"--crf", "64", "a.webm"}, "--crf: '64' is not a whole number"},
        {{"--crf", "-1", "a.mp4"}, "--crf: '-1'"},
        {{"--crf", "20", "--lossless", "a.mp4"}, "--crf and --lossless exclude each other"},
        {{"--crf", "10", "--codec", "ffv1", "a.mkv"}, "--crf does not apply to ffv1"},
        {{"--preset", "fastest", "a.mp4"}, "--preset: 'fastest' is not a preset of h264 (ultrafast, superfast,"},
        {{"--preset", "-y", "a.mp4"}, "--preset: '-y' is not a preset of h264"},
        {{"--preset", "9", "a.webm"}, "--preset: '9' is not a vp9 speed (0, slowest, to 8, fastest)"},
        {{"--preset", "14", "--codec", "av1", "a.mkv"}, "--preset: '14' is not an av1 preset"},
        {{"--preset", "slow", "--codec", "ffv1", "a.mkv"}, "--preset does not apply to ffv1"},
        {{"--codec", "h264", "f%d.png"}, "--codec applies to a video (.mp4, .mkv or .webm), not to PNG frames"},
        {{"--lossless", "f%d.png"}, "--lossless applies to a video"},
        {{"--for-video-site", "f%d.png"}, "--for-video-site applies to a video"},
        {{"--for-video-site", "a.webm"}, "--for-video-site makes H.264 with AAC, which a .webm cannot hold"},
        {{"--force=yes", "a.mp4"}, "--force takes no value"},
        {{"--help=yes"}, "--help takes no value"},
    };
    for (const Case& c : cases) {
        CaptureOptions options;
        // Declared inside the loop, so a row that fails without a message cannot pass on the text
        // left by the row before.
        std::string problem;
        EXPECT_EQ(parse(c.args, options, problem), OptionsResult::Error) << c.problem;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << "expected '" << c.problem << "' in: " << problem;
        // A problem must fit on one line.
        EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    }
}

// What a video's options come to: the frame, the codec and its settings.
TEST(CaptureOptions, VideoChoices)
{
    struct Case {
        std::vector<const char*> args;
        // The picture is 160 * scale by 120 * scale, and the frame equals it unless --size is
        // given. For 3840x2160 the width allows 24 and the height 18, so the scale is 18, the
        // picture 2880 wide and left (3840 - 2880) / 2 = 480. For 166x126 half the spare room is 3
        // each way, which is lowered to the even 2.
        int scale, width, height, left, top;
        // Without --codec the extension decides: H.264 for .mp4 and .mkv, VP9 for .webm. With
        // --lossless an .mkv gets FFV1 instead, while an .mp4 stays with H.264.
        VideoCodec codec;
        // Also true when ffv1 is chosen without --lossless.
        bool lossless;
        std::int64_t fps;
        // 0 means that the options ask for no particular bitrate; the ffmpeg command for a plain
        // .mp4 then uses 192k.
        int audioKbps;
    };
    // --for-video-site fills in what was not given: a 3840x2160 frame and 320 kbit/s sound. An
    // explicit rate, size or codec wins, whether it comes before that option, as --fps and --size
    // do here, or after it, as --codec does.
    const Case cases[] = {
        {{"a.mp4"}, 4, 640, 480, 0, 0, VideoCodec::H264, false, 60, 0},
        {{"a.mkv"}, 4, 640, 480, 0, 0, VideoCodec::H264, false, 60, 0},
        {{"a.webm"}, 4, 640, 480, 0, 0, VideoCodec::Vp9, false, 60, 0},
        {{"--scale", "18", "a.mp4"}, 18, 2880, 2160, 0, 0, VideoCodec::H264, false, 60, 0},
        {{"--scale", "36", "a.mp4"}, 36, 5760, 4320, 0, 0, VideoCodec::H264, false, 60, 0},
        // --size: the largest whole scale that fits, centred at even offsets.
        {{"--size", "3840x2160", "a.mp4"}, 18, 3840, 2160, 480, 0, VideoCodec::H264, false, 60, 0},
        {{"--size", "1920x1080", "a.mp4"}, 9, 1920, 1080, 240, 0, VideoCodec::H264, false, 60, 0},
        {{"--size", "1280x720", "a.mp4"}, 6, 1280, 720, 160, 0, VideoCodec::H264, false, 60, 0},
        {{"--size", "640x640", "a.mp4"}, 4, 640, 640, 0, 80, VideoCodec::H264, false, 60, 0},
        {{"--size", "166x126", "a.mp4"}, 1, 166, 126, 2, 2, VideoCodec::H264, false, 60, 0},
        {{"--size", "8192x4320", "a.mp4"}, 36, 8192, 4320, 1216, 0, VideoCodec::H264, false, 60, 0},
        {{"--size", "3840x2160", "--scale", "16", "a.mp4"}, 16, 3840, 2160, 640, 120, VideoCodec::H264, false, 60, 0},
        {{"--size", "1921x1081", "--lossless", "a.mp4"}, 9, 1921, 1081, 240, 0, VideoCodec::H264, true, 60, 0},
        // The video-site upload, and options given with it.
        {{"--for-video-site", "a.mp4"}, 18, 3840, 2160, 480, 0, VideoCodec::H264, false, 60, 320},
        {{"--fps", "30", "--size", "1920x1080", "--for-video-site", "a.mkv"}, 9, 1920, 1080, 240, 0, VideoCodec::H264,
         false, 30, 320},
        {{"--for-video-site", "--codec", "h265", "a.mp4"}, 18, 3840, 2160, 480, 0, VideoCodec::H265, false, 60, 320},
        // Codecs.
        {{"--lossless", "a.mp4"}, 4, 640, 480, 0, 0, VideoCodec::H264, true, 60, 0},
        {{"--lossless", "a.mkv"}, 4, 640, 480, 0, 0, VideoCodec::Ffv1, true, 60, 0},
        {{"--lossless", "--codec", "h264", "a.mkv"}, 4, 640, 480, 0, 0, VideoCodec::H264, true, 60, 0},
        {{"--codec", "ffv1", "a.mkv"}, 4, 640, 480, 0, 0, VideoCodec::Ffv1, true, 60, 0},
        {{"--codec", "av1", "a.webm"}, 4, 640, 480, 0, 0, VideoCodec::Av1, false, 60, 0},
        {{"--codec", "vp9", "--crf", "63", "--preset", "8", "a.mp4"}, 4, 640, 480, 0, 0, VideoCodec::Vp9, false, 60, 0},
        {{"--codec", "h265", "--crf", "51", "--preset", "veryslow", "a.mkv"}, 4, 640, 480, 0, 0, VideoCodec::H265, false,
         60, 0},
    };
    for (const Case& c : cases) {
        CaptureOptions options;
        std::string problem;
        ASSERT_EQ(parse(c.args, options, problem), OptionsResult::Run) << c.args[1] << ": " << problem;
        const FrameLayout& layout = options.layout;
        EXPECT_EQ(layout.scale, c.scale) << c.args[1];
        EXPECT_EQ(layout.width, c.width) << c.args[1];
        EXPECT_EQ(layout.height, c.height) << c.args[1];
        EXPECT_EQ(layout.left, c.left) << c.args[1];
        EXPECT_EQ(layout.top, c.top) << c.args[1];
        EXPECT_EQ(options.codec, c.codec) << c.args[1];
        EXPECT_EQ(options.lossless, c.lossless) << c.args[1];
        EXPECT_EQ(options.fps.num, c.fps) << c.args[1];
        EXPECT_EQ(options.audioKbps, c.audioKbps) << c.args[1];
    }

    // -y and --force, -h and --help; a frame size applies to PNG frames as well.
    CaptureOptions options;
    std::string problem;
    ASSERT_EQ(parse({"-y", "--size", "1920x1080", "f%d.png"}, options, problem), OptionsResult::Run) << problem;
    EXPECT_TRUE(options.force);
    EXPECT_EQ(options.layout.width, 1920);
    // Help needs no OUTPUT, although an empty command line is an error for lacking one.
    EXPECT_EQ(parse({"-h"}, options, problem), OptionsResult::Help);
}

// Checks that need the frame range: a span with no frame, one after the timeline, a fixed
// PNG name for several frames.
TEST(CaptureOptions, SpansAreCheckedAgainstTheTimeline)
{
    struct Case {
        std::vector<const char*> args;
        const char* problem; // nullptr: accepted
        // The range runs from first up to but not including end, while --from and --to both
        // include their own time. The whole timeline at 60 frames per second is therefore 0 to
        // 7681: frames 0 to 7680, the last one at 128 s. In refused rows both numbers are
        // placeholders.
        std::int64_t first;
        std::int64_t end;
        const char* notice = nullptr; // nullptr: none
    };
    // A span may fall between two frames: at 60 frames per second the times start 0, 0.0167, so
    // nothing lies from 0.001 to 0.002. At 30000/1001 frame 1 comes at about 0.033 s, after a span
    // that ends at 0.02.
    const Case cases[] = {
        {{"f%d.png"}, nullptr, 0, 7681},
        {{"--from", "48", "--to", "48", "frame.png"}, nullptr, 2880, 2881},
        {{"--from", "0:48", "--to", "0:48.000", "frame.png"}, nullptr, 2880, 2881},
        {{"--from", "128", "--to", "128", "f%d.png"}, nullptr, 7680, 7681},
        // Past the end: the frames up to the end, said once.
        {{"--from", "120", "--to", "200", "a.mp4"}, nullptr, 7200, 7681,
         "--to 200 is past the end of the timeline, which is 128 s long: stopping at 128 s"},
        {{"--to", "300", "f%d.png"}, nullptr, 0, 7681,
         "--to 300 is past the end of the timeline, which is 128 s long: stopping at 128 s"},
        {{"--digest", "--fps", "1", "--to", "2:10"}, nullptr, 0, 129,
         "--to 130 is past the end of the timeline, which is 128 s long: stopping at 128 s"},
        {{"--from", "200", "--to", "210", "f%d.png"},
         "--from 200 is after the end of the timeline, which is 128 s long: every frame would be black", 0, 0},
        {{"--digest", "--from", "128.5", "--to", "129"}, "the timeline, which is 128 s long", 0, 0},
        {{"frames.png"}, "OUTPUT 'frames.png': no conversion for the frame number, and 7681 frames would be written", 0,
         0},
        {{"--from", "1", "--to", "2", "--fps", "1", "one.png"}, "and 2 frames would be written", 0, 0},
        {{"--from", "0.001", "--to", "0.002", "f%d.png"}, "no frame time k / 60 falls between --from 0.001 and --to 0.002",
         0, 0},
        {{"--fps", "30000/1001", "--from", "0.01", "--to", "0.02", "a.mp4"}, "no frame time k / 30000/1001 falls", 0, 0},
    };
    for (const Case& c : cases) {
        CaptureOptions options;
        std::string problem;
        // The refused rows must parse as well: the parser does not know the length of the
        // timeline, so these faults are found by the second check.
        ASSERT_EQ(parse(c.args, options, problem), OptionsResult::Run) << problem;
        FrameRange range;
        std::string notice;
        // The slots last 4 s each, which gives the 128 s that the messages quote.
        const bool accepted = checkCaptureSpan(options, SCENE_SLOT_COUNT * 4.0, range, problem, notice);
        // A refused span must not leave a notice either: 200 to 210 also runs past the end, but
        // the problem alone is reported.
        EXPECT_EQ(notice.empty(), c.notice == nullptr) << notice;
        if (c.notice != nullptr) {
            EXPECT_EQ(notice, c.notice);
        }
        EXPECT_EQ(accepted, c.problem == nullptr) << c.args.back() << ": " << problem;
        if (c.problem != nullptr) {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << "expected '" << c.problem << "' in: " << problem;
        } else {
            EXPECT_EQ(range.first, c.first) << c.args.back();
            EXPECT_EQ(range.end, c.end) << c.args.back();
        }
    }
}

// The help text names the program as started, lists every option it parses and every exit status.
TEST(CaptureOptions, HelpNamesTheProgramAndEveryOption)
{
    // The name differs from the one the parse helper uses, so a name written into the help text
    // instead of taken from the argument is caught below.
    const std::string help = captureHelp("vook-capture");
    // Searching backwards from position 0 can match only at the very start, so this tests how the
    // text begins.
    EXPECT_EQ(help.rfind("usage: vook-capture [--fps N]", 0), 0u) << help;
    EXPECT_NE(help.find("\n       vook-capture --bench|--digest"), std::string::npos) << help;
    EXPECT_EQ(help.find("demo-capture"), std::string::npos) << help;
    for (const char* option : {"--fps", "--from", "--to", "--scale", "--size", "--canvas", "--codec", "--crf", "--preset",
                               "--lossless", "--for-video-site", "--no-audio", "--force", "-y", "--quiet", "--bench",
                               "--digest", "--help", "-h", "1 to 36", "8192x4320", "--allow-missing-media", "M:SS"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    for (const char* status : {"0 done", "1 a failure", "2 bad arguments", "129", "130", "143"})
        EXPECT_NE(help.find(status), std::string::npos) << status;
}

} // namespace
