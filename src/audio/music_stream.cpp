#include "audio/music_stream.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

// Frames decoded at a time: 46 ms of music at 44,100 Hz, about half a millisecond of work.
constexpr std::size_t BLOCK_FRAMES = 2048;
// How often the thread looks at the ring while it is full.
constexpr std::chrono::milliseconds POLL{5};

} // namespace

MusicStream::~MusicStream()
{
    stop();
}

bool MusicStream::open(const char* file, long outputRate)
{
    path = file != nullptr ? file : "";
    rate = outputRate;
    return decoder.open(file, outputRate);
}

void MusicStream::start()
{
    if (thread.joinable() || decodedAll.load(std::memory_order_relaxed))
        return;
    std::vector<std::int16_t> block(2 * BLOCK_FRAMES);
    if (decodeBlock(block))
        thread = std::thread([this] { feed(); });
}

void MusicStream::stop()
{
    {
        std::lock_guard<std::mutex> guard(wakeLock);
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void MusicStream::decodeAhead()
{
    std::vector<std::int16_t> block(2 * BLOCK_FRAMES);
    while ((frames.space() >= BLOCK_FRAMES || skipTarget.load(std::memory_order_relaxed) > decoded) &&
           !decodedAll.load(std::memory_order_relaxed) && decodeBlock(block)) {
    }
}

void MusicStream::skipTo(std::int64_t position)
{
    std::int64_t known = skipTarget.load(std::memory_order_relaxed);
    while (position > known && !skipTarget.compare_exchange_weak(known, position, std::memory_order_relaxed)) {
    }
}

bool MusicStream::waitForWork()
{
    std::unique_lock<std::mutex> lock(wakeLock);
    while (!stopping) {
        if (frames.space() >= BLOCK_FRAMES || skipTarget.load(std::memory_order_relaxed) > decoded)
            return true;
        wake.wait_for(lock, POLL);
    }
    return false;
}

void MusicStream::feed()
{
    std::vector<std::int16_t> block(2 * BLOCK_FRAMES);
    while (waitForWork() && decodeBlock(block)) {
    }
}

bool MusicStream::decodeBlock(std::vector<std::int16_t>& block)
{
    // Behind where the device wants to be: decode and discard up to there.
    const std::int64_t target = skipTarget.load(std::memory_order_relaxed);
    bool more = true;
    while (more && decoded < target) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(BLOCK_FRAMES, target - decoded));
        const std::size_t got = decoder.read(block.data(), want);
        decoded += static_cast<std::int64_t>(got);
        more = got == want;
    }
    const std::size_t want = more ? std::min(BLOCK_FRAMES, frames.space()) : 0;
    const std::size_t got = want > 0 ? decoder.read(block.data(), want) : 0;
    frames.push(block.data(), got, decoded);
    decoded += static_cast<std::int64_t>(got);
    if (!more || got < want) {
        decodedAll.store(true, std::memory_order_release);
        return false;
    }
    return true;
}

bool MusicStream::restartAt(std::int64_t position)
{
    const bool wasRunning = thread.joinable();
    stop();
    {
        std::lock_guard<std::mutex> guard(wakeLock);
        stopping = false;
    }
    // Empty now, so the positions may start lower again.
    frames.dropBefore(std::numeric_limits<std::int64_t>::max());
    decoded = 0;
    skipTarget.store(std::max<std::int64_t>(0, position), std::memory_order_relaxed);
    decodedAll.store(false, std::memory_order_release);
    if (!decoder.open(path.c_str(), rate)) {
        decodedAll.store(true, std::memory_order_release);
        return false;
    }
    // The thread does the skipping: a seek far into the music costs the caller nothing.
    if (wasRunning)
        thread = std::thread([this] { feed(); });
    return true;
}
