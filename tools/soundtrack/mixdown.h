#pragma once
// The master: ducks the bass and the pads under each kick, adds reverb and echo, saturates
// gently, fades the last two seconds out to silence and scales the result so that its highest
// peak sits at `peakDb` dB full scale.

#include "score.h"

// Mixes the buses into `out` (the buses' sends are consumed; their contents change).
void mixdown(Buses& buses, StereoBuffer& out, float peakDb);

// Largest absolute sample of either channel over [from, to) seconds.
float peakOf(const StereoBuffer& audio, double from, double to);
// Root mean square of both channels over [from, to) seconds.
float rmsOf(const StereoBuffer& audio, double from, double to);
