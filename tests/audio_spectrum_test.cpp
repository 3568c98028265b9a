#include "audio/spectrum_analyser.h"

#include "audio_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int N = SpectrumAnalyser::WINDOW_SIZE;
constexpr double PI = 3.14159265358979323846;

std::vector<float> sine(double frequency, double amplitude, double phase = 0.0)
{
    std::vector<float> samples(N);
    for (int n = 0; n < N; ++n)
        samples[n] = static_cast<float>(amplitude * std::sin(2.0 * PI * frequency * n / 44100.0 + phase));
    return samples;
}

std::vector<float> analyse(const std::vector<float>& samples)
{
    SpectrumAnalyser analyser;
    std::vector<float> bins(SpectrumAnalyser::BIN_COUNT, -1.0f);
    analyser.analyse(samples.data(), bins.data());
    return bins;
}

// The bins the scenes and the sprites read.
class AudioSpectrumBin : public testing::TestWithParam<int> {};

TEST_P(AudioSpectrumBin, FullScaleSineOnTheBinCentreReadsOne)
{
    const int bin = GetParam();
    for (double phase : {0.0, 1.0, 2.5}) {
        const std::vector<float> bins = analyse(sine(audio_test::binFrequency(bin), 1.0, phase));
        EXPECT_NEAR(bins[bin], 1.0f, 1e-4) << "phase " << phase;
        // Bin 0 also catches the leakage of the negative frequency, so it depends on the phase.
        if (bin > 1) {
            EXPECT_NEAR(bins[bin - 1], 0.5f, 1e-4);
        }
        EXPECT_NEAR(bins[bin + 1], 0.5f, 1e-4);
        for (int k = 0; k < SpectrumAnalyser::BIN_COUNT; ++k) {
            if (std::abs(k - bin) > 1) {
                ASSERT_LT(bins[k], 1e-3f) << "bin " << k;
            }
        }
    }
}

TEST_P(AudioSpectrumBin, ResponseScalesWithAmplitudeAndPeaksBetweenBins)
{
    const int bin = GetParam();
    EXPECT_NEAR(analyse(sine(audio_test::binFrequency(bin), 0.25))[bin], 0.25f, 1e-4);

    // A quarter bin off the centre the peak stays in the bin, a little lower (Hann scalloping).
    const std::vector<float> bins = analyse(sine(audio_test::binFrequency(bin) + 44100.0 / 1024 / 4, 1.0));
    const auto peak = std::max_element(bins.begin(), bins.end()) - bins.begin();
    EXPECT_EQ(peak, bin);
    EXPECT_GT(bins[bin], 0.85f);
    EXPECT_LT(bins[bin], 1.0f);
}

INSTANTIATE_TEST_SUITE_P(SceneBins, AudioSpectrumBin, testing::Values(1, 3, 4, 8, 18));

TEST(AudioSpectrum, SilenceGivesExactZeros)
{
    const std::vector<float> bins = analyse(std::vector<float>(N, 0.0f));
    for (float b : bins)
        ASSERT_EQ(b, 0.0f);
}

TEST(AudioSpectrum, TheNyquistHalfIsNotReported)
{
    // 512 bins cover 0 .. just under 22,050 Hz; a sine on bin 511 is the last one seen.
    const std::vector<float> bins = analyse(sine(audio_test::binFrequency(511), 1.0));
    EXPECT_NEAR(bins[511], 1.0f, 1e-3);
    EXPECT_NEAR(bins[510], 0.5f, 1e-3);
}

TEST(AudioSpectrum, MonoMixAveragesTheChannels)
{
    EXPECT_EQ(monoSample(0, 0), 0.0f);
    EXPECT_EQ(monoSample(32767, -32767), 0.0f);
    EXPECT_EQ(monoSample(16384, 0), 0.25f);
    EXPECT_EQ(monoSample(-32768, -32768), -1.0f);
    EXPECT_NEAR(monoSample(32767, 32767), 1.0f, 1e-4);

    // A 16-bit full-scale sine in both channels reads about 1.0; in one channel, 0.5.
    const std::vector<std::int16_t> frames = audio_test::sineSamples(44100, 2, N, audio_test::binFrequency(3), 1.0);
    std::vector<float> both(N);
    std::vector<float> leftOnly(N);
    for (int n = 0; n < N; ++n) {
        both[n] = monoSample(frames[2 * n], frames[2 * n + 1]);
        leftOnly[n] = monoSample(frames[2 * n], 0);
    }
    EXPECT_NEAR(analyse(both)[3], 1.0f, 1e-3);
    EXPECT_NEAR(analyse(leftOnly)[3], 0.5f, 1e-3);
}

} // namespace
