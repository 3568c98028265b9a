// The music on the clock, through the layer's calls with a manual device whose clock the test
// sets: it starts when it is due, skips forward when late, waits when early, leaves small
// errors alone, fades out on request, and its spectrum is that of what is being heard. The
// music is noise, so every frame says where in the music it comes from.

#include "audio/device_output.h"
#include "audio/fsound.h"
#include "audio/frame_ring.h"
#include "audio/mp3_decoder.h"
#include "audio/music_stream.h"

#include "audio_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using audio_test::FixtureDir;

constexpr int RATE = 44100;
constexpr int BUFFER = 1024;                               // frames per mixDevice
constexpr double BUFFER_MS = BUFFER * 1000.0 / RATE;       // 23.22 ms

using Frames = std::vector<std::int16_t>;                  // interleaved stereo

// The whole file as the layer's decoder gives it.
Frames decodeAll(const std::string& path)
{
    Mp3Decoder decoder;
    Frames all;
    if (!decoder.open(path.c_str()))
        return all;
    Frames block(2 * 4096);
    for (std::size_t n; (n = decoder.read(block.data(), 4096)) > 0;)
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(2 * n));
    return all;
}

// Frames [from, from + count) of music; silence where it has none.
Frames slice(const Frames& music, std::int64_t from, std::int64_t count)
{
    Frames out(static_cast<std::size_t>(2 * count), 0);
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t f = from + i;
        if (f >= 0 && 2 * f + 1 < static_cast<std::int64_t>(music.size())) {
            out[static_cast<std::size_t>(2 * i)] = music[static_cast<std::size_t>(2 * f)];
            out[static_cast<std::size_t>(2 * i + 1)] = music[static_cast<std::size_t>(2 * f + 1)];
        }
    }
    return out;
}

Frames silence(std::int64_t count)
{
    return Frames(static_cast<std::size_t>(2 * count), 0);
}

Frames joined(Frames a, const Frames& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A manual device with the test's clock, playing one file.
class AudioClock : public ::testing::Test {
protected:
    AudioLayer audio;

    void play(const std::string& path)
    {
        music = decodeAll(path);
        ASSERT_FALSE(music.empty());
        ASSERT_NE(openManualDevice(RATE, [this] { return clockMs; }), 0);
        stream = FSOUND_Stream_Open(path.c_str(), FSOUND_NORMAL | FSOUND_MPEGACCURATE, 0, 0);
        ASSERT_NE(stream, nullptr);
        FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), 1);
        ASSERT_GE(FSOUND_Stream_Play(FSOUND_FREE, stream), 0);
    }

    void TearDown() override
    {
        if (stream != nullptr)
            FSOUND_Stream_Close(stream);
        FSOUND_Close();
    }

    // Hands over `buffers` buffers at the clock's time `at`; returns their frames.
    Frames mixAt(double at, int buffers = 1)
    {
        clockMs = at;
        Frames out;
        for (int i = 0; i < buffers; ++i) {
            Frames buffer(2 * BUFFER);
            mixDevice(reinterpret_cast<std::uint8_t*>(buffer.data()), 4 * BUFFER);
            out = joined(out, buffer);
        }
        return out;
    }

    // Hands over `buffers` buffers, each just as the one before ends (a device holding nothing
    // more), from the clock's time `at` on; returns their frames.
    Frames mixInTime(double& at, int buffers)
    {
        Frames out;
        for (int i = 0; i < buffers; ++i) {
            out = joined(out, mixAt(at));
            at += BUFFER_MS;
        }
        return out;
    }

    std::string noiseMp3(double seconds)
    {
        std::mt19937 random(7);
        Frames samples(static_cast<std::size_t>(2 * RATE * seconds));
        for (auto& s : samples)
            s = static_cast<std::int16_t>(static_cast<int>(random() % 20001) - 10000);
        return dir.writeMp3("noise.mp3", RATE, 2, samples, "-b 192");
    }

    FixtureDir dir;
    double clockMs = 0.0;
    Frames music;
    FSOUND_STREAM* stream = nullptr;
};

TEST_F(AudioClock, StartsWhenItIsDueAndPlaysOnWithoutABreak)
{
    play(noiseMp3(2.0));
    followClock(60); // frame 0 due 60 ms after the clock's zero
    double at = 0.5;
    // The buffers are heard from 0.5 ms on, one after the other: frame 0 is due 59.5 ms
    // later, 2623.95 frames on, in the third buffer (the frame counts truncate).
    const Frames heard = mixInTime(at, 6);
    const std::int64_t lead = 2623;
    EXPECT_EQ(heard, joined(silence(lead), slice(music, 0, 6 * BUFFER - lead)));
}

