#include "audio/device_output.h"

#include "audio/spectrum_analyser.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double NOT_KNOWN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t HISTORY_MASK = DeviceOutput::HISTORY - 1;

} // namespace

DeviceOutput::DeviceOutput() : history(std::make_unique<std::atomic<float>[]>(HISTORY))
{
    reset(rate);
}

void DeviceOutput::reset(long deviceRate, bool waitForDevice)
{
    rate = deviceRate;
    waitsForDevice = waitForDevice;
    running.store(!waitForDevice);
    filled = false;
    lastFill = 0.0;
    pacedFills = 0;
    timeline = DeviceTimeline(deviceRate);
    playing.store(nullptr);
    for (std::int64_t i = 0; i < HISTORY; ++i)
        history[i].store(0.0f, std::memory_order_relaxed);
    historyWritten.store(0);
    heardOrigin.store(NOT_KNOWN);
    latencyShown.store(-1.0);
}

void DeviceOutput::play(MusicStream* music, double now)
{
    detach(nullptr);
    // fill does not look at these while nothing plays; storing playing publishes them.
    playedAt.store(now);
    dueFrom.store(NOT_KNOWN);
    firstHeard.store(NOT_KNOWN);
    fadeRequested.store(false);
    fadeEnd.store(NOT_KNOWN);
    fadeCleared.store(NOT_KNOWN);
    latencyShown.store(-1.0);
    latency = -1.0;
    fadeDone = 0;
    fillsAfterFade = 0;
    playing.store(music);
}

bool DeviceOutput::isPlaying(const MusicStream* music) const
{
    const MusicStream* current = playing.load();
    return music == nullptr ? current != nullptr : current == music;
}

void DeviceOutput::followClock(double startMs)
{
    // A clock started just after frame 0 was heard (the caller waited for it and took a moment
    // more) leaves the music where it is: moving it would put silence into it, for a picture
    // that then trails the sound by that moment.
    const double heard = firstHeard.load();
    if (!std::isnan(heard) && startMs >= heard && startMs - heard <= FOLLOW_SLACK_MS)
        return;
    dueFrom.store(startMs);
}

void DeviceOutput::hold(bool on)
{
    held.store(on);
}

void DeviceOutput::fadeOut()
{
    fadeRequested.store(true);
}

void DeviceOutput::detach(const MusicStream* music)
{
    MusicStream* current = playing.load();
    if (current == nullptr || (music != nullptr && current != music))
        return;
    playing.store(nullptr);
    // A fill that began before the store may still use the music; one that begins after it
    // sees null (all sequentially consistent). Wait for the first kind to end.
    while (filling.load() != 0)
        std::this_thread::yield();
}

void DeviceOutput::fill(std::int16_t* frames, int frameCount, double now)
{
    filling.fetch_add(1);
    std::fill(frames, frames + 2 * static_cast<std::ptrdiff_t>(frameCount), std::int16_t{0});
    const double heardAt = timeline.handOver(now, frameCount);
    const double bufferMs = static_cast<double>(frameCount) * 1000.0 / static_cast<double>(rate);
    if (filled && now - lastFill >= 0.5 * bufferMs && ++pacedFills == PACED_FILLS)
        running.store(true);
    filled = true;
    lastFill = now;
    MusicStream* music = playing.load();
    if (music != nullptr && !running.load())
        music = nullptr; // silence until the device plays; the music waits
    if (music != nullptr && waitsForDevice && latency < 0.0) {
        // The music's first buffer, on a device that plays: frame 0 starts it, and no sooner
        // than now (a buffer handed over a little late is taken to follow the one before it
        // without a break, but nothing is heard before it is handed over).
        const double start = std::max(heardAt, now);
        latency = start - playedAt.load();
        latencyShown.store(latency);
        double unknown = NOT_KNOWN;
        dueFrom.compare_exchange_strong(unknown, start);
    }
    if (music != nullptr) {
        if (latency < 0.0) {
            // The music's first buffer: frame 0 can be heard one buffer after this one would be,
            // so the music starts inside a buffer, never behind.
            latency = heardAt - now + bufferMs;
            latencyShown.store(latency);
            // Unless followClock said when already (the unknown value is one NaN, bit for bit).
            double unknown = NOT_KNOWN;
            dueFrom.compare_exchange_strong(unknown, playedAt.load() + latency);
        }
        const bool fading = fadeRequested.load();
        if (held.load()) {
            holdSilence(*music, frames, frameCount, heardAt, fading);
        } else {
            holdFaded = false;
            if (!fading || fadeDone < fadeLength())
                placeMusic(*music, frames, frameCount, heardAt);
            if (fading)
                applyFade(frames, frameCount, heardAt, music->ended());
        }
        if (fading) {
            const double end = fadeEnd.load();
            if (heardAt >= end && ++fillsAfterFade == AFTER_FADE_BUFFERS)
                fadeCleared.store(now);
        }
    }
    keepHistory(frames, frameCount);
    heardOrigin.store(timeline.origin());
    filling.fetch_sub(1);
}

