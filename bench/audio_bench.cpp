/*
 * Times three kinds of audio work: spectrum analysis of synthetic samples, a spectrum request
 * during playback, and MP3 decoding in blocks of 1,024 frames. The last two generate their own
 * input by writing a sine tone as WAV and having the lame command encode it, and they are skipped
 * with an error if that fails. The temporary files live exactly as long as the ToneFile object, so
 * it has to outlast whatever reads them.
 */
#include "audio/fsound.h"
#include "audio/mp3_decoder.h"
#include "audio/spectrum_analyser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

// Shifting puts the lowest byte first whatever the host's byte order: 44100 (0xAC44) in 4 bytes
// becomes 44 AC 00 00.
void putLe(std::FILE* out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), out);
}

// 16-bit stereo PCM WAV header.
void writeWavHeader(std::FILE* out, std::uint32_t rate, std::uint32_t frames)
{
    std::fputs("RIFF", out);
    // The RIFF size leaves out the 8 bytes up to and including itself: 36 remaining header bytes
    // plus 4 per stereo frame, so 1,323,000 frames give 5,292,036.
    putLe(out, 36 + frames * 4, 4);
    std::fputs("WAVEfmt ", out);
    putLe(out, 16, 4);
    putLe(out, 1, 2);
    putLe(out, 2, 2);
    putLe(out, rate, 4);
    putLe(out, rate * 4, 4);
    putLe(out, 4, 2);
    putLe(out, 16, 2);
    std::fputs("data", out);
    putLe(out, frames * 4, 4);
}

// A stereo tone MP3 made with lame in a temporary directory; empty path when lame failed.
class ToneFile {
public:
    ToneFile(int rate, double seconds)
    {
        char pattern[] = "/tmp/audio_bench_XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        // Stored before the later steps can fail, so the destructor removes the directory even
        // after an early return.
        dir = pattern;
        const std::string wav = dir + "/tone.wav";
        std::FILE* out = std::fopen(wav.c_str(), "wb");
        if (out == nullptr)
            return;
        const auto frames = static_cast<std::uint32_t>(rate * seconds);
        writeWavHeader(out, static_cast<std::uint32_t>(rate), frames);
        for (std::uint32_t i = 0; i < frames; ++i) {
            // A step of 0.0628 radians makes a period of about 100 samples: roughly 441 Hz at a
            // rate of 44,100 and half that at 22,050.
            const auto s = static_cast<std::int16_t>(16000.0 * std::sin(i * 0.0628));
            const std::uint8_t frame[4] = {static_cast<std::uint8_t>(s & 0xFF), static_cast<std::uint8_t>((s >> 8) & 0xFF),
                                           static_cast<std::uint8_t>(s & 0xFF), static_cast<std::uint8_t>((s >> 8) & 0xFF)};
            std::fwrite(frame, sizeof frame, 1, out);
        }
        // Closing flushes the buffered samples, which must be on disk before lame reads the file.
        std::fclose(out);
        const std::string mp3 = dir + "/tone.mp3";
        const std::string command = "lame --quiet -b 128 " + wav + " " + mp3;
        if (std::system(command.c_str()) == 0)
            path = mp3;
    }
    ~ToneFile()
    {
        if (!dir.empty()) {
            // With an error code, a failed removal does not throw a filesystem error out of the
            // destructor.
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    }
    std::string path;

private:
    std::string dir;
};

// The analysis alone: window, FFT, magnitudes.
void spectrumAnalysis(benchmark::State& state)
{
    std::vector<float> samples(SpectrumAnalyser::WINDOW_SIZE);
    for (std::size_t n = 0; n < samples.size(); ++n)
        samples[n] = static_cast<float>(std::sin(n * 0.3) * 0.5);
    std::vector<float> bins(SpectrumAnalyser::BIN_COUNT);
    SpectrumAnalyser analyser;
    for (auto _ : state) {
        analyser.analyse(samples.data(), bins.data());
        benchmark::DoNotOptimize(bins.data());
    }
}
BENCHMARK(spectrumAnalysis);

// One FSOUND_DSP_GetSpectrum call as the frame loop makes it, while music plays on the dummy
// device: copying the sample history under its lock and analysing it.
void getSpectrumWhilePlaying(benchmark::State& state)
{
    ToneFile tone(44100, 30.0);
    // Has to be set before FSOUND_Init opens the device, since the driver is chosen then.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Declared after tone and so destroyed before it, while the MP3 still exists.
    AudioLayer audio;
    if (tone.path.empty() || FSOUND_Init(44100, 2, 0) == 0) {
        state.SkipWithError("no tone file or no dummy audio device");
        return;
    }
    FSOUND_STREAM* stream = FSOUND_Stream_Open(tone.path.c_str(), FSOUND_NORMAL | FSOUND_MPEGACCURATE, 0, 0);
    FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), 1);
    FSOUND_Stream_Play(FSOUND_FREE, stream);
    // Gives playback time to fill the sample history; 100 ms is 4,410 frames at this rate.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (auto _ : state)
        benchmark::DoNotOptimize(FSOUND_DSP_GetSpectrum());
    // One more untimed call supplies the peak, which shows whether the run analysed sound or
    // silence.
    const float* bins = FSOUND_DSP_GetSpectrum();
    state.counters["peak"] = *std::max_element(bins, bins + FSOUND_SPECTRUM_SIZE);
    FSOUND_Stream_Close(stream);
    FSOUND_Close();
}
// Wall-clock time includes waiting for the lock, which this thread's CPU time would miss.
BENCHMARK(getSpectrumWhilePlaying)->UseRealTime();

// What one device callback of 1024 frames costs the audio thread: decoding, and at 22,050 Hz
// also the rate conversion.
void decodeOneDeviceBuffer(benchmark::State& state)
{
    const auto rate = static_cast<int>(state.range(0));
    ToneFile tone(rate, 10.0);
    Mp3Decoder decoder;
    if (tone.path.empty() || !decoder.open(tone.path.c_str())) {
        state.SkipWithError("no tone file");
        return;
    }
    std::vector<std::int16_t> frames(2 * 1024);
    for (auto _ : state) {
        // A short read means the tone has run out, after about 430 full blocks at 44,100 Hz.
        // Reopening starts it again with the clock paused.
        if (decoder.read(frames.data(), 1024) < 1024) {
            state.PauseTiming();
            decoder.open(tone.path.c_str());
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(frames.data());
    }
}
BENCHMARK(decodeOneDeviceBuffer)->Arg(44100)->Arg(22050);

} // namespace
