/*
 * Produces audio one sample at a time from phases, noise and past samples. The oscillators, noise
 * and filter carry state from call to call, so a voice needs its own objects and one call per
 * output sample, in order. The two envelopes depend only on the time since the note began. The
 * effects run over whole buffers: they read a send and add to the output, leaving the dry signal
 * in place.
 */
#include "dsp.h"

#include <algorithm>
#include <cmath>

float noteFrequency(float note)
{
    return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

std::int64_t sampleAt(double seconds)
{
    // Halves round away from zero: 0.125 s is 5512.5 samples and gives 5513.
    return static_cast<std::int64_t>(std::llround(seconds * SAMPLE_RATE));
}

StereoBuffer::StereoBuffer(std::int64_t frames)
    : left(static_cast<std::size_t>(frames), 0.0f), right(static_cast<std::size_t>(frames), 0.0f)
{
}

float Noise::next()
{
    // These steps never turn a nonzero state into zero, while zero would repeat forever; hence the
    // constructor replaces seed 0.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The top 24 bits fit a float exactly: 0 gives -1 and 16777215 gives just under 1.
    return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
}

namespace {

// The polyBLEP correction around a discontinuity at phase 0 (t phase, dt phase step).
float polyBlep(float t, float dt)
{
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

} // namespace

float Saw::next(float frequency)
{
    const float dt = frequency / SAMPLE_RATE;
    // At phase 0 the plain ramp and the correction are both -1, so the output is 0, halfway
    // through the jump.
    const float value = 2.0f * phase - 1.0f - polyBlep(phase, dt);
    phase += dt;
    phase -= std::floor(phase);
    return value;
}

float Square::next(float frequency)
{
    const float dt = frequency / SAMPLE_RATE;
    float value = phase < 0.5f ? 1.0f : -1.0f;
    value += polyBlep(phase, dt);
    // The falling edge at phase 0.5 needs the opposite correction, so a half-cycle shift brings
    // that edge to 0.
    float shifted = phase + 0.5f;
    shifted -= std::floor(shifted);
    value -= polyBlep(shifted, dt);
    phase += dt;
    phase -= std::floor(phase);
    return value;
}

float Sine::next(float frequency)
{
    const float value = static_cast<float>(std::sin(2.0 * 3.141592653589793 * phase));
    phase += static_cast<double>(frequency) / SAMPLE_RATE;
    phase -= std::floor(phase);
    return value;
}

Filter::Output Filter::process(float input, float cutoff, float q)
{
    // The tangent grows without bound towards half the sample rate, so the cutoff stops at 19845
    // Hz.
    const float fc = std::min(cutoff, SAMPLE_RATE * 0.45f);
    const float g = std::tan(PI * fc / SAMPLE_RATE);
    const float k = 1.0f / q;
    const float a1 = 1.0f / (1.0f + g * (g + k));
    const float a2 = g * a1;
    const float a3 = g * a2;
    const float v3 = input - ic2;
    const float v1 = a1 * ic1 + a2 * v3;
    const float v2 = ic2 + a2 * ic1 + a3 * v3;
    // The integrator states change only after v1 and v2 have both been computed from the old ones.
    ic1 = 2.0f * v1 - ic1;
    ic2 = 2.0f * v2 - ic2;
    return {v2, v1, input - k * v1 - v2};
}

float strike(float t, float attack, float decay)
{
    if (t < 0.0f)
        return 0.0f;
    if (t < attack)
        return t / attack;
    return std::exp(-(t - attack) / decay);
}

float gate(float t, float length, float attack, float release)
{
    // With a zero release this test catches every t from length on, so the division below never
    // sees zero.
    if (t < 0.0f || t >= length + release)
        return 0.0f;
    const float rise = attack > 0.0f ? std::min(1.0f, t / attack) : 1.0f;
    if (t < length)
        return rise;
    // Keeping rise in the product lets a note shorter than its attack fade from the level it
    // reached instead of jumping to 1.
    return rise * (1.0f - (t - length) / release);
}

void addReverb(const StereoBuffer& send, StereoBuffer& out, float size, float decay, float level)
{
    // Mutually prime lengths in samples, about 30 to 80 ms at size 1.
    const int lengths[8] = {1327, 1559, 1801, 2053, 2351, 2687, 3011, 3517};
    std::vector<float> lines[8];
    std::size_t positions[8] = {};
    float gains[8];
    float damp[8] = {};
    for (int i = 0; i < 8; ++i) {
        // At size 1.3 the first line holds 1725 samples; with a decay of 2.2 s its gain is about
        // 0.88.
        const int n = std::max(1, static_cast<int>(lengths[i] * size));
        lines[i].assign(static_cast<std::size_t>(n), 0.0f);
        // Gain per pass so that the line falls by 60 dB in `decay` seconds.
        gains[i] = std::pow(10.0f, -3.0f * n / (decay * SAMPLE_RATE));
    }
    for (std::int64_t s = 0; s < out.frames(); ++s) {
        const std::size_t u = static_cast<std::size_t>(s);
        float taps[8];
        float sum = 0.0f;
        // All taps are read before any line is written, because each line's feedback needs the sum
        // of all eight.
        for (int i = 0; i < 8; ++i) {
            taps[i] = lines[i][positions[i]];
            sum += taps[i];
        }
        out.left[u] += level * (taps[0] + taps[2] + taps[4] + taps[6]) * 0.5f;
        out.right[u] += level * (taps[1] + taps[3] + taps[5] + taps[7]) * 0.5f;
        const float inL = send.left[u];
        const float inR = send.right[u];
        for (int i = 0; i < 8; ++i) {
            // Householder feedback: each line gets its own tap minus a quarter of the sum.
            const float feedback = (taps[i] - 0.25f * sum) * gains[i];
            // The lowpass sits inside the loop, so high frequencies lose more on each pass and die
            // away sooner.
            damp[i] += 0.35f * (feedback - damp[i]);
            lines[i][positions[i]] = damp[i] + (i % 2 == 0 ? inL : inR);
            positions[i] = (positions[i] + 1) % lines[i].size();
        }
    }
}

void addPingPong(const StereoBuffer& send, StereoBuffer& out, float delay, float feedback, float level)
{
    const std::int64_t d = sampleAt(delay);
    std::vector<float> echoL(static_cast<std::size_t>(out.frames()), 0.0f);
    std::vector<float> echoR(static_cast<std::size_t>(out.frames()), 0.0f);
    // Nothing echoes before one delay has passed. With feedback 0.4, a mono impulse of 1 returns
    // left at 1, right at 0.4, then left at 0.16, before level is applied.
    for (std::int64_t s = d; s < out.frames(); ++s) {
        const std::size_t u = static_cast<std::size_t>(s);
        const std::size_t p = static_cast<std::size_t>(s - d);
        // The mono input enters on the left; each repeat crosses to the other side.
        echoL[u] = 0.5f * (send.left[p] + send.right[p]) + feedback * echoR[p];
        echoR[u] = feedback * echoL[p];
        out.left[u] += level * echoL[u];
        out.right[u] += level * echoR[u];
    }
}
