#include "mixdown.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double FADE_SECONDS = 2.0;

// Multiplies a bus by 1 - depth * exp(-(t - kick) / 0.12) after each kick: the pump that
// lets the kick through.
void duck(StereoBuffer& bus, const std::vector<double>& kicks, float depth)
{
    // A single forward pass over the kicks needs their times in ascending order.
    std::size_t next = 0;
    // A kick far in the past makes the exponential vanish, so the gain is 1 until the first real
    // kick.
    double last = -1000.0;
    for (std::int64_t s = 0; s < bus.frames(); ++s) {
        const double t = static_cast<double>(s) / SAMPLE_RATE;
        while (next < kicks.size() && kicks[next] <= t)
            last = kicks[next++];
        // With depth 0.65 the gain is 0.35 on the kick and back to about 0.76 after 0.12 s.
        const float g = 1.0f - depth * static_cast<float>(std::exp(-(t - last) / 0.12));
        bus.left[static_cast<std::size_t>(s)] *= g;
        bus.right[static_cast<std::size_t>(s)] *= g;
    }
}

// out += a * k.
void accumulate(StereoBuffer& out, const StereoBuffer& a, float k)
{
    // The output's length drives the loop, so the source must be at least as long.
    for (std::size_t i = 0; i < out.left.size(); ++i) {
        out.left[i] += a.left[i] * k;
        out.right[i] += a.right[i] * k;
    }
}

// Scales every bus by the bars' gains, gliding from one bar's gain to the next over the
// last 50 ms before the bar line, so the dynamics never click.
void applyBarGains(Buses& buses)
{
    StereoBuffer* all[] = {&buses.drums, &buses.wetDrums, &buses.bass, &buses.pads, &buses.leads};
    const std::vector<float>& gains = buses.barGains;
    const std::int64_t barFrames = sampleAt(BAR_SECONDS);
    const std::int64_t glide = sampleAt(0.05);
    for (std::int64_t s = 0; s < buses.drums.frames(); ++s) {
        const auto bar = static_cast<std::size_t>(s / barFrames);
        // Bars beyond the list use the last gain; the list must not be empty, or size() - 1 would
        // wrap.
        const float here = gains[std::min(bar, gains.size() - 1)];
        const float next = gains[std::min(bar + 1, gains.size() - 1)];
        const std::int64_t toLine = barFrames - s % barFrames;
        // Halfway through a glide from 0.72 to 0.88 the gain is about 0.80. At the bar line the
        // next bar's gain takes over without a step.
        const float g = toLine < glide ? next + (here - next) * static_cast<float>(toLine) / static_cast<float>(glide) : here;
        for (StereoBuffer* bus : all) {
            bus->left[static_cast<std::size_t>(s)] *= g;
            bus->right[static_cast<std::size_t>(s)] *= g;
        }
    }
}

} // namespace

void mixdown(Buses& buses, StereoBuffer& out, float peakDb)
{
    applyBarGains(buses);
    duck(buses.bass, buses.kickTimes, 0.65f);
    duck(buses.pads, buses.kickTimes, 0.55f);
    duck(buses.leads, buses.kickTimes, 0.25f);

    accumulate(out, buses.drums, 1.0f);
    accumulate(out, buses.wetDrums, 1.0f);
    accumulate(out, buses.bass, 1.0f);
    accumulate(out, buses.pads, 1.0f);
    accumulate(out, buses.leads, 1.0f);

    // The echo of the leads, then one reverb for everything wet; the drums bus becomes the send.
    StereoBuffer& send = buses.drums;
    std::fill(send.left.begin(), send.left.end(), 0.0f);
    std::fill(send.right.begin(), send.right.end(), 0.0f);
    accumulate(send, buses.leads, 0.35f);
    addPingPong(send, out, 0.375f, 0.4f, 0.5f);
    std::fill(send.left.begin(), send.left.end(), 0.0f);
    std::fill(send.right.begin(), send.right.end(), 0.0f);
    accumulate(send, buses.wetDrums, 0.25f);
    accumulate(send, buses.pads, 0.3f);
    accumulate(send, buses.leads, 0.3f);
    addReverb(send, out, 1.3f, 2.2f, 0.35f);

    // Gentle saturation on the sum, then the final level.
    const float drive = 1.4f / std::max(1e-6f, peakOf(out, 0.0, SONG_SECONDS));
    for (std::size_t i = 0; i < out.left.size(); ++i) {
        out.left[i] = std::tanh(out.left[i] * drive);
        out.right[i] = std::tanh(out.right[i] * drive);
    }
    // The last two seconds fade to silence, reached at the end, when the picture goes black.
    const std::int64_t fadeStart = sampleAt(SONG_SECONDS - FADE_SECONDS);
    for (std::int64_t s = fadeStart; s < out.frames(); ++s) {
        const float g = 1.0f - static_cast<float>(s - fadeStart) / static_cast<float>(out.frames() - fadeStart);
        out.left[static_cast<std::size_t>(s)] *= g;
        out.right[static_cast<std::size_t>(s)] *= g;
    }
    const float scale = std::pow(10.0f, peakDb / 20.0f) / std::max(1e-6f, peakOf(out, 0.0, SONG_SECONDS));
    for (std::size_t i = 0; i < out.left.size(); ++i) {
        out.left[i] *= scale;
        out.right[i] *= scale;
    }
}

float peakOf(const StereoBuffer& audio, double from, double to)
{
    // The range is clamped to the buffer, and an empty one gives 0.
    const std::int64_t a = std::max<std::int64_t>(0, sampleAt(from));
    const std::int64_t b = std::min(audio.frames(), sampleAt(to));
    float peak = 0.0f;
    for (std::int64_t s = a; s < b; ++s)
        peak = std::max({peak, std::fabs(audio.left[static_cast<std::size_t>(s)]),
                         std::fabs(audio.right[static_cast<std::size_t>(s)])});
    return peak;
}

float rmsOf(const StereoBuffer& audio, double from, double to)
{
    const std::int64_t a = std::max<std::int64_t>(0, sampleAt(from));
    const std::int64_t b = std::min(audio.frames(), sampleAt(to));
    // Summing in double keeps small squares from being lost against a large running total.
    double sum = 0.0;
    for (std::int64_t s = a; s < b; ++s) {
        const double l = audio.left[static_cast<std::size_t>(s)];
        const double r = audio.right[static_cast<std::size_t>(s)];
        sum += l * l + r * r;
    }
    // The factor 2 averages over both channels: a constant 1 on one side and silence on the other
    // gives 0.707.
    return b > a ? static_cast<float>(std::sqrt(sum / (2.0 * static_cast<double>(b - a)))) : 0.0f;
}
