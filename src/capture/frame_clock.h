#pragma once
// The capture's fixed-rate clock, portable (the web build links it too): frame rates as exact
// fractions, the demo time of frame k, and which frames of the timeline a time span writes.

#include <cstdint>

// Frames per second as the exact fraction num / den, both 1..1,000,000.
struct FrameRate {
    std::int64_t num = 60;
    std::int64_t den = 1;
};

// Reads "60", "60000/1001" or "29.97"; false unless the result is a positive fraction.
bool parseFrameRate(const char* text, FrameRate& rate);

// Demo time of frame k: k * den / num in double precision, rounded once to a float.
float frameTime(std::int64_t k, const FrameRate& rate);

// Frames 0 .. end - 1 are rendered, frames first .. end - 1 written (none when first == end).
// Frame k is written when float(from) <= frameTime(k) <= float(to): the bounds are rounded
// to floats like the frame times, so --from 0.1 includes the frame whose time is 0.1f.
struct FrameRange {
    std::int64_t first = 0;
    std::int64_t end = 0;
};
FrameRange captureRange(const FrameRate& rate, double from, double to);
