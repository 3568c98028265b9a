#pragma once
// The instruments: each call renders one note or hit into a stereo buffer, starting at
// `time` seconds. Notes are MIDI numbers; levels are linear gains (about 1 = full scale).
// The drums are tuned to the bins the pictures read: the kick's tail sits at 44 Hz, the
// snare's body at 349 Hz (F4), so they show in the spectrum as well as they sound.

#include "dsp.h"

void kick(StereoBuffer& out, double time, float level);
void snare(StereoBuffer& out, double time, float level);
// Closed (short) or open (long) hi-hat; pan -1 (left) .. 1 (right).
void hat(StereoBuffer& out, double time, float level, bool open, float pan);
void crash(StereoBuffer& out, double time, float level);
// A noise sweep rising over `length` seconds into the next section.
void riser(StereoBuffer& out, double time, double length, float level);

// Saw bass with a plucked filter; `bright` 0..1 opens the filter.
void bass(StereoBuffer& out, double time, double length, int note, float level, float bright);
// Pure sine bass for the quiet parts.
void subBass(StereoBuffer& out, double time, double length, int note, float level);
// Three detuned saws per note, slow attack, lowpass at `cutoff` Hz; spread in stereo.
void pad(StereoBuffer& out, double time, double length, const int* notes, int count, float level, float cutoff);
// Supersaw lead with vibrato; pan -1..1.
void lead(StereoBuffer& out, double time, double length, int note, float level, float pan);
// Short plucked saw for arpeggios and stabs.
void pluck(StereoBuffer& out, double time, int note, float level, float cutoff, float pan);
// Two-operator FM bell, ringing for about two seconds.
void bell(StereoBuffer& out, double time, int note, float level, float pan);
