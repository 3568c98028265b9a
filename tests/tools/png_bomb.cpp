// png_bomb WIDTH HEIGHT FILE: writes a small PNG file that decodes to WIDTH x HEIGHT pixels
// (see png_bomb.h), for the end-to-end tests of the picture budget.

#include "png_bomb.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: png_bomb WIDTH HEIGHT FILE\n");
        return 2;
    }
    const std::vector<std::uint8_t> bytes =
        pngBomb(static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)),
                static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)));
    std::FILE* out = std::fopen(argv[3], "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
