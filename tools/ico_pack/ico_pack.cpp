// demo-ico-pack: packs PNG pictures into one Windows icon file (.ico), each kept as PNG,
// which Windows reads since Vista. The Windows programs' icon is the demo's own, painted by
// demo-media --icon at several sizes.
// Usage: demo-ico-pack OUT.ico IN.png...

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void putU16(std::vector<unsigned char>& out, unsigned value)
{
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void putU32(std::vector<unsigned char>& out, std::uint32_t value)
{
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}

// The width and height from a PNG's IHDR (big-endian, at bytes 16 and 20).
bool pngSize(const std::vector<unsigned char>& png, std::uint32_t& width, std::uint32_t& height)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 24 || !std::equal(signature, signature + 8, png.begin()))
        return false;
    const auto be32 = [&png](std::size_t at) {
        return static_cast<std::uint32_t>(png[at]) << 24 | static_cast<std::uint32_t>(png[at + 1]) << 16 |
               static_cast<std::uint32_t>(png[at + 2]) << 8 | png[at + 3];
    };
    width = be32(16);
    height = be32(20);
    return width >= 1 && width <= 256 && height >= 1 && height <= 256;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT.ico IN.png...\n", argv[0]);
        return 2;
    }
    std::vector<std::vector<unsigned char>> pictures;
    std::vector<unsigned char> out;
    putU16(out, 0);        // reserved
    putU16(out, 1);        // an icon
    putU16(out, static_cast<unsigned>(argc - 2));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(argc - 2);
    for (int k = 2; k < argc; ++k) {
        std::ifstream in(argv[k], std::ios::binary);
        std::vector<unsigned char> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        if (!pngSize(png, width, height)) {
            std::fprintf(stderr, "%s: %s is not a PNG of at most 256x256 pixels\n", argv[0], argv[k]);
            return 1;
        }
        out.push_back(static_cast<unsigned char>(width & 0xFF)); // 256 is written as 0
        out.push_back(static_cast<unsigned char>(height & 0xFF));
        out.push_back(0); // no palette
        out.push_back(0);
        putU16(out, 1);  // planes
        putU16(out, 32); // bits per pixel
        putU32(out, static_cast<std::uint32_t>(png.size()));
        putU32(out, offset);
        offset += static_cast<std::uint32_t>(png.size());
        pictures.push_back(std::move(png));
    }
    for (const auto& png : pictures)
        out.insert(out.end(), png.begin(), png.end());
    std::ofstream file(argv[1], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
