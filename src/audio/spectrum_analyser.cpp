#include "audio/spectrum_analyser.h"

#include <kissfft/kiss_fftr.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;
// The Hann window halves a centred sine's amplitude and the real FFT splits it over two
// halves of the spectrum: |X[k]| = amplitude * N / 4.
constexpr double MAGNITUDE_SCALE = 4.0 / SpectrumAnalyser::WINDOW_SIZE;

} // namespace

SpectrumAnalyser::SpectrumAnalyser()
{
    fft = kiss_fftr_alloc(WINDOW_SIZE, 0, nullptr, nullptr);
    for (int n = 0; n < WINDOW_SIZE; ++n)
        window[n] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * PI * n / WINDOW_SIZE));
}

SpectrumAnalyser::~SpectrumAnalyser()
{
    kiss_fftr_free(fft);
}

void SpectrumAnalyser::analyse(const float* samples, float* bins)
{
    if (fft == nullptr) {
        std::fill(bins, bins + BIN_COUNT, 0.0f);
        return;
    }
    for (int n = 0; n < WINDOW_SIZE; ++n)
        windowed[n] = samples[n] * window[n];
    kiss_fft_cpx spectrum[WINDOW_SIZE / 2 + 1];
    kiss_fftr(fft, windowed, spectrum);
    for (int k = 0; k < BIN_COUNT; ++k) {
        const double re = spectrum[k].r;
        const double im = spectrum[k].i;
        bins[k] = static_cast<float>(std::sqrt(re * re + im * im) * MAGNITUDE_SCALE);
    }
}
