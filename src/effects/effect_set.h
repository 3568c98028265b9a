#pragma once
// The demo's effect instances. They are built together, once, in this order: first noise,
// metaballs, second noise, plasma, tunnel, landscape, sprite particles. The order fixes who
// gets which pseudo-random numbers (plasma and landscape draw, the landscape reseeds), and
// they are destroyed in reverse. The particle swarm comes later: the demo's bring-up
// (runtime/demo.h) creates and owns it once its background image is loaded.

#include "effects/landscape.h"
#include "effects/metaballs.h"
#include "effects/noise.h"
#include "effects/plasma.h"
#include "effects/sprite_particles.h"
#include "effects/tunnel.h"

struct EffectSet {
    NoiseEffect noise1; // neither noise instance is ever drawn; both keep their places in the order
    MetaballsEffect metaballs;
    NoiseEffect noise2;
    PlasmaEffect plasma;
    TunnelEffect tunnel;
    LandscapeEffect landscape;
    SpriteParticles sprites;
};

// The instances, constructed on the first call; the programs call it before anything else.
EffectSet& effects();
