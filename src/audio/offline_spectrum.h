#pragma once
// The spectrum without a device, for rendering offline: the MP3 file is decoded at 44,100 Hz,
// from its start up to a limit, and the analyser looks at the 1024 samples that end at any
// chosen sample; vook-capture hands what it gives to the frame it draws.

#include <cstdint>
#include <memory>
#include <string>

class OfflineSpectrum {
public:
    OfflineSpectrum();
    ~OfflineSpectrum();
    OfflineSpectrum(const OfflineSpectrum&) = delete;
    OfflineSpectrum& operator=(const OfflineSpectrum&) = delete;

    // The most samples per channel ever decoded: ten minutes, 106 MB. A file within
    // Mp3Decoder::MAX_FILE_BYTES at a low bit rate could otherwise decode to gigabytes.
    static constexpr std::int64_t MAX_SAMPLES = std::int64_t{44100} * 600;

    // Decodes the file's first sampleLimit samples per channel (at most MAX_SAMPLES; all of
    // it when shorter); false (and every spectrum zeros) when it cannot be read as MP3.
    bool open(const char* path, std::int64_t sampleLimit = MAX_SAMPLES);
    // Why the last open failed (Mp3Decoder::problem): empty after success or for a missing file.
    const std::string& problem() const { return openProblem; }
    // Decoded length in samples per channel at 44,100 Hz (0 when not open).
    std::int64_t sampleCount() const;
    // bins[0..511]: the spectrum of the 1024 mono samples ending just before sample endSample
    // (samples before 0 or past the end count as silence).
    void spectrumAt(std::int64_t endSample, float* bins) const;

private:
    struct Decoded;
    std::unique_ptr<Decoded> decoded;
    std::string openProblem;
};
