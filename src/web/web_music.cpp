#include "web/web_music.h"

#include "audio/spectrum.h"
#include "audio/spectrum_analyser.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// The music's samples come from malloc, which says no when the heap cannot grow: new, even
// new (std::nothrow), ends this program, and a long demo.mp3 must not end the page.
struct FreeFloats {
    void operator()(float* samples) const { std::free(samples); }
};
using Floats = std::unique_ptr<float[], FreeFloats>;

// count zeroed floats, or none; calloc also refuses a count whose size overflows.
Floats allocateFloats(std::size_t count)
{
    return Floats(static_cast<float*>(std::calloc(count, sizeof(float))));
}

struct Music {
    Floats channels;        // left then right, while the page fills them
    Floats mono;            // full scale 1.0
    std::int32_t count = 0; // samples per channel
    SpectrumAnalyser analyser;
    float spectrum[FSOUND_SPECTRUM_SIZE] = {};
};

Music& music()
{
    static Music m;
    return m;
}

} // namespace

EMSCRIPTEN_KEEPALIVE float* webMusicChannels(std::int32_t count)
{
    Music& m = music();
    m.mono.reset();
    m.channels.reset();
    m.count = 0;
    if (count <= 0)
        return nullptr;
    m.channels = allocateFloats(2 * static_cast<std::size_t>(count));
    if (m.channels)
        m.count = count;
    return m.channels.get();
}

EMSCRIPTEN_KEEPALIVE void webMusicMix()
{
    Music& m = music();
    if (!m.channels)
        return;
    m.mono = allocateFloats(static_cast<std::size_t>(m.count));
    if (m.mono) {
        const float* left = m.channels.get();
        const float* right = left + m.count;
        for (std::int32_t i = 0; i < m.count; ++i)
            m.mono[i] = (left[i] + right[i]) * 0.5f;
    } else {
        m.count = 0;
    }
    m.channels.reset();
}

EMSCRIPTEN_KEEPALIVE std::int32_t webMusicLength()
{
    // Testing mono keeps the length at 0 between allocation and mixing, when count is already set.
    return music().mono ? music().count : 0;
}

EMSCRIPTEN_KEEPALIVE void webMusicAt(std::int32_t endSample)
{
    Music& m = music();
    const float* mono = m.mono.get();
    m.analyser.analyseEndingAt(
        endSample, webMusicLength(), [mono](std::int64_t s) { return mono[s]; }, m.spectrum);
}

const float* webMusicSpectrum()
{
    return music().spectrum;
}
