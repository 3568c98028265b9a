#pragma once
// The one audio call the pictures make: the music's current spectrum. The effects and the
// scene schedule see only this declaration; whichever audio layer the program links answers
// it (the device's, the offline capture's, or the browser's).

constexpr int FSOUND_SPECTRUM_SIZE = 512; // bins returned by FSOUND_DSP_GetSpectrum

// 512 floats of current spectrum magnitudes, bin 0 first; all zeros when nothing plays.
// Valid until the next call.
float* FSOUND_DSP_GetSpectrum();
