#include "audio/fsound.h"

#include "audio/mp3_decoder.h"
#include "audio/offline_spectrum.h"
#include "audio/spectrum_analyser.h"
#include "base/report.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

// The device runs one channel: SDL's audio thread pulls frames from the playing stream's
// decoder (decoding on that thread, so a slow picture frame cannot starve it) and keeps the
// last 1024 mono samples it handed out for the spectrum. Everything both threads touch is
// behind the two locks below, always taken in the order mixLock, historyLock.

struct FSOUND_STREAM {
    Mp3Decoder decoder;
};

struct FSOUND_DSPUNIT {
    std::atomic<bool> active{false};
};

namespace {

constexpr int WINDOW = SpectrumAnalyser::WINDOW_SIZE;
// Frames per device callback: 23 ms at 44,100 Hz. Sets the latency we add and how often
// the spectrum moves on.
constexpr Uint16 DEVICE_BUFFER_FRAMES = 1024;

struct Layer {
    // Main thread only.
    bool deviceOpen = false;
    bool manualDevice = false; // open without SDL: the caller pulls the frames (mixDevice)
    long deviceRate = Mp3Decoder::DEFAULT_RATE;
    const float* spectrumOverride = nullptr;
    SpectrumAnalyser analyser;
    float window[WINDOW] = {};
    float spectrum[FSOUND_SPECTRUM_SIZE] = {};
    FSOUND_DSPUNIT fftUnit;

    // Guards playing and the decoder it points to.
    std::mutex mixLock;
    FSOUND_STREAM* playing = nullptr;

    // Guards the sample history: a ring of the last WINDOW mono samples handed to the
    // device, oldest at historyNext; historyLive is false when it holds no music.
    std::mutex historyLock;
    float history[WINDOW] = {};
    int historyNext = 0;
    bool historyLive = false;
};

// Never destroyed: SDL's audio thread must not find it gone if the program ends without
// FSOUND_Close.
Layer& layer()
{
    static Layer* instance = new Layer;
    return *instance;
}

// Caller holds historyLock.
void clearHistory(Layer& l)
{
    std::fill(l.history, l.history + WINDOW, 0.0f);
    l.historyNext = 0;
    l.historyLive = false;
}

// Caller holds historyLock.
void appendHistory(Layer& l, const std::int16_t* frames, std::size_t frameCount)
{
    const std::size_t skip = frameCount > static_cast<std::size_t>(WINDOW) ? frameCount - WINDOW : 0;
    for (std::size_t i = skip; i < frameCount; ++i) {
        l.history[l.historyNext] = monoSample(frames[2 * i], frames[2 * i + 1]);
        l.historyNext = (l.historyNext + 1) % WINDOW;
    }
    l.historyLive = true;
}

// SDL's audio thread: fill the device buffer from the playing stream, silence after it.
void fillDevice(void*, Uint8* stream, int length)
{
    Layer& l = layer();
    auto* frames = reinterpret_cast<std::int16_t*>(stream);
    const std::size_t frameCount = static_cast<std::size_t>(length) / (2 * sizeof(std::int16_t));
    std::lock_guard<std::mutex> mixGuard(l.mixLock);
    std::size_t got = 0;
    if (l.playing != nullptr) {
        got = l.playing->decoder.read(frames, frameCount);
        if (got < frameCount)
            l.playing = nullptr;
    }
    std::memset(frames + 2 * got, 0, static_cast<std::size_t>(length) - got * 2 * sizeof(std::int16_t));

    std::lock_guard<std::mutex> historyGuard(l.historyLock);
    if (got > 0)
        appendHistory(l, frames, frameCount);
    else if (l.historyLive)
        clearHistory(l);
}

void zeroSpectrum(Layer& l)
{
    std::fill(l.spectrum, l.spectrum + FSOUND_SPECTRUM_SIZE, 0.0f);
}

} // namespace