TEST_F(AudioClock, WithoutAClockFrameZeroIsDueOneLatencyAfterPlay)
{
    const std::string path = noiseMp3(1.0);
    ASSERT_NE(openManualDevice(RATE, [this] { return clockMs; }), 0);
    // The device holds two buffers already when the music starts.
    mixAt(0.0, 2);
    music = decodeAll(path);
    stream = FSOUND_Stream_Open(path.c_str(), FSOUND_NORMAL | FSOUND_MPEGACCURATE, 0, 0);
    ASSERT_NE(stream, nullptr);
    FSOUND_Stream_Play(FSOUND_FREE, stream);
    // Handed over 0.1 ms after the start, the next buffer is heard at 46.4 ms: frame 0 is due
    // one buffer after that, less the 0.1 ms (4.41 frames), so the music starts inside a
    // buffer, never behind.
    const Frames heard = mixAt(0.1, 3);
    EXPECT_EQ(heard, joined(silence(1019), slice(music, 0, 3 * BUFFER - 1019)));
    EXPECT_NEAR(musicLatencyMs(), 3 * BUFFER_MS - 0.1, 1e-9);
}

TEST_F(AudioClock, SkipsForwardWhenLateAndWaitsWhenEarly)
{
    const struct {
        const char* name;
        double stallMs;     // the clock jumps this far between two buffers (a stopped process)
        int moveClockMs;    // then the clock's zero moves by this much
        bool silentBuffer;  // the first buffer after it is silent: the music lies past the ring
    } cases[] = {
        {"a stall of a second: on from the ring", 1000.0, 0, false},
        {"a stall of three seconds: past the ring, on a buffer later", 3000.0, 0, true},
        {"a clock 3 ms ahead: left alone", 0.0, -3, false},
        {"a clock 100 ms behind: silence until the music is due", 0.0, 100, false},
    };
    const std::string path = noiseMp3(5.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        play(path);
        followClock(0);
        double at = 0.25;
        EXPECT_EQ(mixInTime(at, 20), slice(music, 0, 20 * BUFFER));
        at += c.stallMs;
        followClock(static_cast<std::uint32_t>(c.moveClockMs));
        // When the next buffers are heard, and which music frame is due then.
        const double heardAt = c.stallMs > 0.0 ? at : 0.25 + 20 * BUFFER_MS;
        const auto due = static_cast<std::int64_t>((heardAt - c.moveClockMs) * RATE / 1000.0);
        const Frames after = mixInTime(at, 8);
        if (c.stallMs > 0.0) {
            const std::int64_t from = c.silentBuffer ? BUFFER : 0;
            EXPECT_EQ(after, joined(silence(from), slice(music, due + from, 8 * BUFFER - from)));
        } else if (c.moveClockMs < 0) {
            EXPECT_EQ(after, slice(music, 20 * BUFFER, 8 * BUFFER)) << "no break for 3 ms";
        } else {
            const std::int64_t wait = 20 * BUFFER - due;
            EXPECT_EQ(after, joined(silence(wait), slice(music, 20 * BUFFER, 8 * BUFFER - wait)));
        }
        FSOUND_Stream_Close(stream);
        stream = nullptr;
        FSOUND_Close();
    }
}

TEST_F(AudioClock, FadesOutOverTwentyMillisecondsThenStaysSilent)
{
    play(noiseMp3(2.0));
    followClock(0);
    double at = 0.25;
    mixInTime(at, 10);
    fadeOutMusic();
    const Frames faded = mixInTime(at, 3);
    const Frames original = slice(music, 10 * BUFFER, 3 * BUFFER);
    const std::int64_t length = RATE / 50; // 882 frames
    EXPECT_EQ(faded[0], original[0]) << "from full level";
    double lastGain = 1.0;
    for (std::int64_t i = 0; i < 3 * BUFFER; ++i) {
        for (int c = 0; c < 2; ++c) {
            const auto k = static_cast<std::size_t>(2 * i + c);
            if (i >= length) {
                ASSERT_EQ(faded[k], 0) << "frame " << i;
            } else if (std::abs(original[k]) > 2000) {
                const double gain = static_cast<double>(faded[k]) / original[k];
                ASSERT_LE(gain, lastGain + 1e-3) << "frame " << i;
                ASSERT_GE(gain, 0.0);
                lastGain = gain;
                if (i == length / 2) {
                    EXPECT_NEAR(gain, 0.5, 0.01) << "half way";
                }
            }
        }
    }
    EXPECT_LT(lastGain, 0.01) << "down to nothing";
    EXPECT_EQ(mixInTime(at, 2), silence(2 * BUFFER));
}

