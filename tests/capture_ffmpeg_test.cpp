#include "capture/capture_options.h"
#include "capture/ffmpeg_command.h"
#include "capture/ffmpeg_pipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

CaptureOptions parsed(std::vector<const char*> args)
{
    args.insert(args.begin(), "demo-capture");
    CaptureOptions options;
    std::string problem;
    EXPECT_EQ(parseCaptureOptions(static_cast<int>(args.size()), args.data(), options, problem), OptionsResult::Run)
        << problem;
    return options;
}

// The value that follows the last use of option in the argument vector (the output's, where
// an input has one too); empty when the option is absent.
std::string valueOf(const std::vector<std::string>& arguments, const std::string& option)
{
    const auto found = std::find(arguments.rbegin(), arguments.rend(), option);
    return found != arguments.rend() && found != arguments.rbegin() ? *(found - 1) : std::string();
}

// The options as ffmpeg receives them: the encoder, its settings, the frame's filters.
TEST(CaptureFfmpeg, OptionsBecomeEncoderSettingsAndFilters)
{
    struct Case {
        std::vector<const char*> args;
        std::vector<std::pair<const char*, const char*>> expected; // option and value
        const char* filterPart;                                   // within -vf
    };
    const Case cases[] = {
        {{"a.mp4"},
         {{"-c:v", "libx264"}, {"-preset", "superfast"}, {"-crf", "12"}, {"-c:a", "aac"}, {"-b:a", "192k"}, {"-f", "mp4"}},
         "format=yuv444p,scale=640:480:flags=neighbor,format=yuv420p"},
        {{"--for-video-site", "a.mp4"},
         {{"-c:v", "libx264"}, {"-crf", "12"}, {"-b:a", "320k"}, {"-framerate", "60/1"}},
         "scale=2880:2160:flags=neighbor,format=yuv420p,pad=3840:2160:480:0:black"},
        {{"--size", "1920x1080", "a.mkv"},
         {{"-c:v", "libx264"}, {"-f", "matroska"}},
         "scale=1440:1080:flags=neighbor,format=yuv444p,scale=flags=area+accurate_rnd,format=yuv420p,pad=1920:1080:240:0"},
        {{"--crf", "20", "--preset", "slow", "a.mp4"}, {{"-crf", "20"}, {"-preset", "slow"}}, "format=yuv420p"},
        {{"--lossless", "--size", "3840x2160", "a.mp4"},
         {{"-c:v", "libx264rgb"}, {"-qp", "0"}, {"-pix_fmt", "rgb24"}},
         "scale=2880:2160:flags=neighbor,pad=3840:2160:480:0:black"},
        {{"--codec", "ffv1", "a.mkv"}, {{"-c:v", "ffv1"}, {"-pix_fmt", "bgr0"}}, "scale=640:480:flags=neighbor"},
        {{"--codec", "h265", "a.mp4"}, {{"-c:v", "libx265"}, {"-crf", "14"}, {"-tag:v", "hvc1"}}, "format=yuv420p"},
        {{"a.webm"},
         {{"-c:v", "libvpx-vp9"}, {"-crf", "24"}, {"-cpu-used", "2"}, {"-c:a", "libopus"}, {"-f", "webm"}},
         "format=yuv420p"},
        {{"--codec", "av1", "--crf", "30", "--preset", "10", "a.webm"},
         {{"-c:v", "libsvtav1"}, {"-crf", "30"}, {"-preset", "10"}},
         "format=yuv420p"},
    };
    for (const Case& c : cases) {
        VideoSound sound;
        sound.path = "demo.mp3";
        const FfmpegCommand command = ffmpegCommand(parsed(c.args), sound);
        const std::vector<std::string>& a = command.arguments;
        for (const auto& [option, value] : c.expected)
            EXPECT_EQ(valueOf(a, option), value) << c.args.back() << " " << option;
        EXPECT_NE(valueOf(a, "-vf").find(c.filterPart), std::string::npos) << c.args.back() << ": " << valueOf(a, "-vf");
        // Lossless frames stay RGB: no colour matrix, no tags of one.
        const bool lossless = valueOf(a, "-c:v") == "ffv1" || valueOf(a, "-c:v") == "libx264rgb";
        EXPECT_EQ(valueOf(a, "-colorspace"), lossless ? "" : "bt709") << c.args.back();
        EXPECT_EQ(valueOf(a, "-vf").find("yuv") == std::string::npos, lossless) << c.args.back();
    }
    // SVT-AV1 prints a banner unless told otherwise.
    const FfmpegCommand av1 = ffmpegCommand(parsed({"--codec", "av1", "a.mkv"}), VideoSound());
    EXPECT_EQ(av1.environment, std::vector<std::string>{"SVT_LOG=1"});
}

