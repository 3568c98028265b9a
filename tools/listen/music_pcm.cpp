// music_pcm: an MP3 file decoded by the program's own decoder, exactly the frames the player
// hands to the sound device, for comparing a recording of the player with it.
//   music_pcm FILE   writes 16-bit stereo frames (in the machine.s byte order) at 44,100 Hz to stdout
// Exit status 1 when the file cannot be decoded, 2 on bad arguments.

#include "audio/mp3_decoder.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: music_pcm FILE\n");
        return 2;
    }
    Mp3Decoder decoder;
    if (!decoder.open(argv[1], Mp3Decoder::DEFAULT_RATE)) {
        std::fprintf(stderr, "music_pcm: %s cannot be decoded%s%s\n", argv[1], decoder.problem().empty() ? "" : ": ",
                     decoder.problem().c_str());
        return 1;
    }
    std::vector<std::int16_t> block(2 * 8192);
    for (std::size_t n; (n = decoder.read(block.data(), 8192)) > 0;) {
        if (std::fwrite(block.data(), 4, n, stdout) != n) {
            std::fprintf(stderr, "music_pcm: cannot write the frames\n");
            return 1;
        }
    }
    return 0;
}
