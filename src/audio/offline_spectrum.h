#pragma once
// The spectrum without a device, for rendering offline: the whole MP3 file is decoded at
// 44,100 Hz and the analyser looks at the 1024 samples that end at any chosen sample.
// While an override is set, FSOUND_DSP_GetSpectrum answers with it instead of the device.

#include <cstdint>
#include <memory>

class OfflineSpectrum {
public:
    OfflineSpectrum();
    ~OfflineSpectrum();
    OfflineSpectrum(const OfflineSpectrum&) = delete;
    OfflineSpectrum& operator=(const OfflineSpectrum&) = delete;

    // Decodes the whole file; false (and every spectrum zeros) when it cannot be read as MP3.
    bool open(const char* path);
    // Decoded length in samples per channel at 44,100 Hz (0 when not open).
    std::int64_t sampleCount() const;
    // bins[0..511]: the spectrum of the 1024 mono samples ending just before sample endSample
    // (samples before 0 or past the end count as silence).
    void spectrumAt(std::int64_t endSample, float* bins) const;

private:
    struct Decoded;
    std::unique_ptr<Decoded> decoded;
};

// While bins is non-null, FSOUND_DSP_GetSpectrum returns a copy of these 512 values, copied
// afresh at each call (so bins must stay valid while set); null returns it to the device's
// spectrum.
void setSpectrumOverride(const float* bins);
