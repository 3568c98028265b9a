/*
 * Redraws a demo from frame 0 up to a target, taking each frame's bins from the music at that
 * frame's own time. SeekSpectrum holds the music between seeks, while the demo's state carries
 * from one renderFrame to the next.
 */
#include "runtime/seek.h"

#include "audio/offline_spectrum.h"
#include "audio/spectrum.h"
#include "runtime/demo.h"
#include "runtime/player_controls.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {
constexpr double SAMPLE_RATE = 44100.0;
}

SeekSpectrum::SeekSpectrum(std::string musicFile) : file(std::move(musicFile)) {}

SeekSpectrum::~SeekSpectrum() = default;

void SeekSpectrum::at(float t, float* bins)
{
    if (!tried) {
        // Set before the attempt, so music that fails to open is not tried again on every frame.
        tried = true;
        music = std::make_unique<OfflineSpectrum>();
        open = !file.empty() && music->open(file.c_str(), std::llround(TIMELINE_SECONDS * SAMPLE_RATE));
    }
    if (open)
        music->spectrumAt(std::llround(static_cast<double>(t) * SAMPLE_RATE), bins);
    else
        std::fill(bins, bins + FSOUND_SPECTRUM_SIZE, 0.0f);
}

void drawUpTo(Demo& demo, std::int64_t frame, SeekSpectrum& spectrum)
{
    std::vector<float> bins(FSOUND_SPECTRUM_SIZE, 0.0f);
    for (std::int64_t k = 0; k <= frame; ++k) {
        const float t = seekFrameTime(k);
        spectrum.at(t, bins.data());
        renderFrame(demo, t, bins.data());
    }
}