void DeviceOutput::placeMusic(MusicStream& music, std::int16_t* frames, int frameCount, double heardAt)
{
    const double perMs = static_cast<double>(rate) / 1000.0;
    // The music frame due when this buffer's first frame is heard.
    std::int64_t due = static_cast<std::int64_t>((heardAt - dueFrom.load()) * perMs);
    std::int64_t i = 0;
    if (due < 0) {
        // Not due yet: silence until it is.
        i = std::min<std::int64_t>(frameCount, -due);
        due = 0;
    }
    if (i == frameCount)
        return;
    const auto tolerance = static_cast<std::int64_t>(LATE_TOLERANCE_MS * perMs);
    FrameRing& ring = music.ring();
    if (ring.available() > 0 && ring.frontPosition() < due - tolerance)
        ring.dropBefore(due); // late: on from where the music should be
    if (ring.available() == 0) {
        // Nothing decoded this far yet: whatever the thread decodes next must be from here on.
        if (!music.ended())
            music.skipTo(due + frameCount - i);
        return;
    }
    const std::int64_t early = ring.frontPosition() - due;
    if (early > tolerance)
        i = std::min<std::int64_t>(frameCount, i + early); // early: silence until it is due
    if (i < frameCount && std::isnan(firstHeard.load()))
        firstHeard.store(heardAt + static_cast<double>(i) / perMs);
    while (i < frameCount) {
        const std::size_t got = ring.pop(frames + 2 * i, static_cast<std::size_t>(frameCount - i));
        if (got == 0)
            break;
        i += static_cast<std::int64_t>(got);
    }
}

void DeviceOutput::holdSilence(MusicStream& music, std::int16_t* frames, int frameCount, double heardAt, bool fading)
{
    if (fading && std::isnan(fadeEnd.load()))
        fadeEnd.store(heardAt); // held: the silence is there already
    if (holdFaded || fading)
        return;
    holdFaded = true;
    const auto length = static_cast<int>(std::min<std::int64_t>(
        frameCount, static_cast<std::int64_t>(HOLD_FADE_MS * static_cast<double>(rate) / 1000.0)));
    placeMusic(music, frames, length, heardAt);
    for (int j = 0; j < length; ++j) {
        const double gain = 0.5 + 0.5 * std::cos(PI * static_cast<double>(j) / static_cast<double>(length));
        for (int c = 0; c < 2; ++c) {
            std::int16_t& sample = frames[2 * j + c];
            sample = static_cast<std::int16_t>(static_cast<double>(sample) * gain);
        }
    }
}

std::int64_t DeviceOutput::fadeLength() const
{
    return static_cast<std::int64_t>(FADE_MS * static_cast<double>(rate) / 1000.0);
}

void DeviceOutput::applyFade(std::int16_t* frames, int frameCount, double heardAt, bool ended)
{
    const std::int64_t length = fadeLength();
    if (std::isnan(fadeEnd.load())) {
        const std::int64_t left = ended ? 0 : std::max<std::int64_t>(0, length - fadeDone);
        fadeEnd.store(heardAt + static_cast<double>(left) * 1000.0 / static_cast<double>(rate));
    }
    // A raised cosine from 1 down to 0, then silence: no corner at either end.
    for (std::int64_t j = 0; j < frameCount; ++j) {
        const std::int64_t k = fadeDone + j;
        const double gain =
            k < length ? 0.5 + 0.5 * std::cos(PI * static_cast<double>(k) / static_cast<double>(length)) : 0.0;
        for (std::int64_t c = 0; c < 2; ++c) {
            std::int16_t& sample = frames[2 * j + c];
            sample = static_cast<std::int16_t>(static_cast<double>(sample) * gain);
        }
    }
    fadeDone += frameCount;
}

void DeviceOutput::keepHistory(const std::int16_t* frames, int frameCount)
{
    const std::int64_t written = historyWritten.load(std::memory_order_relaxed);
    for (std::int64_t i = 0; i < frameCount; ++i)
        history[(written + i) & HISTORY_MASK].store(monoSample(frames[2 * i], frames[2 * i + 1]),
                                                    std::memory_order_relaxed);
    historyWritten.store(written + frameCount, std::memory_order_release);
}

bool DeviceOutput::heardWindow(double now, float* window, int size) const
{
    if (playing.load() == nullptr)
        return false;
    const double origin = heardOrigin.load();
    if (std::isnan(origin))
        return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::int64_t written = historyWritten.load(std::memory_order_acquire);
        const auto heard = static_cast<std::int64_t>((now - origin) * static_cast<double>(rate) / 1000.0);
        // No further back than the history reaches, with room for a fill to write meanwhile.
        const std::int64_t end = std::clamp(heard, written - HISTORY + 2 * size, written);
        const std::int64_t start = end - size;
        for (int i = 0; i < size; ++i) {
            const std::int64_t s = start + i;
            window[i] = s >= 0 ? history[s & HISTORY_MASK].load(std::memory_order_relaxed) : 0.0f;
        }
        // A fill may have overwritten the oldest of them meanwhile (only if this thread stalled).
        if (historyWritten.load(std::memory_order_acquire) - HISTORY <= start)
            return true;
    }
    return false;
}
