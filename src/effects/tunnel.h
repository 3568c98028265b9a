#pragma once
// Tunnel: the viewer looks down a curved tube whose 256x256 texture (image slot 4, with its
// alpha) slides sideways and up and down with the cosine and sine of time. A table built once
// gives every pixel of the 160x120 picture its texel; a frame is one walk over that table,
// 19,200 lookups (about 10 microseconds).

#include "canvas/effect.h"

#include <cstdint>
#include <memory>

class TunnelEffect : public Effect {
public:
    TunnelEffect();
    ~TunnelEffect() override;
    TunnelEffect(const TunnelEffect&) = delete;
    TunnelEffect& operator=(const TunnelEffect&) = delete;

    // The image record the next render captures its texture from; the runtime hands over image
    // slot 4 before the first frame. The capture happens once and keeps a view: the pixels stay
    // the image table's, which keeps them for the whole run. Setting a source again (after the
    // table was emptied) drops the view, and the next render captures anew.
    void setTextureSource(const Bitmap* source);

    // Overwrites the top-left 160x120 pixels of target (clipped to it) with the tunnel at time t,
    // copying whole texels, alpha included. Draws nothing when the captured texture is missing
    // or smaller than 256x256.
    void render(Bitmap& target, float t) override;

private:
    std::unique_ptr<std::int32_t[]> table; // texel index u + 256 * v for each pixel, row by row
    const Bitmap* textureSource = nullptr;
    const Pixel* texture = nullptr;     // the captured pixels, a view from the first render on
    std::int32_t textureWidth = 0;
    std::int32_t textureHeight = 0;
    bool captured = false;
};
