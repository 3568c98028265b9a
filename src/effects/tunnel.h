#pragma once
// Tunnel: the viewer looks down a curved tube whose 256x256 texture (image slot 4, with its
// alpha) slides sideways and up and down with the cosine and sine of time. A table built once
// gives every pixel of the 160x120 picture its texel; a frame is one walk over that table,
// 19,200 lookups (about 10 microseconds), after a read through the texture when it was not
// drawn on the frame before.

#include "canvas/effect.h"

#include <cstdint>
#include <memory>

class TunnelEffect : public Effect {
public:
    TunnelEffect();
    ~TunnelEffect() override;
    TunnelEffect(const TunnelEffect&) = delete;
    TunnelEffect& operator=(const TunnelEffect&) = delete;

    // Overwrites the top-left 160x120 pixels of target (clipped to it) with the tunnel at time t,
    // copying whole texels of image (image slot 4), alpha included. Draws nothing when the
    // image is missing or smaller than 256x256.
    void renderWithImage(Bitmap& target, const Bitmap& image, float t) override;

private:
    std::unique_ptr<std::uint16_t[]> table; // texel index u + 256 * v for each pixel, row by row
    // The last frame drawn: its time and texture (to tell whether the texture is still cached).
    float lastTime = 0.0f;
    const Pixel* lastTexture = nullptr;
};
