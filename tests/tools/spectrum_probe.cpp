// spectrum_probe: the native spectrum of an MP3 file as demo-capture takes it, for comparing
// other builds with it.
//   spectrum_probe FILE SAMPLE BIN...   prints the value of each BIN for the 1024 samples
//                                       that end at SAMPLE (44,100 Hz), one per line
// Exit status 1 when the file cannot be decoded, 2 on bad arguments.

#include "audio/fsound.h"
#include "audio/offline_spectrum.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: spectrum_probe FILE SAMPLE BIN...\n");
        return 2;
    }
    OfflineSpectrum music;
    if (!music.open(argv[1])) {
        std::fprintf(stderr, "spectrum_probe: %s cannot be decoded\n", argv[1]);
        return 1;
    }
    std::vector<float> bins(FSOUND_SPECTRUM_SIZE);
    music.spectrumAt(std::atoll(argv[2]), bins.data());
    for (int i = 3; i < argc; ++i) {
        const int bin = std::atoi(argv[i]);
        if (bin < 0 || bin >= FSOUND_SPECTRUM_SIZE) {
            std::fprintf(stderr, "spectrum_probe: no bin %s\n", argv[i]);
            return 2;
        }
        std::printf("%.7g\n", bins[static_cast<std::size_t>(bin)]);
    }
    return 0;
}
