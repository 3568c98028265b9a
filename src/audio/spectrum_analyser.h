#pragma once
// Magnitude spectrum of a window of mono samples: periodic Hann window, 1024-point real FFT
// (kissfft's C++ form, in double precision), bins 0..511 of |X[k]| * 4 / 1024 rounded to
// float, so a full-scale sine centred on bin k reads 1.0 in bin k (and 0.5 in its two
// neighbours). Bin k is centred on k * rate / 1024 Hz. One analysis is a few microseconds.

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

private:
    struct Transform;
    std::unique_ptr<Transform> transform;
};

// One mono sample from a 16-bit stereo frame: (left + right) / 65536, full scale 1.0.
inline float monoSample(std::int16_t left, std::int16_t right)
{
    return static_cast<float>(static_cast<int>(left) + static_cast<int>(right)) * (1.0f / 65536.0f);
}