int FSOUND_Init(int mixRate, int, unsigned)
{
    Layer& l = layer();
    if (l.deviceOpen)
        return 1;
    if (mixRate <= 0 || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return 0;
    SDL_AudioSpec wanted{};
    wanted.freq = mixRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = DEVICE_BUFFER_FRAMES;
    wanted.callback = fillDevice;
    // Without an "obtained" format SDL converts to whatever the hardware takes, so the
    // callback always sees exactly this format.
    if (SDL_OpenAudio(&wanted, nullptr) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    l.deviceOpen = true;
    l.deviceRate = mixRate;
    SDL_PauseAudio(0);
    return 1;
}

FSOUND_STREAM* FSOUND_Stream_Open(const char* name, unsigned, int, int)
{
    auto* stream = new FSOUND_STREAM;
    if (!stream->decoder.open(name, layer().deviceRate)) {
        if (!stream->decoder.problem().empty())
            reportNotice(std::string(name) + ": " + stream->decoder.problem());
        delete stream;
        return nullptr;
    }
    return stream;
}

FSOUND_DSPUNIT* FSOUND_DSP_GetFFTUnit()
{
    return &layer().fftUnit;
}

int FSOUND_DSP_SetActive(FSOUND_DSPUNIT* unit, int active)
{
    if (unit == nullptr)
        return 0;
    unit->active.store(active != 0);
    return 1;
}

int FSOUND_Stream_Play(int, FSOUND_STREAM* stream)
{
    Layer& l = layer();
    if (!l.deviceOpen || stream == nullptr)
        return -1;
    std::lock_guard<std::mutex> mixGuard(l.mixLock);
    l.playing = stream;
    return 0;
}

void FSOUND_Update()
{
    // Decoding and mixing happen on SDL's audio thread; nothing is left for the frame loop.
}

float* FSOUND_DSP_GetSpectrum()
{
    Layer& l = layer();
    if (l.spectrumOverride != nullptr) {
        std::copy(l.spectrumOverride, l.spectrumOverride + FSOUND_SPECTRUM_SIZE, l.spectrum);
        return l.spectrum;
    }
    if (!l.deviceOpen || !l.fftUnit.active.load()) {
        zeroSpectrum(l);
        return l.spectrum;
    }
    {
        std::lock_guard<std::mutex> historyGuard(l.historyLock);
        if (!l.historyLive) {
            zeroSpectrum(l);
            return l.spectrum;
        }
        std::copy(l.history + l.historyNext, l.history + WINDOW, l.window);
        std::copy(l.history, l.history + l.historyNext, l.window + (WINDOW - l.historyNext));
    }
    l.analyser.analyse(l.window, l.spectrum);
    return l.spectrum;
}

int FSOUND_Stream_Close(FSOUND_STREAM* stream)
{
    if (stream == nullptr)
        return 0;
    Layer& l = layer();
    {
        std::lock_guard<std::mutex> mixGuard(l.mixLock);
        if (l.playing == stream) {
            l.playing = nullptr;
            std::lock_guard<std::mutex> historyGuard(l.historyLock);
            clearHistory(l);
        }
    }
    delete stream;
    return 1;
}

void FSOUND_Close()
{
    Layer& l = layer();
    if (!l.deviceOpen)
        return;
    // Returns once the audio thread has stopped.
    if (!l.manualDevice) {
        SDL_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    l.manualDevice = false;
    {
        std::lock_guard<std::mutex> mixGuard(l.mixLock);
        l.playing = nullptr;
        std::lock_guard<std::mutex> historyGuard(l.historyLock);
        clearHistory(l);
    }
    l.deviceOpen = false;
    l.deviceRate = Mp3Decoder::DEFAULT_RATE;
    l.fftUnit.active.store(false);
}

void setSpectrumOverride(const float* bins)
{
    layer().spectrumOverride = bins;
}

int openManualDevice(int mixRate)
{
    Layer& l = layer();
    if (l.deviceOpen)
        return l.manualDevice ? 1 : 0;
    if (mixRate <= 0)
        return 0;
    l.deviceOpen = true;
    l.manualDevice = true;
    l.deviceRate = mixRate;
    return 1;
}

void mixDevice(std::uint8_t* buffer, int length)
{
    if (layer().manualDevice && buffer != nullptr && length > 0)
        fillDevice(nullptr, buffer, length);
}
