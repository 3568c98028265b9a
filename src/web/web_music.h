#pragma once
// The soundtrack as the browser decoded it, mixed to mono at 44,100 Hz, and the spectrum the
// frames are drawn with: webMusicSpectrum holds the analysis of the 1024 samples that end at
// the position last set, all zeros when there is no music.

#include <cstdint>

extern "C" {

// Room for count samples of each channel (left, then right, count floats apart) for the page
// to fill; null when count is not positive or memory runs out. Drops any earlier music.
float* webMusicChannels(std::int32_t count);

// Mixes the filled channels into mono, (left + right) / 2, and releases them.
void webMusicMix();

// Number of mono samples held (0 without music).
std::int32_t webMusicLength();

// Analyses the window that ends just before sample endSample (samples outside the music are
// silence); webMusicSpectrum returns it until the next call.
void webMusicAt(std::int32_t endSample);

// The 512 bins webMusicAt analysed last (zeros before the first call).
const float* webMusicSpectrum();
}
