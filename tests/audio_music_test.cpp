#include "runtime/music.h"

#include "audio/fsound.h"
#include "base/report.h"

#include "audio_fixtures.h"
#include "report_collector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using audio_test::FixtureDir;

// What a message box shows, with equality so that whole lists can be compared: a missing, extra or
// reordered box fails the test.
struct Box {
    std::string caption;
    std::string text;
    unsigned style;
    bool operator==(const Box& other) const
    {
        return caption == other.caption && text == other.text && style == other.style;
    }
};

// Starts the music in dir as the working directory and with the given audio driver; returns
// the message boxes shown.
std::vector<Box> startMusicIn(const FixtureDir& dir, const char* driver)
{
    setenv("SDL_AUDIODRIVER", driver, 1);
    const std::filesystem::path previous = std::filesystem::current_path();
    // The music is looked up by a relative name, so the working directory decides which demo.mp3
    // is found. It is put back below, before the fixture deletes the directory.
    std::filesystem::current_path(dir.path());
    std::vector<Box> boxes;
    {
        ReportCollector collector;
        startMusic();
        for (const Report& r : collector.reports)
            if (r.kind == ReportKind::MessageBox)
                boxes.push_back({r.caption, r.text, r.style});
    }
    std::filesystem::current_path(previous);
    return boxes;
}

// Polls the spectrum as the frame loop does until one bin (any, with -1) exceeds level.
bool spectrumReaches(int bin, float level, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        const float* bins = FSOUND_DSP_GetSpectrum();
        for (int k = 0; k < FSOUND_SPECTRUM_SIZE; ++k) {
            if ((bin < 0 || k == bin) && bins[k] > level)
                return true;
        }
        FSOUND_Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool spectrumMoves(double seconds)
{
    return spectrumReaches(-1, 0.1f, seconds);
}

TEST(AudioMusic, TellsTheUserOnceAndGoesOnSilently)
{
    AudioLayer audio;
    FixtureDir dir;
    const std::vector<Box> foo = {{"FSOUND Error", "foo", MB_OK}};
    const std::vector<Box> bar = {{"FSOUND Error", "bar", MB_OK}};

    EXPECT_EQ(startMusicIn(dir, "no-such-driver"), foo) << "no device: only foo, never bar";
    EXPECT_FALSE(spectrumMoves(0.1));
    stopMusic();

    EXPECT_EQ(startMusicIn(dir, "dummy"), bar) << "no demo.mp3";
    EXPECT_FALSE(spectrumMoves(0.1));
    stopMusic();

    dir.writeBytes("demo.mp3", audio_test::randomBytes(20000, 5));
    EXPECT_EQ(startMusicIn(dir, "dummy"), bar) << "demo.mp3 is not MP3";
    stopMusic();
}

TEST(AudioMusic, PlaysDemoMp3FromTheWorkingDirectory)
{
    AudioLayer audio;
    FixtureDir dir;
    const std::string path = dir.writeMp3("demo.mp3", 44100, 2,
                                          audio_test::sineSamples(44100, 2, 44100, audio_test::binFrequency(3), 0.8),
                                          "-b 128");
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(startMusicIn(dir, "dummy").empty());
    // The spectrum is of what is heard: the tone fills the analysed window a moment after it
    // starts. A generous deadline: a loaded machine or a sanitizer slows the device thread down.
    EXPECT_TRUE(spectrumReaches(3, 0.5f, 30.0));
    stopMusic();
    EXPECT_EQ(FSOUND_DSP_GetSpectrum()[3], 0.0f);
}

} // namespace
