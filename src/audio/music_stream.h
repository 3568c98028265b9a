#pragma once
// One music file on its way to the device: a thread of its own decodes it (converting the rate
// where needed) ahead of the device into a FrameRing, so the device callback only copies
// frames. When the music has to catch up with the clock by more than the ring holds, the
// callback asks the thread to jump ahead (skipTo); the thread decodes and discards up to there.

#include "audio/frame_ring.h"
#include "audio/mp3_decoder.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class MusicStream {
public:
    MusicStream() = default;
    ~MusicStream();
    MusicStream(const MusicStream&) = delete;
    MusicStream& operator=(const MusicStream&) = delete;

    // Mp3Decoder::open; the decoder thread is not started yet.
    bool open(const char* path, long outputRate);
    // Why open failed (Mp3Decoder::problem).
    const std::string& problem() const { return decoder.problem(); }
    // Decodes the first block on the caller's thread, so the device finds music at once, then
    // starts the decoder thread; later calls do nothing.
    void start();
    // Stops the decoder thread and waits for it; the ring keeps what it holds.
    void stop();
    // Without the thread (a manual device): decodes on the caller's thread what the thread
    // would, skipping where asked, until the ring is full or the music has ended. Only when
    // start() was not called.
    void decodeAhead();

    // The device side: the ring it reads, and whether the music has ended (all of it decoded
    // and nothing left in the ring).
    FrameRing& ring() { return frames; }
    bool ended() const { return decodedAll.load(std::memory_order_acquire) && frames.available() == 0; }
    // The music must go on from position at least (frames); the thread skips there if it is
    // behind. Lock-free.
    void skipTo(std::int64_t position);

    // The player's seek, only while no device reads the ring (DeviceOutput::detach): stops the
    // thread, empties the ring, opens the file afresh and starts the thread again, which decodes
    // and discards up to position (frames) and goes on from there. False when the file can no
    // longer be opened (the stream then stays ended).
    bool restartAt(std::int64_t position);

private:
    void feed();
    bool waitForWork();
    // Decodes the next block into the ring after skipping to skipTarget; false at the end.
    bool decodeBlock(std::vector<std::int16_t>& block);

    Mp3Decoder decoder;
    std::string path; // for restartAt
    long rate = Mp3Decoder::DEFAULT_RATE;
    FrameRing frames;
    std::atomic<std::int64_t> skipTarget{0};
    std::atomic<bool> decodedAll{false};
    std::int64_t decoded = 0; // music position of the next frame to decode (decoding side only)

    // Between the caller and the thread only; the device callback never touches these.
    std::mutex wakeLock;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};
