#pragma once
// The demo's effect instances. They are built together, in this order: first noise,
// metaballs, second noise, plasma, tunnel, landscape, sprite particles. The order fixes who
// gets which pseudo-random numbers from the demo's generator (plasma and landscape draw, the
// landscape reseeds), and they are destroyed in reverse. The particle swarm comes later: the
// demo (runtime/demo.h) creates and owns it once the rest is up.

#include "canvas/random.h"
#include "effects/landscape.h"
#include "effects/metaballs.h"
#include "effects/noise.h"
#include "effects/plasma.h"
#include "effects/sprite_particles.h"
#include "effects/tunnel.h"

struct EffectSet {
    // Builds every instance's tables; random must outlive the set (noise and the sprites keep
    // drawing from it).
    explicit EffectSet(Random& random)
        : noise1(random), noise2(random), plasma(random), landscape(random), sprites(random)
    {
    }

    NoiseEffect noise1; // neither noise instance is ever drawn; both keep their places in the order
    MetaballsEffect metaballs;
    NoiseEffect noise2;
    PlasmaEffect plasma;
    TunnelEffect tunnel;
    LandscapeEffect landscape;
    SpriteParticles sprites;
};
