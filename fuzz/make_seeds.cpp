// fuzz-seeds: makes the fuzz targets' starting corpora at build time from our own generators'
// files, so nothing binary is kept in the repository.
//   fuzz-seeds cut IN.wav OUT.wav FROM LENGTH   a piece of a 16-bit stereo WAV file (seconds)
//   fuzz-seeds variants OUT_DIR INPUT...         each file (or each file of a directory) as it
//                                                is, cut short, and with bits flipped
//   fuzz-seeds options OUT_DIR                   vook-capture command lines, NUL-separated

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Success depends on the file having opened: an empty file returns true with no bytes, so each
// caller checks the size itself before it indexes.
bool readFile(const fs::path& path, Bytes& bytes)
{
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return static_cast<bool>(in) || in.eof();
}

bool writeFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Lowest byte first, as WAV stores its sizes: 44 AC 00 00 reads as 44100. There is no bounds
// check, so the caller must know that at + 4 bytes exist.
std::uint32_t le32(const Bytes& b, std::size_t at)
{
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

// Overwrites four bytes that must already be there and never grows the buffer: 88200 (0x15888)
// becomes 88 58 01 00.
void putLe32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// Copies everything up to the samples, appends the chosen frames, then patches the two sizes that
// the cut made wrong. Chunks after the data are dropped.
int cut(const char* in, const char* out, double from, double length)
{
    Bytes wav;
    // The size test comes before the compares, which look at bytes 0 to 11.
    if (!readFile(in, wav) || wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 ||
        std::memcmp(wav.data() + 8, "WAVE", 4) != 0) {
        std::fprintf(stderr, "fuzz-seeds: %s is not a WAV file\n", in);
        return 1;
    }
    // The chunks up to "data" are kept as they are; the data is cut to the piece.
    std::size_t at = 12;
    // A step is the 8-byte chunk header, the body and a pad byte if the body's size is odd: a
    // 16-byte chunk at 12 leads to 36, and a 5-byte body takes 14 bytes in all.
    while (at + 8 <= wav.size() && std::memcmp(wav.data() + at, "data", 4) != 0)
        at += 8 + le32(wav, at + 4) + (le32(wav, at + 4) & 1);
    if (at + 8 > wav.size()) {
        std::fprintf(stderr, "fuzz-seeds: %s has no data\n", in);
        return 1;
    }
    const std::size_t data = at + 8;
    // The declared size is capped by the bytes really present, then counted in whole 4-byte
    // frames. FROM and LENGTH are capped in turn, so a piece past the end comes out short or
    // empty. From 1 s for 0.5 s gives first = 44100 and count = 22050, or 88200 bytes.
    const std::size_t available = (std::min<std::size_t>(le32(wav, at + 4), wav.size() - data)) / 4;
    const std::size_t first = std::min(available, static_cast<std::size_t>(from * 44100.0));
    const std::size_t count = std::min(available - first, static_cast<std::size_t>(length * 44100.0));
    Bytes piece(wav.begin(), wav.begin() + static_cast<std::ptrdiff_t>(data));
    piece.insert(piece.end(), wav.begin() + static_cast<std::ptrdiff_t>(data + 4 * first),
                 wav.begin() + static_cast<std::ptrdiff_t>(data + 4 * (first + count)));
    // The RIFF size leaves out its own 8-byte header: with 44 bytes before the samples and 88200
    // after, it is 88236.
    putLe32(piece, 4, static_cast<std::uint32_t>(piece.size() - 8));
    putLe32(piece, at + 4, static_cast<std::uint32_t>(4 * count));
    return writeFile(out, piece) ? 0 : 1;
}

// xorshift32, seeded from the file name: the same variants on every build.
std::uint32_t nextRandom(std::uint32_t& state)
{
    // Zero would stay zero through all three shifts, so the state must never start there.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

bool writeVariants(const fs::path& outDir, const fs::path& file)
{
    Bytes bytes;
    if (!readFile(file, bytes) || bytes.empty()) {
        std::fprintf(stderr, "fuzz-seeds: cannot read %s\n", file.c_str());
        return false;
    }
    const std::string name = file.filename().string();
    std::uint32_t state = 2166136261u;
    // FNV-1a over the name alone, so the flips don't depend on the directory the file came from.
    for (char c : name)
        state = (state ^ static_cast<unsigned char>(c)) * 16777619u;
    if (state == 0)
        state = 1;

    bool ok = writeFile(outDir / name, bytes);
    // A 5000-byte file is cut to 2500, 500 and 100 bytes. Lengths may coincide, and then the same
    // file is just written again. Size minus one can't wrap, because empty files were turned away
    // above.
    for (const std::size_t length : {bytes.size() / 2, bytes.size() / 10, std::min<std::size_t>(bytes.size() - 1, 100)})
        ok = writeFile(outDir / (name + ".cut" + std::to_string(length)), Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length))) && ok;
    // Each count starts from the untouched bytes, while the random state runs on, so the three
    // files get different flips.
    for (const int flips : {1, 8, 64}) {
        Bytes flipped = bytes;
        // The right side is evaluated first, so the first number picks the bit and the second the
        // byte. A bit hit twice is restored, so the count is an upper limit.
        for (int i = 0; i < flips; ++i)
            flipped[nextRandom(state) % flipped.size()] ^= static_cast<unsigned char>(1u << (nextRandom(state) % 8));
        ok = writeFile(outDir / (name + ".flip" + std::to_string(flips)), flipped) && ok;
    }
    return ok;
}

