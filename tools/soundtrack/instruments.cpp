/*
 * Renders notes by running a sample loop over oscillators or noise, mostly through a filter,
 * shaping the result with an envelope and adding it to the buffer. Oscillators, filters and noise
 * are local to a call, so notes share nothing but the output, where overlapping ones sum. The
 * start is rounded to a sample once and the loop counts from there; samples past the end of the
 * buffer are dropped by add. Struck sounds have a fixed length, while held notes run for their
 * length plus a release.
 */
#include "instruments.h"

#include <cmath>

namespace {

// Equal-power pan gains for pan -1..1.
void panGains(float pan, float& l, float& r)
{
    // Pan -1..1 maps to 0..90 degrees, so the squared gains sum to 1: the centre gives 0.707 on
    // both sides and -1 gives 1 and 0.
    const float angle = (pan + 1.0f) * PI / 4.0f;
    l = std::cos(angle);
    r = std::sin(angle);
}

// Every hit gets its own noise, seeded from its start sample, so the same score always
// makes the same sound.
std::uint32_t seedFor(double time, std::uint32_t salt)
{
    // The unsigned product wraps, which is well defined. The salt keeps different sounds that
    // start on the same sample from sharing one noise sequence.
    return static_cast<std::uint32_t>(sampleAt(time)) * 2654435761u + salt;
}

} // namespace

void kick(StereoBuffer& out, double time, float level)
{
    const std::int64_t start = sampleAt(time);
    const int length = SAMPLE_RATE * 45 / 100;
    Sine body;
    Noise click(seedFor(time, 1));
    Filter clickFilter;
    for (int i = 0; i < length; ++i) {
        const float t = static_cast<float>(i) / SAMPLE_RATE;
        // The pitch drops from 164 Hz to 44 Hz; after 30 ms it is near 88 Hz. The fast fall makes
        // the thump.
        const float frequency = 44.0f + 120.0f * std::exp(-t / 0.03f);
        float v = body.next(frequency) * strike(t, 0.001f, 0.3f);
        // Band-passed noise around 3 kHz lasts only a few milliseconds and marks the attack, which
        // the low body alone would leave dull.
        v += clickFilter.process(click.next(), 3000.0f, 0.7f).band * strike(t, 0.0005f, 0.004f) * 0.6f;
        // A soft clip gives the body some harmonics without losing the low end.
        v = std::tanh(1.6f * v) / std::tanh(1.6f);
        out.add(start + i, level * v, level * v);
    }
}

void snare(StereoBuffer& out, double time, float level)
{
    const std::int64_t start = sampleAt(time);
    const int length = SAMPLE_RATE * 35 / 100;
    Sine body;
    Sine low;
    Noise noise(seedFor(time, 2));
    Filter noiseFilter;
    for (int i = 0; i < length; ++i) {
        const float t = static_cast<float>(i) / SAMPLE_RATE;
        // Both tones start 20 percent sharp and settle within a few hundredths of a second: the
        // body goes from 419 Hz to 349.2 Hz.
        const float pitch = 1.0f + 0.2f * std::exp(-t / 0.012f);
        float v = 0.8f * body.next(349.2f * pitch) * strike(t, 0.001f, 0.1f);
        v += 0.45f * low.next(185.0f * pitch) * strike(t, 0.001f, 0.05f);
        // One call supplies both outputs used below; a second call for the same sample would
        // advance the filter state twice.
        const Filter::Output n = noiseFilter.process(noise.next(), 3500.0f, 0.6f);
        v += 0.7f * (n.band + 0.5f * n.high) * strike(t, 0.001f, 0.11f);
        out.add(start + i, level * v, level * v);
    }
}

void hat(StereoBuffer& out, double time, float level, bool open, float pan)
{
    const std::int64_t start = sampleAt(time);
    const float decay = open ? 0.16f : 0.022f;
    // Six time constants take the envelope down to about 0.0025, or -52 dB, so the cut is hard to
    // hear. An open hat lasts 0.96 s and a closed one 0.132 s.
    const int length = static_cast<int>(SAMPLE_RATE * decay * 6.0f);
    Noise noise(seedFor(time, open ? 3u : 4u));
    Filter filter;
    float l;
    float r;
    panGains(pan, l, r);
    for (int i = 0; i < length; ++i) {
        const float t = static_cast<float>(i) / SAMPLE_RATE;
        const float v = filter.process(noise.next(), 8000.0f, 0.9f).high * strike(t, 0.0005f, decay);
        out.add(start + i, level * l * v, level * r * v);
    }
}

