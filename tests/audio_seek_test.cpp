// The player's pause and seek in the audio layer, on a manual device (the test pulls the
// frames): a stream moved to another time plays the music from there, backwards as forwards,
// and a held stream falls silent and goes on where it was.

#include "audio/fsound.h"
#include "audio_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using audio_test::binFrequency;
using audio_test::FixtureDir;
using audio_test::sineSamples;

constexpr int RATE = 44100;
constexpr int BUFFER_FRAMES = 1024;

struct ManualPlayer {
    std::int64_t mixed = 0; // frames pulled so far: the manual device's clock
    std::vector<std::uint8_t> last;

    // Pulls n buffers; true when every sample of the last one is zero.
    bool mix(int n)
    {
        last.assign(4 * BUFFER_FRAMES, 0);
        for (int i = 0; i < n; ++i) {
            mixDevice(last.data(), static_cast<int>(last.size()));
            mixed += BUFFER_FRAMES;
        }
        return std::all_of(last.begin(), last.end(), [](std::uint8_t b) { return b == 0; });
    }
    std::uint32_t nowMs() const { return static_cast<std::uint32_t>(mixed * 1000 / RATE); }
    // The clock of a picture showing ms now.
    std::uint32_t clockAt(std::uint32_t ms) const { return nowMs() - ms; }
};

int loudestBin()
{
    const float* bins = FSOUND_DSP_GetSpectrum();
    return static_cast<int>(std::max_element(bins + 1, bins + FSOUND_SPECTRUM_SIZE) - bins);
}

TEST(AudioSeek, MovedAndHeldStreamsPlayTheMusicOfTheirTime)
{
    // One second of a tone at bin 8, then one at bin 40.
    std::vector<std::int16_t> samples = sineSamples(RATE, 2, RATE, binFrequency(8), 0.5);
    const std::vector<std::int16_t> second = sineSamples(RATE, 2, RATE, binFrequency(40), 0.5);
    samples.insert(samples.end(), second.begin(), second.end());
    FixtureDir dir;
    const std::string path = dir.writeMp3("two.mp3", RATE, 2, samples);
    ASSERT_FALSE(path.empty()) << "lame failed";

    AudioLayer layer;
    ASSERT_NE(openManualDevice(RATE), 0);
    FSOUND_STREAM* stream = FSOUND_Stream_Open(path.c_str(), FSOUND_NORMAL | FSOUND_MPEGACCURATE, 0, 0);
    ASSERT_NE(stream, nullptr);
    FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), 1);
    ManualPlayer player;
    // Set before it plays, the time is where it starts.
    EXPECT_EQ(FSOUND_Stream_SetTime(stream, 1300), 1);
    ASSERT_GE(FSOUND_Stream_Play(FSOUND_FREE, stream), 0);
    followClock(player.clockAt(1300));
    EXPECT_FALSE(player.mix(6));
    EXPECT_EQ(loudestBin(), 40) << "started at 1.3 s";

    // Back to 0.2 s, then forward to 1.5 s.
    EXPECT_EQ(FSOUND_Stream_SetTime(stream, 200), 1);
    followClock(player.clockAt(200));
    EXPECT_FALSE(player.mix(6));
    EXPECT_EQ(loudestBin(), 8) << "moved back to 0.2 s";
    EXPECT_EQ(FSOUND_Stream_SetTime(stream, 1500), 1);
    followClock(player.clockAt(1500));
    EXPECT_FALSE(player.mix(6));
    EXPECT_EQ(loudestBin(), 40) << "moved on to 1.5 s";

    // Held at about 0.4 s: silence after the first buffer's short fade, however long it lasts.
    EXPECT_EQ(FSOUND_Stream_SetTime(stream, 300), 1);
    followClock(player.clockAt(300));
    player.mix(4);
    holdMusic(true);
    player.mix(1);
    EXPECT_TRUE(player.mix(1)) << "silent while held";
    EXPECT_TRUE(player.mix(60)) << "for good";
    // Released with the clock showing 0.4 s again: the music of 0.4 s, not of 0.4 s + the hold.
    followClock(player.clockAt(400));
    holdMusic(false);
    EXPECT_FALSE(player.mix(4));
    EXPECT_EQ(loudestBin(), 8) << "went on where it was held";

    EXPECT_EQ(FSOUND_Stream_SetTime(nullptr, 0), 0);
    EXPECT_EQ(FSOUND_Stream_Close(stream), 1);
    FSOUND_Close();
}

} // namespace
