/*
 * Writes a PNG into memory chunk by chunk, with one helper adding each chunk's length and
 * checksum. The image data is a long run of zero bytes, which zlib packs into very little.
 */
#include "png_bomb.h"

#include <zlib.h>

#include <string>

namespace {

void putBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Length, type, data, and the CRC of type and data.
void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    putBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    // An offset rather than a pointer, since the inserts may reallocate. The CRC leaves out the
    // length before it.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    putBigEndian32(out, static_cast<std::uint32_t>(crc));
}

} // namespace

std::vector<std::uint8_t> pngBomb(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    putBigEndian32(header, width);
    putBigEndian32(header, height);
    header.insert(header.end(), {1, 3, 0, 0, 0}); // 1 bit, palette, deflate, no filter, not interlaced
    putChunk(out, "IHDR", header);
    putChunk(out, "PLTE", {40, 90, 200});

    // Every row: filter byte 0, then (width + 7) / 8 zero bytes.
    const std::vector<std::uint8_t> raw(static_cast<std::size_t>(height) * ((width + 7) / 8 + 1), 0);
    // At 8192x8192 a row is 1,025 bytes and raw holds 8,396,800; compressBound() gives the worst
    // case for that.
    std::vector<std::uint8_t> packed(compressBound(static_cast<uLong>(raw.size())));
    // Goes in as the buffer's capacity and comes out as the compressed length.
    uLongf packedSize = static_cast<uLongf>(packed.size());
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
    packed.resize(packedSize);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    return out;
}
