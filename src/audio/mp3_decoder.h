#pragma once
// An MP3 file as a stream of interleaved 16-bit stereo frames at a chosen rate: the whole file
// (a regular file of at most MAX_FILE_BYTES) is read into memory at open, so there is no disk
// access while playing; libmpg123 decodes it frame by frame as it is read (mono comes out
// doubled to stereo) and other sample rates go through StereoResampler. Memory stays at the
// file's size plus a few kilobytes, however long the music plays.
// 1024 frames cost about 10 us to decode; converting from another rate adds about 0.2 ms.

#include "audio/resampler.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct mpg123_handle_struct;
struct Mp3FileBytes;

class Mp3Decoder {
public:
    static constexpr long DEFAULT_RATE = 44100;
    // The largest file opened, in bytes: about half an hour at MP3's highest bit rate.
    static constexpr std::size_t MAX_FILE_BYTES = std::size_t{64} << 20;

    Mp3Decoder();
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    // Reads the file and decodes its first frame; false when the file is missing, unreadable,
    // not a regular file (checked without blocking, so a named pipe cannot stall it), empty,
    // larger than MAX_FILE_BYTES or not MP3. outputRate is in Hz.
    bool open(const char* path, long outputRate = DEFAULT_RATE);
    // Why the last open failed, in a few words ("a named pipe, not a regular file"); empty
    // after a successful open and when the file does not exist.
    const std::string& problem() const { return openProblem; }
    // Writes up to frameCount stereo frames (2 * frameCount samples) and returns how many it
    // wrote: fewer only when the stream has ended or turned undecodable, then 0 for good.
    std::size_t read(std::int16_t* frames, std::size_t frameCount);
    // True once read() has nothing more to give.
    bool finished() const { return phase == Phase::Closed || phase == Phase::Finished; }
    // Sample rate of the MP3 frames decoded last, in Hz (0 before open).
    long sourceRate() const { return currentRate; }

private:
    enum class Phase { Closed, Decoding, Draining, Finished };

    void decodeMore();
    void endSegment();
    bool useRate(long rate);
    void finish();
    bool fail(const std::string& why);  // ends a failed open; always false

    mpg123_handle_struct* handle = nullptr;
    std::unique_ptr<Mp3FileBytes> source;  // the whole file, read by mpg123 through our reader
    long outputRate = DEFAULT_RATE;
    long currentRate = 0;
    long nextRate = 0;               // rate announced by mpg123 while the old one drains
    bool resampling = false;
    StereoResampler resampler;
    std::vector<std::int16_t> pcm;   // decoded frames at currentRate, interleaved stereo
    std::size_t pcmStart = 0;        // first frame of pcm not yet used
    Phase phase = Phase::Closed;
    std::string openProblem;
};
