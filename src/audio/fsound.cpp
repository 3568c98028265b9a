#include "audio/fsound.h"

#include "audio/device_output.h"
#include "audio/music_stream.h"
#include "audio/offline_spectrum.h"
#include "audio/spectrum_analyser.h"
#include "base/file_system.h"
#include "base/report.h"
#include "base/stderr_capture.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <pthread.h>
#include <sched.h>
#include <string>

// The device runs one channel. Its callback (DeviceOutput) only copies frames that the playing
// stream's own thread decoded ahead, placing them on the clock; it takes no lock. Everything
// it shares with the calls below is atomic; a stream leaves it through a handshake
// (DeviceOutput::detach) before it is released.

struct FSOUND_DSPUNIT {
    std::atomic<bool> active{false};
};

namespace {

constexpr int WINDOW = SpectrumAnalyser::WINDOW_SIZE;
// Frames per device callback: 93 ms at 44,100 Hz. A busy machine may hold SDL's audio thread
// back for tens of milliseconds; the device buffer is what carries the sound over that time.
constexpr Uint16 DEVICE_BUFFER_FRAMES = 4096;
// Real-time priority of the device's thread, below a sound server's own (PulseAudio's is 5).
constexpr int DEVICE_THREAD_PRIORITY = 4;
// The longest FSOUND_Stream_Close waits for its fade to be heard.
constexpr double FADE_WAIT_MS = 800.0;
// After the device has taken the fade through its queue, what its sink may still hold.
constexpr double SINK_MARGIN_MS = 30.0;
// The longest the start waits for a device to begin playing (an idle sound server's null sink
// can take two seconds to wake); a device that takes longer is broken.
constexpr double DEVICE_START_WAIT_MS = 4000.0;

struct Layer {
    // Main thread only (fillDevice reads only the output and the epoch).
    bool deviceOpen = false;
    bool manualDevice = false;
    double manualMs = 0.0; // the manual device's time without a clock of its own
    SpectrumAnalyser analyser;
    float window[WINDOW] = {};
    float spectrum[FSOUND_SPECTRUM_SIZE] = {};
    FSOUND_DSPUNIT fftUnit;

    long deviceRate = Mp3Decoder::DEFAULT_RATE;
    Uint32 epoch = 0;                  // SDL ticks when the device opened: time 0; set before
                                       // the device's thread starts
    std::function<double()> clock;     // the manual device's clock, if it has one

    DeviceOutput output;

    // Milliseconds since the device opened, as fill is given them.
    double now() const
    {
        if (manualDevice)
            return clock ? clock() : manualMs;
        return static_cast<double>(static_cast<Uint32>(SDL_GetTicks() - epoch));
    }
};

// The program's layer while an AudioLayer owns one; the device's thread reads it only while
// the device is open, which its owner's destructor ends first.
std::atomic<Layer*> programLayer{nullptr};

// The calls' state without an AudioLayer: it never opens a device (FSOUND_Init and
// openManualDevice refuse), so nothing in it changes what any call does.
Layer& idleLayer()
{
    static Layer idle;
    return idle;
}

Layer& layer()
{
    Layer* owned = programLayer.load();
    return owned != nullptr ? *owned : idleLayer();
}

bool ownedLayer()
{
    return programLayer.load() != nullptr;
}

// SDL's audio thread. On its first call it asks for real-time scheduling: it only ever
// copies frames, so it can take no time from anything, and then a busy machine cannot hold it
// back. Where that is not allowed it keeps the priority SDL gave it.
void fillDevice(void*, Uint8* stream, int length)
{
    thread_local bool priorityAsked = false;
    if (!priorityAsked) {
        priorityAsked = true;
        sched_param priority{};
        priority.sched_priority = DEVICE_THREAD_PRIORITY;
        pthread_setschedparam(pthread_self(), SCHED_RR, &priority);
    }
    Layer& l = layer();
    const auto now = static_cast<double>(static_cast<Uint32>(SDL_GetTicks() - l.epoch));
    l.output.fill(reinterpret_cast<std::int16_t*>(stream), length / 4, now);
}

void zeroSpectrum(Layer& l)
{
    std::fill(l.spectrum, l.spectrum + FSOUND_SPECTRUM_SIZE, 0.0f);
}

// One line for the user when there is no sound: which driver was tried, what SDL said and the
// last thing the sound libraries said.
void reportNoDevice(const std::string& lastNoise)
{
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const std::string tried = driver != nullptr && driver[0] != '\0'
                                  ? std::string("the SDL audio driver \"") + driver + "\""
                                  : std::string("SDL's audio drivers (SDL_AUDIODRIVER chooses one)");
    std::string why = SDL_GetError();
    if (!lastNoise.empty())
        why += (why.empty() ? "" : "; ") + lastNoise;
    reportNotice("no sound device: tried " + tried + (why.empty() ? "" : " (" + why + ")") +
                 "; the demo plays without sound");
}

// Fades music out if it plays (null: whatever plays) and waits until the fade has been heard,
// or the time is up. The manual device's caller pulls the frames itself: nothing to wait for.
void fadeOutAndWait(Layer& l, const MusicStream* music)
{
    if (!l.output.isPlaying(music))
        return;
    l.output.fadeOut();
    if (l.manualDevice)
        return;
    const double deadline = l.now() + FADE_WAIT_MS;
    while (l.now() < deadline) {
        const double end = l.output.fadeHeardBy();
        const double cleared = l.output.fadeClearedAt();
        if (!std::isnan(end) && !std::isnan(cleared) && l.now() >= std::max(end, cleared + SINK_MARGIN_MS))
            return;
        SDL_Delay(1);
    }
}

} // namespace

