#pragma once
// Magnitude spectrum of a window of mono samples: periodic Hann window, 1024-point real FFT
// (kissfft's C++ form, in double precision), bins 0..511 of |X[k]| * 4 / 1024 rounded to
// float, so a full-scale sine centred on bin k reads 1.0 in bin k (and 0.5 in its two
// neighbours). Bin k is centred on k * rate / 1024 Hz. One analysis is a few microseconds.

#include <algorithm>
#include <cstdint>
#include <memory>

class SpectrumAnalyser {
public:
    static constexpr int WINDOW_SIZE = 1024;
    static constexpr int BIN_COUNT = 512;

    SpectrumAnalyser();
    ~SpectrumAnalyser();
    SpectrumAnalyser(const SpectrumAnalyser&) = delete;
    SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

    // samples: WINDOW_SIZE values, full scale 1.0, oldest first; bins: BIN_COUNT magnitudes.
    // Silence gives exact zeros. Not for concurrent use of one analyser.
    void analyse(const float* samples, float* bins);

    // The spectrum of the WINDOW_SIZE samples of a track that end just before sample `end`:
    // sampleAt(i) gives sample i for 0 <= i < count, and samples outside the track are
    // silence. A window wholly outside the track gives exact zeros without a transform.
    template <class SampleAt>
    void analyseEndingAt(std::int64_t end, std::int64_t count, SampleAt sampleAt, float* bins)
    {
        if (count <= 0 || end <= 0 || end - WINDOW_SIZE >= count) {
            std::fill(bins, bins + BIN_COUNT, 0.0f);
            return;
        }
        float window[WINDOW_SIZE];
        const std::int64_t start = end - WINDOW_SIZE;
        for (int i = 0; i < WINDOW_SIZE; ++i) {
            const std::int64_t s = start + i;
            window[i] = s >= 0 && s < count ? sampleAt(s) : 0.0f;
        }
        analyse(window, bins);
    }

private:
    struct Transform;
    std::unique_ptr<Transform> transform;
};

// One mono sample from a 16-bit stereo frame: (left + right) / 65536, full scale 1.0.
inline float monoSample(std::int16_t left, std::int16_t right)
{
    return static_cast<float>(static_cast<int>(left) + static_cast<int>(right)) * (1.0f / 65536.0f);
}
