#pragma once
// The piece: 120 beats per minute in D minor, two bars per four-second slot of the demo's
// timeline, with sections that follow the scenes (intro, build-up, a drop at 16 s, a
// breakdown at 48 s, the biggest part from 88 s, a cadence that resolves at 124 s and fades
// out by 128 s, when the picture goes black).

#include "dsp.h"

#include <vector>

constexpr double SONG_SECONDS = 128.0; // the music ends with the picture
constexpr double BAR_SECONDS = 2.0;

// The instruments' outputs, grouped by how the mix treats them.
struct Buses {
    Buses();
    StereoBuffer drums;     // kick and hats: dry
    StereoBuffer wetDrums;  // snare, crashes and risers: some reverb
    StereoBuffer bass;      // dry, ducked by the kick
    StereoBuffer pads;      // reverb, ducked by the kick
    StereoBuffer leads;     // lead, arpeggios, bells: reverb and echo, ducked lightly
    std::vector<double> kickTimes; // every kick's start, in seconds, ascending
    std::vector<float> barGains;   // level of each bar (0..1): the piece's dynamics
};

// Plays the whole score into the buses.
void playScore(Buses& buses);
