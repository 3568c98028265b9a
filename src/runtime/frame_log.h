#pragma once
// For measuring the player from outside, as the listening test does: with DEMO_FRAME_LOG=FILE
// in the environment, the player writes one line per event to FILE, each with the moment it
// happened on CLOCK_MONOTONIC (nanoseconds), so that a recording of the sound can be set
// against the pictures. Nothing the viewer sees changes. The lines:
//   black 0 - NS                 the black start-up frame was swapped
//   start TICKS - NS             the clock started at SDL tick TICKS
//   frame TICKS T NS             a frame for demo time T (clock advanced to TICKS) was swapped
//   quit TICKS - NS              the loop ended; the music fades out from here
//   latency MS - NS              the music's frame 0 was due MS after the clock's start
//   pause TICKS T NS             paused on the frame of demo time T (at SDL tick TICKS)
//   resume TICKS T NS            going on from demo time T at SDL tick TICKS
//   seek HASH T NS               a seek (or --start) drew and swapped the frame of demo time T,
//                                whose screen canvas hashes to HASH (64-bit FNV-1a of its
//                                bytes in memory order, 16 hex digits, as vook-capture --digest)

#include "canvas/bitmap.h"

#include <cstdint>
#include <cstdio>

class FrameLog {
public:
    // Opens DEMO_FRAME_LOG's file if the variable is set; when it cannot be written, says so
    // on standard error and logs nothing.
    FrameLog();
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    void blackFrame();
    void start(std::uint32_t ticks);
    void frame(std::uint32_t ticks, float t);
    void quit(std::uint32_t ticks, double latencyMs);
    void pause(std::uint32_t ticks, float t);
    void resume(std::uint32_t ticks, float t);
    void seek(const Bitmap& canvas, float t);
    bool enabled() const { return file != nullptr; }

private:
    void line(const char* kind, const char* first, const char* second);
    void timed(const char* kind, const char* first, float t);
    // The user's actions reach the file at once, for a test waiting on them.
    void flush();

    std::FILE* file = nullptr;
};
