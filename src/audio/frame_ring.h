#pragma once
// A single-producer, single-consumer queue of decoded music: 16-bit stereo frames, each with
// its position in the music (frames from its start, at the device rate). The feeder thread
// decodes ahead into it and the device callback only copies out of it. Lock-free: each side
// owns one index and publishes it with release/acquire ordering, so neither side ever waits.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class FrameRing {
public:
    static constexpr std::size_t CAPACITY = std::size_t{1} << 16; // frames: 1.49 s at 44,100 Hz

    FrameRing();
    FrameRing(const FrameRing&) = delete;
    FrameRing& operator=(const FrameRing&) = delete;

    // Producer side: room left, in frames.
    std::size_t space() const;
    // Appends min(count, space()) interleaved frames; the first is at music position `position`,
    // each next one a frame later. Positions only ever grow. Returns the frames appended.
    std::size_t push(const std::int16_t* frames, std::size_t count, std::int64_t position);

    // Consumer side: frames waiting.
    std::size_t available() const;
    // Position of the oldest frame; only when available() > 0.
    std::int64_t frontPosition() const;
    // Moves up to count frames from the front into out (interleaved) and returns how many; stops
    // before a frame that does not follow its predecessor (where the feeder jumped ahead).
    std::size_t pop(std::int16_t* out, std::size_t count);
    // Removes the frames before music position `position`; returns how many.
    std::size_t dropBefore(std::int64_t position);

private:
    std::unique_ptr<std::int16_t[]> samples;    // 2 * CAPACITY, slot i at [2 * i, 2 * i + 1]
    std::unique_ptr<std::int64_t[]> positions;  // CAPACITY, slot i's music position
    std::atomic<std::size_t> head{0};            // frames ever pushed; written by the producer
    std::atomic<std::size_t> tail{0};            // frames ever removed; written by the consumer
};