// One bad input doesn't stop the rest: the call stands before "&& ok", so it runs even after a
// failure, which still shows in the exit code. Directories are not searched recursively.
int variants(const fs::path& outDir, int count, char** inputs)
{
    fs::create_directories(outDir);
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        const fs::path input = inputs[i];
        if (fs::is_directory(input)) {
            for (const fs::directory_entry& entry : fs::directory_iterator(input))
                if (entry.is_regular_file())
                    ok = writeVariants(outDir, entry.path()) && ok;
        } else {
            ok = writeVariants(outDir, input) && ok;
        }
    }
    return ok ? 0 : 1;
}

int options(const fs::path& outDir)
{
    // Arguments only, without a program name. Odd cases stand beside ordinary ones, such as a
    // range that ends before it starts.
    static const std::vector<std::vector<std::string>> lines = {
        {"out/%05d.png"},
        {"--canvas", "--from", "48", "--to", "48", "out/%05d.png"},
        {"demo.mp4"},
        {"--fps", "60000/1001", "--from", "30", "--to", "40", "--scale", "2", "frames/%04d.png"},
        {"--bench"},
        {"--bench", "--fps", "29.97", "--no-audio", "--quiet"},
        {"--help"},
        {"--fps=25", "--to=0.4", "--scale=1", "v.webm"},
        {"--quiet", "--no-audio", "--fps", "1000", "A.MKV"},
        {"--scale", "16", "--from", "127.5", "f%%_%+#08x.png"},
        {"--from", "3", "--to", "2", "a.mkv"},
        {"--", "-%.3u.png"},
        {"--fps", "1000000/999999", "--to", "86400", "x%64.64d.png"},
        {"--canvas", "--scale", "3", "a%d%d.png"},
        {"-h"},
        {"--for-video-site", "--to", "1", "site.mp4"},
        {"--size", "1920x1080", "--codec", "h265", "--crf", "20", "--preset", "slow", "-y", "v.mkv"},
        {"--lossless", "--size", "641x480", "--scale", "3", "l.mp4"},
        {"--codec", "ffv1", "--force", "f.mkv"},
        {"--codec", "av1", "--preset", "8", "a.webm"},
        {"--from", "48", "--to", "48", "frame.png"},
        {"--from", "200", "--to", "210", "late%d.png"},
    };
    fs::create_directories(outDir);
    int n = 0;
    for (const auto& line : lines) {
        Bytes bytes;
        // NUL goes between arguments, not after the last: "--from 3 --to 2 a.mkv" becomes 21 bytes
        // with four NULs.
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (i > 0)
                bytes.push_back('\0');
            bytes.insert(bytes.end(), line[i].begin(), line[i].end());
        }
        // Files are numbered by position, so an entry added in the middle renames those after it.
        if (!writeFile(outDir / ("line" + std::to_string(n++)), bytes))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "cut" && argc == 6)
        return cut(argv[2], argv[3], std::atof(argv[4]), std::atof(argv[5]));
    // At least one input is required; everything from argv[3] on is an input.
    if (mode == "variants" && argc >= 4)
        return variants(argv[2], argc - 3, argv + 3);
    if (mode == "options" && argc == 3)
        return options(argv[2]);
    // A wrong argument count for a known mode also ends here, with 2 to tell misuse from a failed
    // run's 1.
    std::fprintf(stderr, "usage: fuzz-seeds cut IN.wav OUT.wav FROM LENGTH | variants OUT_DIR INPUT... | options OUT_DIR\n");
    return 2;
}
