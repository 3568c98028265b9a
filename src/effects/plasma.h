#pragma once
// Plasma: 256 rays of dusky red fan out from the centre of the picture and drift in colour,
// each ray reading its own row of a smoothed random texture while time slides the column on
// at 50 texels per second. Built once: a per-pixel angle table and the 256x256 texture
// (65,536 draws from the demo's generator and sixteen smoothing passes). A frame reads the 256
// texels its rays show, then colours each pixel from its ray.

#include "canvas/effect.h"
#include "canvas/random.h"

#include <cstdint>
#include <memory>

class PlasmaEffect : public Effect {
public:
    // Draws 65,536 numbers from random.
    explicit PlasmaEffect(Random& random);
    ~PlasmaEffect() override;
    PlasmaEffect(const PlasmaEffect&) = delete;
    PlasmaEffect& operator=(const PlasmaEffect&) = delete;

    // Overwrites the top-left 160x120 pixels of target (clipped to it) with opaque plasma at time t.
    void render(Bitmap& target, float t) override;

    // The 256x256 texture, texel index column + 256 * row; null if it could not be allocated.
    const std::uint8_t* texture() const { return texels.get(); }

private:
    std::unique_ptr<std::uint8_t[]> table;  // the angle byte of each pixel, row by row
    std::unique_ptr<std::uint8_t[]> texels;
};

// Direction of pixel (column, row) of 160x120 from the centre, in 256ths of a turn from the
// right through down, y stretched by 1.2: with q = atan(y / x), floor(q * 128 / pi) right of
// the centre, 127 - floor(-q * 128 / pi) left of it; the low byte of that.
std::uint8_t plasmaAngleByte(int column, int row);

// The texture's final remap of a smoothed value a: trunc(5 * (a - 32) / 3), low byte.
std::uint8_t plasmaRemap(int smoothed);

// Texture offset at time t: trunc(50 * t), in double precision.
std::int32_t plasmaOffset(float t);
