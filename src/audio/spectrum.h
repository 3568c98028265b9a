#pragma once
// The size of the music's spectrum, which every front end hands to the frame it draws: the
// player's from the audio layer (FSOUND_DSP_GetSpectrum, audio/fsound.h), vook-capture's from
// the decoded file, the browser's from the samples it decoded. The pictures only read it.

constexpr int FSOUND_SPECTRUM_SIZE = 512; // bins of a spectrum, bin 0 first
