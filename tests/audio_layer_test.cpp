#include "audio/fsound.h"
#include "audio/offline_spectrum.h"

#include "audio_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace {

using audio_test::binFrequency;
using audio_test::FixtureDir;
using audio_test::sineSamples;

// SDL reads this variable when its audio starts, so the call has to come before FSOUND_Init. The
// setting stays for the rest of the process.
void useAudioDriver(const char* name)
{
    setenv("SDL_AUDIODRIVER", name, 1);
}

// Copies the bins out of the layer's own buffer, so a test can keep one result while later calls
// produce the next.
std::vector<float> spectrum()
{
    const float* bins = FSOUND_DSP_GetSpectrum();
    return std::vector<float>(bins, bins + FSOUND_SPECTRUM_SIZE);
}

// Compares with exactly zero: silence here means cleared bins, not merely small ones.
bool allZero(const std::vector<float>& bins)
{
    return std::all_of(bins.begin(), bins.end(), [](float b) { return b == 0.0f; });
}

int peakBin(const std::vector<float>& bins)
{
    return static_cast<int>(std::max_element(bins.begin(), bins.end()) - bins.begin());
}

// Polls the spectrum, as the frame loop does, until it satisfies done or the time is up: only
// for the real (dummy) device, whose thread runs in real time.
bool waitForSpectrum(const std::function<bool(const std::vector<float>&)>& done, double seconds)
{
    // The steady clock does not jump when the system time is set, so the wait keeps its length.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done(spectrum()))
            return true;
        FSOUND_Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Pulls device buffers of 1024 frames through the manual device, as a device thread would.
void mix(int buffers)
{
    // Four bytes a frame, two channels of 16 bits, so one buffer is 4096 bytes. The mixed samples
    // are dropped; only their effect on the spectrum matters.
    std::vector<std::uint8_t> buffer(1024 * 4);
    for (int i = 0; i < buffers; ++i)
        mixDevice(buffer.data(), static_cast<int>(buffer.size()));
}

// The level is needed as well as the peak, because peakBin gives 0 for an all-zero spectrum. The
// tones have amplitude 0.5 and read about 0.475 after encoding, well above 0.3.
bool toneSounds(const std::vector<float>& bins, int bin)
{
    return bins[bin] > 0.3f && peakBin(bins) == bin;
}

// A stereo tone at a bin's centre frequency, amplitude 0.5.
std::string toneMp3(const FixtureDir& dir, int bin, double seconds)
{
    const auto frames = static_cast<std::size_t>(44100 * seconds);
    // The name is fixed, so a second call with the same directory overwrites the first tune.
    return dir.writeMp3("tone.mp3", 44100, 2, sineSamples(44100, 2, frames, binFrequency(bin), 0.5), "-b 128");
}

// The mixing path, driven buffer by buffer on this thread: a tune plays once, its spectrum
// follows it and the unit's switch, and silence follows its end.
TEST(AudioLayer, PlaysATuneAndFallsSilentAfterIt)
{
    AudioLayer audio;
    FixtureDir dir;
    const std::string path = toneMp3(dir, 8, 1.0);
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(allZero(spectrum())) << "no device yet";

    ASSERT_NE(openManualDevice(44100), 0);
    FSOUND_STREAM* stream = FSOUND_Stream_Open(path.c_str(), FSOUND_NORMAL | FSOUND_MPEGACCURATE, 0, 0);
    ASSERT_NE(stream, nullptr);
    FSOUND_DSPUNIT* fft = FSOUND_DSP_GetFFTUnit();
    ASSERT_NE(fft, nullptr);
    EXPECT_TRUE(allZero(spectrum())) << "unit off, nothing playing";
    EXPECT_EQ(FSOUND_DSP_SetActive(fft, 1), 1);
    mix(2);
    EXPECT_TRUE(allZero(spectrum())) << "nothing playing yet";

    EXPECT_GE(FSOUND_Stream_Play(FSOUND_FREE, stream), 0);
    mix(4);
    const std::vector<float> playing = spectrum();
    EXPECT_TRUE(toneSounds(playing, 8));
    EXPECT_NEAR(playing[8], 0.475f, 0.05f);

    FSOUND_DSP_SetActive(fft, 0);
    EXPECT_TRUE(allZero(spectrum())) << "unit switched off";
    FSOUND_DSP_SetActive(fft, 1);
    EXPECT_TRUE(toneSounds(spectrum(), 8)) << "and on again";

    // One second is 43 buffers; the decoder's tail and one silent buffer more end it.
    mix(45);
    EXPECT_TRUE(allZero(spectrum())) << "the tune ends and the spectrum falls to zero";
    mix(10);
    EXPECT_TRUE(allZero(spectrum())) << "and stays there: the stream plays once";

    EXPECT_EQ(FSOUND_Stream_Close(stream), 1);
    FSOUND_Close();
    EXPECT_TRUE(allZero(spectrum()));
}

// The same on SDL's real-time dummy device, briefly: the device thread pulls the frames.
TEST(AudioLayer, TheDeviceThreadPlaysATune)
{
    AudioLayer audio;
    FixtureDir dir;
    const std::string path = toneMp3(dir, 8, 1.0);
    ASSERT_FALSE(path.empty());
    useAudioDriver("dummy");
    ASSERT_NE(FSOUND_Init(44100, 2, 0), 0);
    FSOUND_STREAM* stream = FSOUND_Stream_Open(path.c_str(), FSOUND_NORMAL | FSOUND_MPEGACCURATE, 0, 0);
    ASSERT_NE(stream, nullptr);
    FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), 1);
    EXPECT_GE(FSOUND_Stream_Play(FSOUND_FREE, stream), 0);
    // A generous deadline: a loaded machine or a sanitizer slows the device thread down.
    EXPECT_TRUE(waitForSpectrum([](const std::vector<float>& s) { return toneSounds(s, 8); }, 30.0));
    EXPECT_EQ(FSOUND_Stream_Close(stream), 1);
    FSOUND_Close();
    EXPECT_TRUE(allZero(spectrum()));
}

