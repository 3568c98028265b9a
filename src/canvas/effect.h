#pragma once
// The interface of every visual effect: draw into a target canvas at demo time t, with or
// without a source image. Each effect overrides the one operation it needs; the other is a no-op.

#include "canvas/bitmap.h"

class Effect {
public:
    virtual ~Effect() = default;
    // Draws into target using image as an extra input; t is demo time in seconds.
    virtual void renderWithImage(Bitmap& target, const Bitmap& image, float t);
    // Draws into target; t is demo time in seconds.
    virtual void render(Bitmap& target, float t);
};