void crash(StereoBuffer& out, double time, float level)
{
    const std::int64_t start = sampleAt(time);
    const int length = SAMPLE_RATE * 3;
    // Separate noise for each side makes the channels uncorrelated, so the crash sounds wide
    // instead of sitting in the centre.
    Noise left(seedFor(time, 5));
    Noise right(seedFor(time, 6));
    Filter filterL;
    Filter filterR;
    for (int i = 0; i < length; ++i) {
        const float t = static_cast<float>(i) / SAMPLE_RATE;
        // The exponential alone would still be at about 0.023 after 3 s; the linear factor brings
        // it to zero there and avoids a click.
        const float env = strike(t, 0.002f, 0.8f) * (1.0f - t / 3.0f);
        const float l = filterL.process(left.next(), 5000.0f, 0.8f).high;
        const float r = filterR.process(right.next(), 5000.0f, 0.8f).high;
        out.add(start + i, level * env * l, level * env * r);
    }
}

void riser(StereoBuffer& out, double time, double length, float level)
{
    const std::int64_t start = sampleAt(time);
    const std::int64_t frames = sampleAt(length);
    Noise noise(seedFor(time, 7));
    Filter filter;
    // A length that rounds to zero frames skips the loop, so the division by frames is never
    // reached.
    for (std::int64_t i = 0; i < frames; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(frames);
        // The sweep is even in pitch, not in Hz: 300 Hz at the start, 1500 Hz halfway and 7500 Hz
        // at the end.
        const float cutoff = 300.0f * std::pow(25.0f, u);
        const float v = filter.process(noise.next(), cutoff, 3.0f).band * u * u;
        // The noise swings between the sides three times, faster and faster because the phase
        // follows u squared. The two gains always sum to 1.
        const float swirl = 0.5f + 0.5f * std::sin(2.0f * PI * 3.0f * u * u);
        out.add(start + i, level * v * swirl, level * v * (1.0f - swirl));
    }
}

void bass(StereoBuffer& out, double time, double length, int note, float level, float bright)
{
    const std::int64_t start = sampleAt(time);
    const float release = 0.02f;
    // The loop has to cover the release as well, or the note would be cut off at full level.
    const auto frames = static_cast<int>((length + release) * SAMPLE_RATE);
    const float frequency = noteFrequency(static_cast<float>(note));
    Saw saw;
    Sine sub;
    Filter filter;
    for (int i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / SAMPLE_RATE;
        // With bright 0 the cutoff falls from 580 to 180 Hz; with bright 1 it falls from 2680 to
        // 480 Hz.
        const float cutoff = 180.0f + (400.0f + 1800.0f * bright) * std::exp(-t / 0.09f) + 300.0f * bright;
        float v = filter.process(saw.next(frequency), cutoff, 1.4f).low;
        // The sine bypasses the filter, so the fundamental keeps its weight however dark the saw
        // becomes.
        v += 0.6f * sub.next(frequency);
        v *= gate(t, static_cast<float>(length), 0.003f, release);
        out.add(start + i, level * v, level * v);
    }
}

void subBass(StereoBuffer& out, double time, double length, int note, float level)
{
    const std::int64_t start = sampleAt(time);
    const float release = 0.4f;
    const auto frames = static_cast<int>((length + release) * SAMPLE_RATE);
    const float frequency = noteFrequency(static_cast<float>(note));
    Sine sine;
    Sine octave;
    for (int i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / SAMPLE_RATE;
        // The quieter octave helps low notes to be heard on small speakers: note 38 is 73.4 Hz and
        // gets a partial at 146.8 Hz.
        const float v = (sine.next(frequency) + 0.3f * octave.next(2.0f * frequency)) * gate(t, static_cast<float>(length), 0.05f, release);
        out.add(start + i, level * v, level * v);
    }
}