struct FSOUND_STREAM {
    MusicStream music;
};

struct AudioLayer::State : Layer {};

AudioLayer::AudioLayer() : state(new State), current(false)
{
    Layer* none = nullptr;
    current = programLayer.compare_exchange_strong(none, state);
}

AudioLayer::~AudioLayer()
{
    if (current) {
        FSOUND_Close();
        programLayer.store(nullptr);
    }
    delete state;
}

int FSOUND_Init(int mixRate, int, unsigned)
{
    Layer& l = layer();
    if (l.deviceOpen)
        return 1;
    if (mixRate <= 0 || !ownedLayer())
        return 0;
    l.deviceRate = mixRate;
    l.output.reset(mixRate, true);
    SDL_AudioSpec wanted{};
    wanted.freq = mixRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = DEVICE_BUFFER_FRAMES;
    wanted.callback = fillDevice;
    // Without an "obtained" format SDL converts to whatever the hardware takes, so the
    // callback always sees exactly this format.
    // Sound servers list the stream under the program's name rather than "SDL Application"
    // (SDL reads its hints from the environment; a name the user set stays).
    setEnvironmentDefault("SDL_AUDIO_DEVICE_APP_NAME", "vOOk");
    // While SDL tries its drivers the sound libraries complain on standard error (ALSA several
    // lines per missing card): kept off the terminal, the last line goes into the one line
    // reportNoDevice writes.
    std::string lastNoise;
    const bool opened = runCapturingStderr([&l, &wanted] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        l.epoch = SDL_GetTicks();
        if (SDL_OpenAudio(&wanted, nullptr) == 0)
            return true;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }, lastNoise);
    if (!opened) {
        reportNoDevice(lastNoise);
        return 0;
    }
    l.deviceOpen = true;
    SDL_PauseAudio(0);
    return 1;
}

