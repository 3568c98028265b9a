/*
 * Builds the complete file in memory, a 44-byte header and then interleaved left and right
 * samples, by appending to one byte vector, so the order of the calls is the file layout.
 */
#include "wav_file.h"

#include "base/file_bytes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

void put16(std::vector<unsigned char>& out, std::uint32_t v)
{
    // Low byte first, as RIFF requires: 0x1234 is stored as 34 12.
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void put32(std::vector<unsigned char>& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void putTag(std::vector<unsigned char>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

std::int16_t toSample(float v)
{
    // Clamping comes before scaling, so a peak of 1.5 gives 32767 instead of overflowing 16 bits.
    return static_cast<std::int16_t>(std::lround(std::min(1.0f, std::max(-1.0f, v)) * 32767.0f));
}

} // namespace

bool writeWav(const std::string& path, const StereoBuffer& audio, std::string& error)
{
    const auto frames = static_cast<std::uint32_t>(audio.frames());
    const std::uint32_t dataBytes = frames * 4;
    std::vector<unsigned char> bytes;
    bytes.reserve(44 + dataBytes);
    putTag(bytes, "RIFF");
    // Counts what follows this field: the 44 header bytes minus the first 8, plus the samples.
    put32(bytes, 36 + dataBytes);
    putTag(bytes, "WAVE");
    putTag(bytes, "fmt ");
    put32(bytes, 16);
    put16(bytes, 1);               // PCM
    put16(bytes, 2);               // channels
    put32(bytes, SAMPLE_RATE);
    put32(bytes, SAMPLE_RATE * 4); // bytes per second
    put16(bytes, 4);               // bytes per frame
    put16(bytes, 16);              // bits per sample
    putTag(bytes, "data");
    put32(bytes, dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i) {
        // The unsigned cast keeps the two's complement bits: -1.0 becomes -32767, stored as 01 80.
        put16(bytes, static_cast<std::uint16_t>(toSample(audio.left[i])));
        put16(bytes, static_cast<std::uint16_t>(toSample(audio.right[i])));
    }

    return writeFileAtomically(path, bytes.data(), bytes.size(), error);
}
