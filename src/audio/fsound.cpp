#include "audio/fsound.h"

// Silent layer: no device yet. Every call fails or does nothing; the spectrum is zeros.

namespace {
float zeroSpectrum[FSOUND_SPECTRUM_SIZE];
}

int FSOUND_Init(int, int, unsigned) { return 0; }
FSOUND_STREAM* FSOUND_Stream_Open(const char*, unsigned, int, int) { return nullptr; }
FSOUND_DSPUNIT* FSOUND_DSP_GetFFTUnit() { return nullptr; }
int FSOUND_DSP_SetActive(FSOUND_DSPUNIT*, int) { return 0; }
int FSOUND_Stream_Play(int, FSOUND_STREAM*) { return -1; }
void FSOUND_Update() {}
float* FSOUND_DSP_GetSpectrum() { return zeroSpectrum; }
int FSOUND_Stream_Close(FSOUND_STREAM*) { return 0; }
void FSOUND_Close() {}
