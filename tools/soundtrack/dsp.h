#pragma once
// Building blocks of the synthesiser: stereo buffers, oscillators, noise, a state-variable
// filter, and the two effects of the mix (a feedback-delay reverb and a ping-pong echo).
// Everything runs at 44,100 samples per second in single precision and is deterministic.

#include <cstdint>
#include <vector>

constexpr int SAMPLE_RATE = 44100;
constexpr float PI = 3.14159265f;

// Frequency of MIDI note n (69 = A4 = 440 Hz).
float noteFrequency(float note);

// Sample index of a time in seconds, rounded to the nearest sample.
std::int64_t sampleAt(double seconds);

// Two channels of samples; adding past the end is ignored.
class StereoBuffer {
public:
    explicit StereoBuffer(std::int64_t frames);
    std::int64_t frames() const { return static_cast<std::int64_t>(left.size()); }
    void add(std::int64_t index, float l, float r)
    {
        if (index >= 0 && index < frames()) {
            left[static_cast<std::size_t>(index)] += l;
            right[static_cast<std::size_t>(index)] += r;
        }
    }
    std::vector<float> left;
    std::vector<float> right;
};

// White noise in [-1, 1) from a seeded xorshift generator.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state(seed != 0 ? seed : 1u) {}
    float next();

private:
    std::uint32_t state;
};

// Band-limited sawtooth (polyBLEP), -1..1; phase 0..1.
class Saw {
public:
    explicit Saw(float phase = 0.0f) : phase(phase) {}
    float next(float frequency);

private:
    float phase;
};

// Band-limited square (polyBLEP), -1..1.
class Square {
public:
    float next(float frequency);

private:
    float phase = 0.0f;
};

// Sine by phase accumulation, so the frequency may glide.
class Sine {
public:
    float next(float frequency);

private:
    double phase = 0.0;
};

// Trapezoidal state-variable filter: one call gives low, band and high pass together.
class Filter {
public:
    struct Output {
        float low;
        float band;
        float high;
    };
    // cutoff in Hz (clamped below Nyquist), q >= 0.5 (0.707 is flat).
    Output process(float input, float cutoff, float q);

private:
    float ic1 = 0.0f;
    float ic2 = 0.0f;
};

// Linear attack, then exponential fall with time constant `decay`: the shape of a struck note.
float strike(float t, float attack, float decay);
// A held note: linear attack, full level while gated (t < length), then a linear release.
float gate(float t, float length, float attack, float release);

// Adds to `out` the stereo reverb of `send`: eight feedback delays mixed through a Householder
// matrix, damped by one-pole lowpasses; `size` scales the delay lengths, `decay` is the RT60 in seconds.
void addReverb(const StereoBuffer& send, StereoBuffer& out, float size, float decay, float level);

// Adds to `out` an echo of `send` bouncing between the channels every `delay` seconds.
void addPingPong(const StereoBuffer& send, StereoBuffer& out, float delay, float feedback, float level);
