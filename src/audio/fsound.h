#pragma once
// The audio calls the demo makes: open the device, stream one MP3 file once, keep it going,
// and read a 512-bin magnitude spectrum of what is playing.

#include "audio/spectrum.h"

#include <cstdint>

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
// Starts playback at once, replacing whatever played (the one channel; the channel asked for
// is not used); returns the channel, or -1 without a device or stream.
int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream);
// Called once per frame; does nothing here, since decoding and mixing run on the device's own
// thread.
void FSOUND_Update();
// FSOUND_DSP_GetSpectrum: see audio/spectrum.h.
// Stops and releases a stream.
int FSOUND_Stream_Close(FSOUND_STREAM* stream);
// Shuts the layer down.
void FSOUND_Close();

// Without a sound device: the layer acts as if FSOUND_Init had opened one at mixRate, and the
// caller pulls the frames with mixDevice instead of a device thread, so the whole mixing path
// runs on the caller's thread. Non-zero when ready; FSOUND_Close ends it.
int openManualDevice(int mixRate);
// Fills length bytes of 16-bit stereo frames from the playing stream, exactly as the device's
// callback does (silence after the stream), and moves the spectrum on. Only with a manual device.
void mixDevice(std::uint8_t* buffer, int length);
