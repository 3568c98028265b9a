#pragma once
// Noise: random colour with random alpha in every byte of the target, straight from the
// demo's generator (four draws per byte, the last one kept). No tables; time is ignored.
// The demo keeps two instances that no scene draws.

#include "canvas/effect.h"
#include "canvas/random.h"

class NoiseEffect : public Effect {
public:
    // Draws from random, which must outlive the effect (the demo owns both).
    explicit NoiseEffect(Random& random) : random(random) {}

    // Gives every byte of target (R, G, B, A of each pixel, in memory order) the low 8 bits
    // of a random.rand() value; an empty target is left alone.
    void render(Bitmap& target, float t) override;

private:
    Random& random;
};