TEST_F(AudioClock, TheSpectrumIsOfWhatIsBeingHeard)
{
    // Two seconds on bin 3, then two on bin 20.
    const auto toneA = audio_test::sineSamples(RATE, 2, 2 * RATE, audio_test::binFrequency(3), 0.5);
    const auto toneB = audio_test::sineSamples(RATE, 2, 2 * RATE, audio_test::binFrequency(20), 0.5);
    play(dir.writeMp3("tones.mp3", RATE, 2, joined(toneA, toneB), "-b 192"));
    followClock(0);
    // All handed over at once: the device holds 2.2 s, heard from 0 on.
    mixAt(0.0, 95);
    const auto peak = [] {
        const float* bins = FSOUND_DSP_GetSpectrum();
        return static_cast<int>(std::max_element(bins, bins + FSOUND_SPECTRUM_SIZE) - bins);
    };
    clockMs = 1800.0;
    EXPECT_EQ(peak(), 3) << "the music handed over is on bin 20 by now, what is heard still on 3";
    clockMs = 2150.0;
    EXPECT_EQ(peak(), 20);
}

} // namespace

// A real device must show that it plays before the music starts on it: an idle sound server
// takes one buffer (or a burst) and then nothing until it has woken, which may take seconds.
// Whatever it does, the first music it plays is frame 0, and the rest follows without a break.
TEST_F(AudioClock, TheMusicStartsWhenTheDevicePlaysFromItsBeginning)
{
    const struct {
        const char* name;
        std::vector<double> handOvers; // when the device asks for its first buffers (ms)
        int firstMusic;                // the first of them that carries music
    } devices[] = {
        {"a device that plays at once", {0.5, 0.5 + BUFFER_MS, 0.5 + 2 * BUFFER_MS, 0.5 + 3 * BUFFER_MS}, 2},
        {"a server filling its queue in a burst", {0.5, 0.6, 0.7, 0.5 + BUFFER_MS, 0.5 + 2 * BUFFER_MS, 0.5 + 3 * BUFFER_MS}, 4},
        {"an idle sink that wakes 1.7 s later", {0.5, 1700.0, 1700.0 + BUFFER_MS, 1700.0 + 2 * BUFFER_MS}, 2},
        {"a suspended sink, a burst when it wakes", {0.5, 2000.0, 2000.1, 2000.0 + BUFFER_MS, 2000.0 + 2 * BUFFER_MS}, 3},
    };
    const std::string path = noiseMp3(1.0);
    music = decodeAll(path);
    for (const auto& d : devices) {
        SCOPED_TRACE(d.name);
        MusicStream stream;
        ASSERT_TRUE(stream.open(path.c_str(), RATE));
        stream.start();
        DeviceOutput output;
        output.reset(RATE, true);
        output.play(&stream, 0.0);
        Frames heard;
        std::int64_t firstSound = -1;
        for (std::size_t k = 0; k < d.handOvers.size(); ++k) {
            // The stream's thread keeps ahead of a real device; here the test waits for it.
            while (stream.ring().available() < 6 * BUFFER)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frames buffer(2 * BUFFER);
            output.fill(buffer.data(), BUFFER, d.handOvers[k]);
            if (firstSound < 0 && buffer != silence(BUFFER)) {
                firstSound = static_cast<std::int64_t>(heard.size() / 2);
                EXPECT_EQ(static_cast<int>(k), d.firstMusic);
                EXPECT_TRUE(output.devicePlays());
                EXPECT_GE(output.firstHeardAt(), d.handOvers[k]);
            }
            heard = joined(heard, buffer);
        }
        ASSERT_GE(firstSound, 0);
        const auto played = static_cast<std::int64_t>(heard.size() / 2) - firstSound;
        EXPECT_EQ(slice(heard, firstSound, played), slice(music, 0, played)) << "frame 0 first, no break";
        output.detach(nullptr);
    }
}
