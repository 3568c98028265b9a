#include "audio/offline_spectrum.h"

#include <algorithm>

// No decoder yet: every file is unreadable and every spectrum is zeros.

struct OfflineSpectrum::Decoded {
};

OfflineSpectrum::OfflineSpectrum() = default;
OfflineSpectrum::~OfflineSpectrum() = default;

bool OfflineSpectrum::open(const char*)
{
    return false;
}

std::int64_t OfflineSpectrum::sampleCount() const
{
    return 0;
}

void OfflineSpectrum::spectrumAt(std::int64_t, float* bins) const
{
    std::fill(bins, bins + 512, 0.0f);
}

void setSpectrumOverride(const float*) {}
