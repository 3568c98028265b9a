/*
 * Decodes an MP3 once into memory, then answers spectrum queries at any position from that buffer.
 * open fills a new Decoded on the side and installs it only when decoding has ended, while
 * sampleCount and spectrumAt take a null pointer as an empty track. The frames stay stereo; each
 * query mixes just its own window to mono. Queries share one analyser, so they must not run
 * concurrently on the same object.
 */
#include "audio/offline_spectrum.h"

#include "audio/mp3_decoder.h"
#include "audio/spectrum_analyser.h"

#include <algorithm>
#include <vector>

namespace {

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
    // A negative limit becomes 0: the open still succeeds, with no samples and zero spectra.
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
        // A short read means the stream is over. With a limit of 10000 and 9000 frames available,
        // the reads give 8192 of 8192, then 808 of 1808, and the loop stops.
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
    if (count == 0) {
        std::fill(bins, bins + SpectrumAnalyser::BIN_COUNT, 0.0f);
        return;
    }
    const std::int16_t* frames = decoded->frames.data();
    decoded->analyser.analyseEndingAt(
        endSample, count, [frames](std::int64_t s) { return monoSample(frames[2 * s], frames[2 * s + 1]); }, bins);
}
