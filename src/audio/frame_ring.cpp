/*
 * Passes stereo frames and their positions through a circular buffer. head and tail only count up:
 * their difference is the fill level, and their low bits pick the slot. push fills slots before
 * moving head, while pop and dropBefore finish reading before moving tail, so neither side touches
 * a slot the other still uses.
 */
#include "audio/frame_ring.h"

#include <algorithm>

namespace {
// Works as a remainder only because CAPACITY is a power of two: index 65536 lands on slot 0.
constexpr std::size_t MASK = FrameRing::CAPACITY - 1;
} // namespace

FrameRing::FrameRing()
    : samples(std::make_unique<std::int16_t[]>(2 * CAPACITY)), positions(std::make_unique<std::int64_t[]>(CAPACITY))
{
}

std::size_t FrameRing::space() const
{
    // The acquire pairs with the consumer's release of tail, so slots counted as free have already
    // been copied out.
    return CAPACITY - (head.load(std::memory_order_relaxed) - tail.load(std::memory_order_acquire));
}

std::size_t FrameRing::push(const std::int16_t* frames, std::size_t count, std::int64_t position)
{
    const std::size_t h = head.load(std::memory_order_relaxed);
    const std::size_t n = std::min(count, space());
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t slot = (h + i) & MASK;
        samples[2 * slot] = frames[2 * i];
        samples[2 * slot + 1] = frames[2 * i + 1];
        positions[slot] = position + static_cast<std::int64_t>(i);
    }
    head.store(h + n, std::memory_order_release);
    return n;
}

std::size_t FrameRing::available() const
{
    return head.load(std::memory_order_acquire) - tail.load(std::memory_order_relaxed);
}

std::int64_t FrameRing::frontPosition() const
{
    return positions[tail.load(std::memory_order_relaxed) & MASK];
}

std::size_t FrameRing::pop(std::int16_t* out, std::size_t count)
{
    const std::size_t t = tail.load(std::memory_order_relaxed);
    const std::size_t n = std::min(count, available());
    std::size_t i = 0;
    for (; i < n; ++i) {
        const std::size_t slot = (t + i) & MASK;
        // Positions 10, 11, 50 give two frames; the next call starts at 50, as its first frame is
        // exempt from the check.
        if (i > 0 && positions[slot] != positions[(t + i - 1) & MASK] + 1)
            break;
        out[2 * i] = samples[2 * slot];
        out[2 * i + 1] = samples[2 * slot + 1];
    }
    tail.store(t + i, std::memory_order_release);
    return i;
}

std::size_t FrameRing::dropBefore(std::int64_t position)
{
    const std::size_t t = tail.load(std::memory_order_relaxed);
    const std::size_t n = available();
    // Positions grow along the ring: find the first one at or past `position`.
    std::size_t low = 0;
    std::size_t high = n;
    // With positions 5, 6, 9 and position 7, low ends at 2; if all are earlier, it ends at n and
    // the ring empties.
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (positions[(t + mid) & MASK] < position)
            low = mid + 1;
        else
            high = mid;
    }
    tail.store(t + low, std::memory_order_release);
    return low;
}