FSOUND_STREAM* FSOUND_Stream_Open(const char* name, unsigned, int, int)
{
    auto* stream = new FSOUND_STREAM;
    if (!stream->music.open(name, layer().deviceRate)) {
        if (!stream->music.problem().empty())
            reportNotice(std::string(name) + ": " + stream->music.problem());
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
    if (!l.output.isPlaying(&stream->music)) {
        // A manual device's caller decodes as it mixes (mixDevice); a real device has the
        // stream's thread decode ahead of it.
        if (!l.manualDevice)
            stream->music.start();
        l.output.play(&stream->music, l.now());
    }
    return 0;
}

void FSOUND_Update()
{
    // Decoding runs on the stream's thread and mixing on the device's; nothing is left here.
}

float* FSOUND_DSP_GetSpectrum()
{
    Layer& l = layer();
    if (!l.deviceOpen || !l.fftUnit.active.load() || !l.output.heardWindow(l.now(), l.window, WINDOW)) {
        zeroSpectrum(l);
        return l.spectrum;
    }
    l.analyser.analyse(l.window, l.spectrum);
    return l.spectrum;
}

int FSOUND_Stream_Close(FSOUND_STREAM* stream)
{
    if (stream == nullptr)
        return 0;
    Layer& l = layer();
    fadeOutAndWait(l, &stream->music);
    l.output.detach(&stream->music);
    delete stream;
    return 1;
}

void FSOUND_Close()
{
    Layer& l = layer();
    if (!l.deviceOpen)
        return;
    fadeOutAndWait(l, nullptr);
    // Returns once the audio thread has stopped.
    if (!l.manualDevice) {
        SDL_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    l.output.detach(nullptr);
    l.manualDevice = false;
    l.clock = nullptr;
    l.deviceOpen = false;
    l.deviceRate = Mp3Decoder::DEFAULT_RATE;
    l.fftUnit.active.store(false);
}

void followClock(std::uint32_t startTicks)
{
    Layer& l = layer();
    if (l.deviceOpen)
        l.output.followClock(static_cast<double>(static_cast<std::int32_t>(startTicks - l.epoch)));
}

bool waitForMusic(double timeoutMs)
{
    Layer& l = layer();
    if (!l.deviceOpen)
        return false;
    // However long the device takes to begin playing (up to the backstop), then the latency.
    const double started = l.now();
    while (!l.manualDevice && !l.output.devicePlays() && l.output.isPlaying(nullptr) &&
           l.now() < started + DEVICE_START_WAIT_MS)
        SDL_Delay(1);
    const double deadline = l.now() + timeoutMs;
    while (l.output.isPlaying(nullptr)) {
        const double heard = l.output.firstHeardAt();
        if (!std::isnan(heard) && l.now() >= heard)
            return true;
        if (l.manualDevice || l.now() >= deadline)
            return false;
        SDL_Delay(1);
    }
    return false;
}

void fadeOutMusic()
{
    layer().output.fadeOut();
}

double musicLatencyMs()
{
    return layer().output.latencyMs();
}

void holdMusic(bool held)
{
    layer().output.hold(held);
}

int FSOUND_Stream_SetTime(FSOUND_STREAM* stream, int ms)
{
    if (stream == nullptr)
        return 0;
    Layer& l = layer();
    MusicStream& music = stream->music;
    const bool playing = l.output.isPlaying(&music);
    if (playing)
        l.output.detach(&music);
    const bool restarted =
        music.restartAt(std::llround(std::max(0, ms) * static_cast<double>(l.deviceRate) / 1000.0));
    if (playing)
        l.output.play(&music, l.now());
    return restarted ? 1 : 0;
}

int openManualDevice(int mixRate, std::function<double()> clock)
{
    Layer& l = layer();
    if (l.deviceOpen)
        return l.manualDevice ? 1 : 0;
    if (mixRate <= 0 || !ownedLayer())
        return 0;
    l.deviceOpen = true;
    l.manualDevice = true;
    l.deviceRate = mixRate;
    l.epoch = 0;
    l.manualMs = 0.0;
    l.clock = std::move(clock);
    l.output.reset(mixRate);
    return 1;
}

void mixDevice(std::uint8_t* buffer, int length)
{
    Layer& l = layer();
    if (!l.manualDevice || buffer == nullptr || length <= 0)
        return;
    const int frames = length / 4;
    std::fill(buffer + 4 * frames, buffer + length, std::uint8_t{0});
    if (MusicStream* music = l.output.playingMusic())
        music->decodeAhead();
    l.output.fill(reinterpret_cast<std::int16_t*>(buffer), frames, l.now());
    l.manualMs += static_cast<double>(frames) * 1000.0 / static_cast<double>(l.deviceRate);
}