// Names that look like options or URLs reach ffmpeg as plain files, and without music there
// is no second input.
TEST(CaptureFfmpeg, FileNamesStayFiles)
{
    for (const char* name : {"-y.mp4", "http://host/x.mp4", "a b:c.mkv", "-.webm"}) {
        VideoSound sound;
        sound.path = "-i.mp3";
        const FfmpegCommand command = ffmpegCommand(parsed({"--", name}), sound);
        EXPECT_EQ(command.arguments.back(), std::string("file:") + name + ".part");
        EXPECT_EQ(valueOf(command.arguments, "-t").empty(), false);
        const auto inputs = std::count(command.arguments.begin(), command.arguments.end(), "-i");
        EXPECT_EQ(inputs, 2) << name;
        EXPECT_NE(std::find(command.arguments.begin(), command.arguments.end(), "file:-i.mp3"), command.arguments.end());
    }
    const FfmpegCommand silent = ffmpegCommand(parsed({"a.mp4"}), VideoSound());
    EXPECT_EQ(std::count(silent.arguments.begin(), silent.arguments.end(), "-i"), 1);
    EXPECT_EQ(valueOf(silent.arguments, "-c:a"), "");
}

class CapturePipe : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/capture_pipe_XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        directory = name;
        std::signal(SIGPIPE, SIG_IGN); // as demo-capture has it: a write to a closed pipe fails
    }
    void TearDown() override
    {
        ::unlink((directory + "/out").c_str());
        ::rmdir(directory.c_str());
        std::signal(SIGPIPE, SIG_DFL);
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(directory + "/" + name);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string directory;
};

// The child reads what we write, sees our environment plus what was added (an entry the
// environment already sets is kept), and its exit status comes back.
TEST_F(CapturePipe, FeedsTheChildAndReportsItsStatus)
{
    ::setenv("CAPTURE_PIPE_KEPT", "mine", 1);
    ChildPipe child;
    std::string error;
    const std::string script = "cat >'" + directory + "/out'; echo \"$CAPTURE_PIPE_ADDED $CAPTURE_PIPE_KEPT\" >>'" +
                               directory + "/out'; exit 3";
    ASSERT_TRUE(child.start("/bin/sh", {"sh", "-c", script}, {"CAPTURE_PIPE_ADDED=added", "CAPTURE_PIPE_KEPT=theirs"},
                            error))
        << error;
    ASSERT_TRUE(child.write("frames\n", 7));
    EXPECT_EQ(child.finish(error), -1);
    EXPECT_EQ(error, "the encoder failed with exit status 3");
    EXPECT_EQ(read("out"), "frames\nadded mine\n");
    ::unsetenv("CAPTURE_PIPE_KEPT");
}

TEST_F(CapturePipe, AProgramThatCannotRunIsReported)
{
    ChildPipe child;
    std::string error;
    EXPECT_FALSE(child.start(directory + "/missing", {"missing"}, {}, error));
    EXPECT_NE(error.find("cannot start " + directory + "/missing: No such file or directory"), std::string::npos)
        << error;
}

// A child that takes no input: writes fail instead of blocking once it is killed, whether by
// kill() or by killRunningChild() as the interrupt handler calls it.
TEST_F(CapturePipe, AKilledChildEndsAtOnce)
{
    for (const bool fromHandler : {false, true}) {
        ChildPipe child;
        std::string error;
        ASSERT_TRUE(child.start("/bin/sleep", {"sleep", "60"}, {}, error)) << error;
        if (fromHandler) {
            killRunningChild();
            std::vector<char> frame(1 << 20, 0); // more than a pipe holds
            EXPECT_FALSE(child.write(frame.data(), frame.size()));
            EXPECT_EQ(child.finish(error), -1);
            EXPECT_EQ(error, "the encoder was killed by signal 9");
        } else {
            child.kill(); // returns once the child is gone, not after its minute
        }
    }
    killRunningChild(); // nothing running: nothing happens
}

} // namespace
