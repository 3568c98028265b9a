#include "audio/offline_spectrum.h"

#include "audio/mp3_decoder.h"
#include "audio/spectrum_analyser.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int WINDOW = SpectrumAnalyser::WINDOW_SIZE;
constexpr std::size_t READ_FRAMES = 8192;

} // namespace

struct OfflineSpectrum::Decoded {
    std::vector<std::int16_t> frames;  // interleaved stereo at 44,100 Hz
    SpectrumAnalyser analyser;
};

OfflineSpectrum::OfflineSpectrum() = default;
OfflineSpectrum::~OfflineSpectrum() = default;

bool OfflineSpectrum::open(const char* path, std::int64_t sampleLimit)
{
    decoded.reset();
    openProblem.clear();
    Mp3Decoder decoder;
    if (!decoder.open(path, Mp3Decoder::DEFAULT_RATE)) {
        openProblem = decoder.problem();
        return false;
    }
    const std::size_t limit = static_cast<std::size_t>(std::clamp<std::int64_t>(sampleLimit, 0, MAX_SAMPLES));
    auto result = std::make_unique<Decoded>();
    // Room for the limit is only reserved: memory is taken as the samples arrive.
    result->frames.reserve(2 * limit);
    std::size_t frameCount = 0;
    while (frameCount < limit) {
        const std::size_t want = std::min(READ_FRAMES, limit - frameCount);
        result->frames.resize(2 * (frameCount + want));
        const std::size_t got = decoder.read(result->frames.data() + 2 * frameCount, want);
        frameCount += got;
        if (got < want)
            break;
    }
    result->frames.resize(2 * frameCount);
    decoded = std::move(result);
    return true;
}

std::int64_t OfflineSpectrum::sampleCount() const
{
    return decoded ? static_cast<std::int64_t>(decoded->frames.size() / 2) : 0;
}

void OfflineSpectrum::spectrumAt(std::int64_t endSample, float* bins) const
{
    const std::int64_t count = sampleCount();
    // Windows that lie wholly outside the music are silence; this also keeps the
    // arithmetic below away from overflow.
    if (count == 0 || endSample <= 0 || endSample - WINDOW >= count) {
        std::fill(bins, bins + SpectrumAnalyser::BIN_COUNT, 0.0f);
        return;
    }
    float window[WINDOW];
    const std::int64_t start = endSample - WINDOW;
    for (int i = 0; i < WINDOW; ++i) {
        const std::int64_t s = start + i;
        window[i] = (s >= 0 && s < count)
                        ? monoSample(decoded->frames[static_cast<std::size_t>(2 * s)],
                                     decoded->frames[static_cast<std::size_t>(2 * s + 1)])
                        : 0.0f;
    }
    decoded->analyser.analyse(window, bins);
}
