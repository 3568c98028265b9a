/*
 * Feeds each canvas into two running hashes, one for its scene's row and one for all frames, and
 * prints the rows that got any. Each hash carries on from its last value, so the order in which
 * frames are added changes the digests.
 */
#include "capture/scene_digest.h"

#include "capture/scene_timing.h"

namespace {

constexpr std::uint64_t FNV_PRIME = 1099511628211ull;

std::uint64_t hashBytes(std::uint64_t hash, const std::uint8_t* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= FNV_PRIME;
    }
    return hash;
}

} // namespace

void SceneDigest::add(int scene, const Bitmap& canvas)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(canvas.pixels);
    // A 160x120 canvas gives 76800 bytes; one without pixels adds none but still counts as a
    // frame.
    const std::size_t count = canvas.pixels != nullptr ? static_cast<std::size_t>(canvas.width) * canvas.height * 4 : 0;
    // Scene -1 and anything above 9 share row 10.
    Row& row = rows[scene >= 0 && scene < ROWS - 1 ? scene : ROWS - 1];
    ++row.frames;
    row.hash = hashBytes(row.hash, bytes, count);
    ++all.frames;
    all.hash = hashBytes(all.hash, bytes, count);
}

void SceneDigest::print(std::FILE* out) const
{
    std::fprintf(out, "%-27s %7s %16s\n", "scene", "frames", "digest");
    for (int i = 0; i < ROWS; ++i)
        if (rows[i].frames > 0)
            std::fprintf(out, "%-27s %7lld %016llx\n", sceneLabel(i < ROWS - 1 ? i : -1),
                         static_cast<long long>(rows[i].frames), static_cast<unsigned long long>(rows[i].hash));
    std::fprintf(out, "%-27s %7lld %016llx\n", "all", static_cast<long long>(all.frames),
                 static_cast<unsigned long long>(all.hash));
}
