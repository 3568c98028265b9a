#include "audio/offline_spectrum.h"

#include "audio_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using audio_test::binFrequency;
using audio_test::FixtureDir;
using audio_test::sineSamples;

std::vector<float> at(const OfflineSpectrum& offline, std::int64_t endSample)
{
    std::vector<float> bins(512, -1.0f);
    offline.spectrumAt(endSample, bins.data());
    return bins;
}

bool allZero(const std::vector<float>& bins)
{
    return std::all_of(bins.begin(), bins.end(), [](float b) { return b == 0.0f; });
}

TEST(AudioOfflineSpectrum, FollowsTheMusicSampleBySample)
{
    // Half a second at bin 4, then half a second at bin 18.
    FixtureDir dir;
    std::vector<std::int16_t> samples = sineSamples(44100, 2, 22050, binFrequency(4), 0.5);
    const std::vector<std::int16_t> second = sineSamples(44100, 2, 22050, binFrequency(18), 0.5);
    samples.insert(samples.end(), second.begin(), second.end());
    const std::string path = dir.writeMp3("two.mp3", 44100, 2, samples, "-b 192");
    ASSERT_FALSE(path.empty());

    OfflineSpectrum offline;
    ASSERT_TRUE(offline.open(path.c_str()));
    ASSERT_EQ(offline.sampleCount(), 44100);

    const std::vector<float> first = at(offline, 11025);
    EXPECT_EQ(std::max_element(first.begin(), first.end()) - first.begin(), 4);
    EXPECT_NEAR(first[4], 0.475f, 0.05f);
    const std::vector<float> later = at(offline, 33075);
    EXPECT_EQ(std::max_element(later.begin(), later.end()) - later.begin(), 18);

    // The window ends just before endSample: ending at the switch sees only the first tone.
    const std::vector<float> edge = at(offline, 22050);
    EXPECT_GT(edge[4], 0.4f);
    EXPECT_LT(edge[18], 0.05f);

    // Half a window at either end still sounds; wholly outside is silence.
    EXPECT_GT(at(offline, 512)[4], 0.1f);
    EXPECT_GT(at(offline, 44100 + 512)[18], 0.1f);
    for (std::int64_t outside : {std::numeric_limits<std::int64_t>::min(), std::int64_t{-5}, std::int64_t{0},
                                 std::int64_t{44100 + 1024}, std::numeric_limits<std::int64_t>::max()})
        EXPECT_TRUE(allZero(at(offline, outside))) << outside;
}

TEST(AudioOfflineSpectrum, UnreadableFileGivesSilence)
{
    FixtureDir dir;
    OfflineSpectrum offline;
    EXPECT_FALSE(offline.open(dir.file("missing.mp3").c_str()));
    EXPECT_EQ(offline.sampleCount(), 0);
    EXPECT_TRUE(allZero(at(offline, 1000)));

    // A failed open also drops what an earlier one decoded.
    const std::string path = dir.writeMp3("tone.mp3", 44100, 2, sineSamples(44100, 2, 4410, 440.0, 0.5), "-b 128");
    ASSERT_TRUE(offline.open(path.c_str()));
    EXPECT_EQ(offline.sampleCount(), 4410);
    EXPECT_FALSE(offline.open(dir.writeBytes("noise.mp3", audio_test::randomBytes(10000, 3)).c_str()));
    EXPECT_EQ(offline.problem(), "not an MP3 file");
    EXPECT_EQ(offline.sampleCount(), 0);
    EXPECT_TRUE(allZero(at(offline, 2000)));
}

// Decoding stops at the limit asked for, never past MAX_SAMPLES; what is decoded is the
// file's start, sample for sample, and beyond it the spectrum is silence.
TEST(AudioOfflineSpectrum, DecodesOnlyUpToItsLimit)
{
    FixtureDir dir;
    const std::string path = dir.writeMp3("tone.mp3", 44100, 2, sineSamples(44100, 2, 22050, binFrequency(8), 0.5), "-b 128");
    ASSERT_FALSE(path.empty());
    OfflineSpectrum whole;
    ASSERT_TRUE(whole.open(path.c_str()));
    ASSERT_EQ(whole.sampleCount(), 22050);

    const struct {
        std::int64_t limit;
        std::int64_t count;
    } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {10000, 10000}, {22050, 22050}, {22051, 22050},
                 {std::numeric_limits<std::int64_t>::max(), 22050}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        OfflineSpectrum offline;
        ASSERT_TRUE(offline.open(path.c_str(), c.limit));
        EXPECT_EQ(offline.sampleCount(), c.count);
        if (c.count >= 2000) {
            EXPECT_EQ(at(offline, 2000), at(whole, 2000));
        }
        EXPECT_TRUE(allZero(at(offline, c.count + 1024)));
    }
}

} // namespace
