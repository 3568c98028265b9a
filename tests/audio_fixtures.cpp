/*
 * Makes the audio tests' input: sines computed sample by sample, a WAV writer for them, and an MP3
 * encoder that hands such a WAV to the lame command through the shell. The files live in a
 * directory that FixtureDir creates and removes, so a path is good only as long as its fixture
 * object. Raw and pseudo-random bytes serve for damaged or foreign files.
 */
#include "audio_fixtures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace audio_test {

namespace {

constexpr double PI = 3.14159265358979323846;

// Writes the low bytes of value, lowest first, as WAV requires on any host: 44100 (0xAC44) in 4
// bytes becomes 44 AC 00 00.
void putLe(std::ofstream& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

std::vector<std::int16_t> sineSamples(int rate, int channels, std::size_t frames, double frequency, double amplitude)
{
    std::vector<std::int16_t> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        // The phase comes from the index and is not summed up, so rounding errors do not grow with
        // length. An amplitude of 1.0 peaks at 32767, the most a sample can hold.
        const double value = amplitude * 32767.0 * std::sin(2.0 * PI * frequency * static_cast<double>(i) / rate);
        for (int c = 0; c < channels; ++c)
            samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                static_cast<std::int16_t>(std::lround(value));
    }
    return samples;
}

double binFrequency(int bin)
{
    return bin * 44100.0 / 1024.0;
}

FixtureDir::FixtureDir()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/audio_test_XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, terminated copy. If it
    // fails, dir stays empty and the destructor removes nothing.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr)
        dir = buffer.data();
}

FixtureDir::~FixtureDir()
{
    if (!dir.empty()) {
        std::error_code ignored;
        // The overload with an error code reports failure without throwing, which a destructor
        // must not do.
        std::filesystem::remove_all(dir, ignored);
    }
}

std::string FixtureDir::writeWav(const std::string& name, int rate, int channels,
                                 const std::vector<std::int16_t>& samples) const
{
    const std::string path = file(name);
    std::ofstream out(path, std::ios::binary);
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The size counts what follows this field: 4 + 24 + 8 = 36 bytes of headers plus the samples.
    // For 4410 stereo frames that is 36 + 17640 = 17676.
    putLe(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    putLe(out, 16, 4);
    putLe(out, 1, 2);  // PCM
    putLe(out, static_cast<std::uint32_t>(channels), 2);
    putLe(out, static_cast<std::uint32_t>(rate), 4);
    // Bytes per second, then bytes per frame: 176400 and 4 for 44,100 Hz stereo.
    putLe(out, static_cast<std::uint32_t>(rate * channels * 2), 4);
    putLe(out, static_cast<std::uint32_t>(channels * 2), 2);
    putLe(out, 16, 2);
    out.write("data", 4);
    putLe(out, dataBytes, 4);
    for (std::int16_t s : samples)
        putLe(out, static_cast<std::uint16_t>(s), 2);
    return path;
}

std::string FixtureDir::writeMp3(const std::string& name, int rate, int channels,
                                 const std::vector<std::int16_t>& samples, const std::string& lameOptions) const
{
    const std::string wav = writeWav(name + ".wav", rate, channels, samples);
    const std::string mp3 = file(name);
    const std::string mode = channels == 1 ? "-m m" : "-m s";
    // The quotes keep names with spaces, such as "32 kHz stereo.mp3", in one piece; a name must
    // not itself contain a single quote.
    const std::string command = "lame --quiet " + mode + " " + lameOptions + " '" + wav + "' '" + mp3 + "'";
    if (std::system(command.c_str()) != 0)
        return "";
    return mp3;
}

std::string FixtureDir::writeBytes(const std::string& name, const std::vector<unsigned char>& bytes) const
{
    const std::string path = file(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::vector<unsigned char> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators skip no white space, so binary data arrives unchanged; a file that
    // does not open gives an empty vector.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<unsigned char> randomBytes(std::size_t count, unsigned seed)
{
    // The standard fixes this generator's sequence, so a seed gives the same bytes on every
    // platform.
    std::mt19937 generator(seed);
    std::vector<unsigned char> bytes(count);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(generator() & 0xFF);
    return bytes;
}

} // namespace audio_test
