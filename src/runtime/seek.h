#pragma once
// A seek that lands exactly: the picture at a demo time depends on every frame drawn before it
// (particles move on from where they were, the random generator runs on), so a fresh demo is
// taken through the frames vook-capture --fps 60 draws before the target, with the spectrum of
// the decoded music at each, and then draws the target: the very frame vook-capture draws
// there. Drawing a frame costs well under a millisecond, so a seek to the end costs a fraction
// of a second.

#include <cstdint>
#include <memory>
#include <string>

class Demo;
class OfflineSpectrum;

class SeekSpectrum {
public:
    // The music is decoded on the first use (the whole timeline), and kept.
    explicit SeekSpectrum(std::string musicFile);
    ~SeekSpectrum();
    SeekSpectrum(const SeekSpectrum&) = delete;
    SeekSpectrum& operator=(const SeekSpectrum&) = delete;

    // The 512 bins vook-capture gives frame time t: the samples before t * 44,100; all zeros
    // without the music.
    void at(float t, float* bins);

private:
    std::string file;
    bool tried = false;
    bool open = false;
    std::unique_ptr<OfflineSpectrum> music;
};

// Draws frames 0 .. frame of SEEK_FRAME_RATE on demo (a fresh value), each with the spectrum
// of spectrum, leaving the last in its screen canvas.
void drawUpTo(Demo& demo, std::int64_t frame, SeekSpectrum& spectrum);
