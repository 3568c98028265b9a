// The generated demo.mp3, decoded and analysed by the program's own audio layer: format,
// length and headroom, and for each scene that reads the spectrum, energy in the bins it
// reads. Only builds that generate the soundtrack (tools on, lame present) know where it is;
// the others skip these cases.

#include "audio/mp3_decoder.h"
#include "audio/offline_spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

#ifdef DEMO_SOUNDTRACK_MP3
const char* const soundtrackPath = DEMO_SOUNDTRACK_MP3;
#else
const char* const soundtrackPath = nullptr;
#endif

constexpr int RATE = 44100;

class Soundtrack : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (soundtrackPath == nullptr)
            GTEST_SKIP() << "this build does not generate demo.mp3";
    }
};

double toDb(double v)
{
    return 20.0 * std::log10(std::max(v, 1e-12));
}

// RMS of both channels over [from, to) seconds, full scale 1.0.
double rms(const std::vector<std::int16_t>& pcm, double from, double to)
{
    const auto a = static_cast<std::size_t>(from * RATE) * 2;
    const auto b = std::min(pcm.size(), static_cast<std::size_t>(to * RATE) * 2);
    double sum = 0.0;
    for (std::size_t i = a; i < b; ++i)
        sum += static_cast<double>(pcm[i]) * pcm[i];
    return b > a ? std::sqrt(sum / static_cast<double>(b - a)) / 32768.0 : 0.0;
}

TEST_F(Soundtrack, IsStereoAt44100HzEndsWithThePictureWithHeadroom)
{
    Mp3Decoder decoder;
    ASSERT_TRUE(decoder.open(soundtrackPath));
    EXPECT_EQ(decoder.sourceRate(), RATE);
    std::vector<std::int16_t> pcm;
    std::vector<std::int16_t> block(2 * 4096);
    for (std::size_t n; (n = decoder.read(block.data(), 4096)) > 0;)
        pcm.insert(pcm.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(2 * n));

    // As long as the timeline, to a hundredth of a second.
    const double seconds = static_cast<double>(pcm.size() / 2) / RATE;
    EXPECT_NEAR(seconds, 128.0, 0.01);

    int peak = 0;
    for (std::int16_t s : pcm)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_LE(toDb(peak / 32768.0), -1.0) << "peak sample " << peak;

    // Music all the way through the demo, never a dropout: every two seconds up to the
    // final chord carry real level; then it fades out, inaudible by the time the picture goes
    // black at 128 s.
    const double loudest = rms(pcm, 88.0, 112.0);
    for (double t = 0.0; t < 126.0; t += 2.0)
        EXPECT_GT(toDb(rms(pcm, t, t + 2.0)), toDb(loudest) - 15.0) << "at " << t << " s";
    EXPECT_LT(toDb(rms(pcm, 127.5, 127.9)), toDb(rms(pcm, 126.0, 127.0)) - 20.0) << "a fade";
    EXPECT_LT(toDb(rms(pcm, 127.9, 128.0)), -60.0) << "silent at the black screen";
}

struct Section {
    const char* scene;
    double from;
    double to;
};

// The spectrum as the scenes see it, averaged over a section: mean and spread per bin, and
// the mean total energy (sum of squared bins).
struct SectionSpectrum {
    std::vector<double> mean = std::vector<double>(512, 0.0);
    std::vector<double> spread = std::vector<double>(512, 0.0);
    double energy = 0.0;
};

SectionSpectrum analyse(const OfflineSpectrum& spectrum, double from, double to)
{
    SectionSpectrum result;
    std::vector<double> squares(512, 0.0);
    float bins[512];
    int count = 0;
    // One look per 1024 samples, as a frame at about 43 frames per second would see it.
    for (auto end = static_cast<std::int64_t>(from * RATE) + 1024; end <= static_cast<std::int64_t>(to * RATE);
         end += 1024) {
        spectrum.spectrumAt(end, bins);
        for (int k = 0; k < 512; ++k) {
            result.mean[static_cast<std::size_t>(k)] += bins[k];
            squares[static_cast<std::size_t>(k)] += static_cast<double>(bins[k]) * bins[k];
            result.energy += static_cast<double>(bins[k]) * bins[k];
        }
        ++count;
    }
    for (std::size_t k = 0; k < 512; ++k) {
        result.mean[k] /= count;
        result.spread[k] = std::sqrt(std::max(0.0, squares[k] / count - result.mean[k] * result.mean[k]));
    }
    result.energy /= count;
    return result;
}

TEST_F(Soundtrack, EverySceneThatListensHearsItsBinsMove)
{
    OfflineSpectrum spectrum;
    ASSERT_TRUE(spectrum.open(soundtrackPath));

    struct Listener {
        Section section;
        std::vector<int> bins;
    };
    // Sprites read bins 1 and 3, the metaballs 4 and 18, the flames' clock 8, the shaken image 3.
    const Listener listeners[] = {
        {{"2: tunnel, hearts", 16.0, 32.0}, {1, 3}},  {{"3: stars", 32.0, 48.0}, {1, 3}},
        {{"4: metaballs", 48.0, 56.0}, {4, 18}},      {{"6: flames", 72.0, 88.0}, {1, 3, 8}},
        {{"8: shaken image", 112.0, 120.0}, {3}},     {{"9: tunnel, sprites", 120.0, 128.0}, {1, 3}},
    };
    for (const Listener& l : listeners) {
        const SectionSpectrum s = analyse(spectrum, l.section.from, l.section.to);
        for (int bin : l.bins) {
            const auto k = static_cast<std::size_t>(bin);
            SCOPED_TRACE(std::string("scene ") + l.section.scene + ", bin " + std::to_string(bin));
            // At least a sine of 1/50 full scale on average, and pulsing with the music.
            EXPECT_GT(s.mean[k], 0.02);
            EXPECT_GT(s.spread[k], 0.3 * s.mean[k]);
        }
    }
}

TEST_F(Soundtrack, SectionsRiseAndFallWithTheScenes)
{
    OfflineSpectrum spectrum;
    ASSERT_TRUE(spectrum.open(soundtrackPath));
    const Section sections[] = {
        {"0: title", 0.0, 8.0},     {"1: plasma, tunnel", 8.0, 16.0}, {"2: tunnel, hearts", 16.0, 32.0},
        {"3: stars", 32.0, 48.0},   {"4: metaballs", 48.0, 56.0},     {"5: tunnel", 56.0, 72.0},
        {"6: flames", 72.0, 88.0},  {"7: swarm", 88.0, 112.0},        {"8: shaken image", 112.0, 120.0},
        {"9: tunnel, sprites", 120.0, 128.0},
    };
    std::vector<SectionSpectrum> spectra;
    for (const Section& s : sections)
        spectra.push_back(analyse(spectrum, s.from, s.to));

    // The swarm is the biggest part of the piece.
    for (std::size_t i = 0; i < spectra.size(); ++i) {
        if (i != 7) {
            EXPECT_GT(spectra[7].energy, spectra[i].energy) << sections[i].scene;
        }
    }
    // The intro under the title is quiet, the build-up grows into the drop at 16 s.
    EXPECT_LT(spectra[0].energy, 0.5 * spectra[1].energy);
    EXPECT_LT(spectra[1].energy, spectra[2].energy);
    // The breakdown under the metaballs drops the four-on-the-floor kick: bin 1 stops pulsing.
    EXPECT_LT(spectra[4].spread[1], 0.5 * spectra[2].spread[1]);
}

} // namespace
