#pragma once
// The audio calls the demo makes: open the device, stream one MP3 file once, keep it going,
// and read a 512-bin magnitude spectrum of what is playing.

#include "audio/spectrum.h"

struct FSOUND_STREAM;
struct FSOUND_DSPUNIT;

constexpr unsigned FSOUND_NORMAL = 0x130;          // 16-bit signed samples
constexpr unsigned FSOUND_MPEGACCURATE = 0x20000;  // sample-accurate MPEG decoding
constexpr int FSOUND_FREE = -1;                    // any free channel

// Opens the output device at mixRate Hz, 16-bit stereo; non-zero only when audio output is
// really ready. One channel always; the channel count and flags are not used.
int FSOUND_Init(int mixRate, int maxSoftwareChannels, unsigned flags);
// Opens an MP3 file for streaming once from its start, always decoded sample-accurately to
// 16-bit stereo (mode, offset and length are not used); null when the file is missing,
// unreadable or not MP3.
FSOUND_STREAM* FSOUND_Stream_Open(const char* name, unsigned mode, int offset, int length);
// The spectrum analyser unit.
FSOUND_DSPUNIT* FSOUND_DSP_GetFFTUnit();
// Switches a unit on (non-zero) or off.
int FSOUND_DSP_SetActive(FSOUND_DSPUNIT* unit, int active);
// Starts playback at once, replacing whatever played; returns the channel, or -1 without a
// device or stream.
int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream);
// Keeps the layer's processing going; called once per frame.
void FSOUND_Update();
// FSOUND_DSP_GetSpectrum: see audio/spectrum.h.
// Stops and releases a stream.
int FSOUND_Stream_Close(FSOUND_STREAM* stream);
// Shuts the layer down.
void FSOUND_Close();