TEST(AudioLayer, InitFailsWithoutADeviceAndRecoversLater)
{
    AudioLayer audio;
    FixtureDir dir;
    const std::string path = toneMp3(dir, 4, 0.5);
    ASSERT_FALSE(path.empty());
    useAudioDriver("no-such-driver");
    EXPECT_EQ(FSOUND_Init(44100, 2, 0), 0);

    // The rest of the calls stay harmless without a device.
    FSOUND_STREAM* stream = FSOUND_Stream_Open(path.c_str(), FSOUND_NORMAL | FSOUND_MPEGACCURATE, 0, 0);
    ASSERT_NE(stream, nullptr);
    FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), 1);
    EXPECT_EQ(FSOUND_Stream_Play(FSOUND_FREE, stream), -1);
    FSOUND_Update();
    EXPECT_TRUE(allZero(spectrum()));
    EXPECT_EQ(FSOUND_Stream_Close(stream), 1);
    FSOUND_Close();

    useAudioDriver("dummy");
    EXPECT_NE(FSOUND_Init(44100, 2, 0), 0);
    EXPECT_NE(FSOUND_Init(44100, 2, 0), 0) << "a second init keeps the open device";
    FSOUND_Close();
    FSOUND_Close();
}

TEST(AudioLayer, CallsOutsideTheirStateAreHarmless)
{
    AudioLayer audio;
    FSOUND_Close();
    EXPECT_EQ(FSOUND_Stream_Close(nullptr), 0);
    EXPECT_EQ(FSOUND_Stream_Play(FSOUND_FREE, nullptr), -1);
    EXPECT_EQ(FSOUND_DSP_SetActive(nullptr, 1), 0);
    EXPECT_EQ(FSOUND_Stream_Open(nullptr, FSOUND_NORMAL, 0, 0), nullptr);
    EXPECT_EQ(FSOUND_Stream_Open("/nonexistent/demo.mp3", FSOUND_NORMAL, 0, 0), nullptr);
    FSOUND_Update();
    EXPECT_TRUE(allZero(spectrum()));
}

TEST(AudioLayer, StoppingMidTuneSilencesAtOnce)
{
    AudioLayer audio;
    FixtureDir dir;
    const std::string path = toneMp3(dir, 3, 3.0);
    ASSERT_FALSE(path.empty());
    const struct {
        const char* name;
        bool closeStreamFirst;
    } cases[] = {{"stream closed, then the layer", true}, {"layer closed under a playing stream", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(openManualDevice(44100), 0);
        FSOUND_STREAM* stream = FSOUND_Stream_Open(path.c_str(), FSOUND_NORMAL | FSOUND_MPEGACCURATE, 0, 0);
        ASSERT_NE(stream, nullptr);
        FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), 1);
        FSOUND_Stream_Play(FSOUND_FREE, stream);
        mix(4);
        ASSERT_TRUE(toneSounds(spectrum(), 3));
        if (c.closeStreamFirst) {
            EXPECT_EQ(FSOUND_Stream_Close(stream), 1);
            EXPECT_TRUE(allZero(spectrum()));
            FSOUND_Close();
        } else {
            FSOUND_Close();
            EXPECT_TRUE(allZero(spectrum()));
            EXPECT_EQ(FSOUND_Stream_Close(stream), 1);
        }
        EXPECT_TRUE(allZero(spectrum()));
    }
}

// The program owns the layer: without one no device opens, a second one while the first
// exists is left unused, and when the owner goes the device is closed, so the next one starts
// without a device.
TEST(AudioLayer, TheProgramOwnsTheLayer)
{
    EXPECT_EQ(openManualDevice(44100), 0) << "no layer, no device";
    EXPECT_EQ(FSOUND_Init(44100, 2, 0), 0);
    {
        AudioLayer audio;
        ASSERT_NE(openManualDevice(44100), 0);
        {
            AudioLayer second;
            EXPECT_NE(openManualDevice(44100), 0) << "the first layer's device is still open";
        }
        EXPECT_NE(openManualDevice(44100), 0) << "the unused second layer closed nothing";
        std::vector<std::uint8_t> buffer(4096);
        mixDevice(buffer.data(), static_cast<int>(buffer.size()));
    }
    EXPECT_EQ(openManualDevice(44100), 0) << "the layer went with its owner";
    AudioLayer again;
    EXPECT_NE(openManualDevice(44100), 0);
    FSOUND_Close();
}

} // namespace
