#include "audio/spectrum_analyser.h"

#include <kissfft.hh>

#include <cmath>
#include <complex>

namespace {

constexpr double PI = 3.14159265358979323846;
// The Hann window halves a centred sine's amplitude and the real FFT splits it over two
// halves of the spectrum: |X[k]| = amplitude * N / 4.
constexpr double MAGNITUDE_SCALE = 4.0 / SpectrumAnalyser::WINDOW_SIZE;
constexpr int HALF = SpectrumAnalyser::WINDOW_SIZE / 2;

} // namespace

// A real FFT of N samples is a complex FFT of N / 2 points plus a post-pass (transform_real).
struct SpectrumAnalyser::Transform {
    kissfft<double> fft{HALF, false};
    float window[WINDOW_SIZE];
    double windowed[WINDOW_SIZE];
    std::complex<double> spectrum[HALF]; // [0] holds X[0] and X[N/2] as real and imaginary part
};

SpectrumAnalyser::SpectrumAnalyser() : transform(std::make_unique<Transform>())
{
    for (int n = 0; n < WINDOW_SIZE; ++n)
        transform->window[n] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * PI * n / WINDOW_SIZE));
}

SpectrumAnalyser::~SpectrumAnalyser() = default;

void SpectrumAnalyser::analyse(const float* samples, float* bins)
{
    Transform& t = *transform;
    for (int n = 0; n < WINDOW_SIZE; ++n)
        t.windowed[n] = static_cast<double>(samples[n] * t.window[n]);
    t.fft.transform_real(t.windowed, t.spectrum);
    bins[0] = static_cast<float>(std::abs(t.spectrum[0].real()) * MAGNITUDE_SCALE);
    for (int k = 1; k < BIN_COUNT; ++k) {
        const double re = t.spectrum[k].real();
        const double im = t.spectrum[k].imag();
        bins[k] = static_cast<float>(std::sqrt(re * re + im * im) * MAGNITUDE_SCALE);
    }
}
