// demo-soundtrack: synthesises the demo's music and writes it as a 16-bit stereo WAV file
// at 44,100 Hz; the build encodes it to demo.mp3 with lame.
// Usage: demo-soundtrack OUTPUT.wav

#include "mixdown.h"
#include "wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Peak level of the mix. MP3 encoding overshoots peaks a little, so this leaves room
// for the decoded file to stay at or below -1 dB full scale.
constexpr float PEAK_DB = -2.0f;

float toDb(float v)
{
    return 20.0f * std::log10(std::max(v, 1e-9f));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.wav\n", argv[0]);
        return 2;
    }
    auto buses = std::make_unique<Buses>();
    playScore(*buses);
    StereoBuffer master(buses->drums.frames());
    mixdown(*buses, master, PEAK_DB);
    buses.reset();

    std::string error;
    if (!writeWav(argv[1], master, error)) {
        std::fprintf(stderr, "demo-soundtrack: %s\n", error.c_str());
        return 1;
    }
    std::printf("demo-soundtrack: %.1f s, peak %.2f dBFS, rms %.1f dBFS\n", SONG_SECONDS,
                toDb(peakOf(master, 0.0, SONG_SECONDS)), toDb(rmsOf(master, 0.0, SONG_SECONDS)));
    return 0;
}
