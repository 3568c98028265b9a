#pragma once
// Audio fixtures made at test time: PCM synthesised here, written as WAV and encoded with the
// lame command, in a temporary directory that disappears with the fixture object.

#include <cstdint>
#include <string>
#include <vector>

namespace audio_test {

// Interleaved 16-bit samples of a sine of the given frequency (Hz) and amplitude (1.0 = full
// scale), the same in every channel.
std::vector<std::int16_t> sineSamples(int rate, int channels, std::size_t frames, double frequency,
                                      double amplitude);

// Centre frequency of spectrum bin k at 44,100 Hz.
double binFrequency(int bin);

class FixtureDir {
public:
    FixtureDir();
    ~FixtureDir();
    FixtureDir(const FixtureDir&) = delete;
    FixtureDir& operator=(const FixtureDir&) = delete;

    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const { return dir + "/" + name; }

    // Writes a 16-bit WAV file; returns its path.
    std::string writeWav(const std::string& name, int rate, int channels, const std::vector<std::int16_t>& samples) const;
    // Encodes samples to MP3 with lame at their own rate; extra lame options may follow
    // (e.g. "-t" for no LAME tag). Returns the path, empty when lame failed.
    std::string writeMp3(const std::string& name, int rate, int channels, const std::vector<std::int16_t>& samples,
                         const std::string& lameOptions = "") const;
    // Writes raw bytes; returns the path.
    std::string writeBytes(const std::string& name, const std::vector<unsigned char>& bytes) const;

private:
    std::string dir;
};

std::vector<unsigned char> readBytes(const std::string& path);
// Deterministic pseudo-random bytes.
std::vector<unsigned char> randomBytes(std::size_t count, unsigned seed);

} // namespace audio_test
