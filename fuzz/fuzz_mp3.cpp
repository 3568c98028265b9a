// Bytes as demo.mp3: opened and decoded as the player streams it, in pieces of random sizes,
// with the spectrum of the last 1024 samples taken as the device would; then decoded whole
// for the capture's offline spectrum, read at several positions. The last four bytes of an
// input (when it has more than four) choose the piece sizes; the rest is the file.

#include "fuzz_support.h"

#include "audio/mp3_decoder.h"
#include "audio/offline_spectrum.h"
#include "audio/spectrum_analyser.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

constexpr int WINDOW = SpectrumAnalyser::WINDOW_SIZE;
constexpr int BINS = SpectrumAnalyser::BIN_COUNT;
// How much music one input may play, in frames at 44,100 Hz: enough to reach far into any
// input of the corpus, little enough to keep an input under a second.
constexpr std::size_t PLAY_LIMIT = 44100 * 20;

// xorshift32: the piece sizes.
std::uint32_t nextRandom(std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// 1..64 frames most of the time (the resampler's edges), otherwise up to 16384.
std::size_t pieceSize(std::uint32_t& state)
{
    const std::uint32_t r = nextRandom(state);
    return (r & 3) != 0 ? 1 + (r >> 8) % 64 : 1 + (r >> 8) % 16384;
}

void checkBins(const float* bins)
{
    for (int k = 0; k < BINS; ++k)
        if (!std::isfinite(bins[k]) || bins[k] < 0.0f)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t state = 0x9E3779B9u;
    if (size > 4) {
        size -= 4;
        state ^= std::uint32_t{data[size]} | std::uint32_t{data[size + 1]} << 8 | std::uint32_t{data[size + 2]} << 16 |
                 std::uint32_t{data[size + 3]} << 24;
        if (state == 0)
            state = 1;
    }
    const char* path = inputAsFile(data, size);

    static SpectrumAnalyser* analyser = new SpectrumAnalyser;
    Mp3Decoder decoder;
    if (decoder.open(path)) {
        std::vector<std::int16_t> piece;
        float history[WINDOW] = {};
        std::size_t historyNext = 0;
        float window[WINDOW];
        float bins[BINS];
        std::size_t played = 0;
        std::size_t sinceSpectrum = 0;
        while (played < PLAY_LIMIT) {
            const std::size_t want = pieceSize(state);
            piece.assign(2 * want, 0);
            const std::size_t got = decoder.read(piece.data(), want);
            if (got > want)
                std::abort();
            played += got;
            sinceSpectrum += got;
            for (std::size_t i = 0; i < got; ++i) {
                history[historyNext] = monoSample(piece[2 * i], piece[2 * i + 1]);
                historyNext = (historyNext + 1) % WINDOW;
            }
            // About as often as the device asks for samples.
            if (sinceSpectrum >= WINDOW || got < want) {
                sinceSpectrum = 0;
                for (int i = 0; i < WINDOW; ++i)
                    window[i] = history[(historyNext + static_cast<std::size_t>(i)) % WINDOW];
                analyser->analyse(window, bins);
                checkBins(bins);
            }
            if (got < want) {
                // A stream that stopped short has ended for good.
                if (!decoder.finished() || decoder.read(piece.data(), want) != 0)
                    std::abort();
                break;
            }
        }
    }

    OfflineSpectrum offline;
    if (offline.open(path, PLAY_LIMIT)) {
        const std::int64_t count = offline.sampleCount();
        float bins[BINS];
        for (std::int64_t at : {std::numeric_limits<std::int64_t>::min(), std::int64_t{0}, std::int64_t{1},
                                std::int64_t{WINDOW}, count / 2, count, count + WINDOW - 1,
                                std::numeric_limits<std::int64_t>::max()}) {
            offline.spectrumAt(at, bins);
            checkBins(bins);
        }
    }
    return 0;
}