void pad(StereoBuffer& out, double time, double length, const int* notes, int count, float level, float cutoff)
{
    const std::int64_t start = sampleAt(time);
    const float attack = 0.35f;
    const float release = 0.9f;
    const auto frames = static_cast<int>((length + release) * SAMPLE_RATE);
    for (int n = 0; n < count; ++n) {
        const float frequency = noteFrequency(static_cast<float>(notes[n]));
        // Different starting phases keep the saws from jumping together at the onset. They must
        // stay below 1, as they do for four notes: the highest is 0.94, for right at n = 3.
        Saw left(0.13f * n);
        Saw right(0.61f + 0.11f * n);
        Saw centre(0.37f + 0.07f * n);
        Filter filterL;
        Filter filterR;
        for (int i = 0; i < frames; ++i) {
            const float t = static_cast<float>(i) / SAMPLE_RATE;
            const float env = gate(t, static_cast<float>(length), attack, release) * 0.3f;
            // The centre saw is advanced once per sample and shared by both sides, which holds the
            // detuned outer saws together.
            const float c = centre.next(frequency);
            const float l = left.next(frequency * 0.9965f) + 0.5f * c;
            const float r = right.next(frequency * 1.0035f) + 0.5f * c;
            // The cutoff drifts by 15 percent either way over four seconds; adding n radians makes
            // the notes drift apart from each other.
            const float wobble = cutoff * (1.0f + 0.15f * std::sin(2.0f * PI * 0.25f * t + n));
            out.add(start + i, level * env * filterL.process(l, wobble, 0.8f).low,
                    level * env * filterR.process(r, wobble, 0.8f).low);
        }
    }
}

void lead(StereoBuffer& out, double time, double length, int note, float level, float pan)
{
    const std::int64_t start = sampleAt(time);
    const float release = 0.08f;
    const auto frames = static_cast<int>((length + release) * SAMPLE_RATE);
    const float frequency = noteFrequency(static_cast<float>(note));
    Saw a(0.0f);
    Saw b(0.5f);
    Square square;
    Filter filter;
    float l;
    float r;
    panGains(pan, l, r);
    for (int i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / SAMPLE_RATE;
        // Vibrato is absent for the first 0.15 s and reaches its full 0.4 percent at 0.4 s, so
        // short notes stay steady.
        const float depth = 0.004f * std::min(1.0f, std::max(0.0f, (t - 0.15f) * 4.0f));
        const float f = frequency * (1.0f + depth * std::sin(2.0f * PI * 5.5f * t));
        // The oscillators accumulate phase, so changing f on every sample bends the pitch without
        // jumps in the waveform.
        const float raw = 0.5f * a.next(f * 0.996f) + 0.5f * b.next(f * 1.004f) + 0.35f * square.next(f);
        const float cutoff = 2200.0f + 2500.0f * std::exp(-t / 0.12f);
        const float v = filter.process(raw, cutoff, 1.0f).low * gate(t, static_cast<float>(length), 0.006f, release);
        out.add(start + i, level * l * v, level * r * v);
    }
}

void pluck(StereoBuffer& out, double time, int note, float level, float cutoff, float pan)
{
    const std::int64_t start = sampleAt(time);
    const int frames = SAMPLE_RATE * 4 / 10;
    const float frequency = noteFrequency(static_cast<float>(note));
    Saw saw;
    Filter filter;
    float l;
    float r;
    panGains(pan, l, r);
    for (int i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / SAMPLE_RATE;
        // The filter closes much faster than the note fades: a cutoff of 2000 starts at 4500 Hz
        // and falls towards 500 Hz.
        const float f = cutoff * (0.25f + 2.0f * std::exp(-t / 0.05f));
        const float v = filter.process(saw.next(frequency), f, 1.2f).low * strike(t, 0.002f, 0.16f);
        out.add(start + i, level * l * v, level * r * v);
    }
}

void bell(StereoBuffer& out, double time, int note, float level, float pan)
{
    const std::int64_t start = sampleAt(time);
    const int frames = SAMPLE_RATE * 25 / 10;
    const float frequency = noteFrequency(static_cast<float>(note));
    Sine modulator;
    // The carrier keeps its own phase because Sine::next has no input for the modulation.
    double phase = 0.0;
    float l;
    float r;
    panGains(pan, l, r);
    for (int i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / SAMPLE_RATE;
        // The modulation fades twice as fast as the loudness, so the bell starts bright and ends
        // close to a plain sine.
        const float index = 2.5f * std::exp(-t / 0.35f);
        // A ratio of 3.5 is not a whole number, which puts partials off the harmonic series and
        // gives the metallic tone.
        const float m = modulator.next(frequency * 3.5f) * index;
        const float v = static_cast<float>(std::sin(2.0 * 3.141592653589793 * phase + m)) * strike(t, 0.002f, 0.7f);
        phase += static_cast<double>(frequency) / SAMPLE_RATE;
        phase -= std::floor(phase);
        out.add(start + i, level * l * v, level * r * v);
    }
}
