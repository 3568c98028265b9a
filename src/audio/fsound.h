#pragma once
// The audio calls the demo makes: open the device, stream one MP3 file once, keep it going,
// and read a 512-bin magnitude spectrum of what is being heard. The music keeps to the
// picture's clock (followClock): after a stall it skips to where it should be.

#include "audio/spectrum.h"

#include <cstdint>
#include <functional>

struct FSOUND_STREAM;
struct FSOUND_DSPUNIT;

// The audio layer's state behind the FSOUND_* calls (the device, the playing stream, the
// spectrum): the program owns it for as long as it makes the calls, and the calls act on the
// one that exists. Without one, FSOUND_Init and openManualDevice fail and everything else acts
// as without a device. Its destructor does what FSOUND_Close does, so the device's thread has
// stopped before the state goes. One at a time: a second one made while another exists is
// left unused.
class AudioLayer {
public:
    AudioLayer();
    ~AudioLayer();
    AudioLayer(const AudioLayer&) = delete;
    AudioLayer& operator=(const AudioLayer&) = delete;

    struct State;

private:
    State* state;
    bool current;
};

constexpr unsigned FSOUND_NORMAL = 0x130;          // 16-bit signed samples
constexpr unsigned FSOUND_MPEGACCURATE = 0x20000;  // sample-accurate MPEG decoding
constexpr int FSOUND_FREE = -1;                    // any free channel

// Opens the output device at mixRate Hz, 16-bit stereo; non-zero only when audio output is
// really ready. One channel always; the channel count and flags are not used. When no device
// can be opened, one line on standard error says so and names the driver tried; what the
// sound libraries print while SDL tries its drivers is kept off the terminal.
int FSOUND_Init(int mixRate, int maxSoftwareChannels, unsigned flags);
// Opens an MP3 file for streaming once from its start, always decoded sample-accurately to
// 16-bit stereo (mode, offset and length are not used); null when the file is missing,
// unreadable or not MP3 (see Mp3Decoder::open). When a file is there but refused, one line on
// standard error says why.
FSOUND_STREAM* FSOUND_Stream_Open(const char* name, unsigned mode, int offset, int length);
// The spectrum analyser unit.
FSOUND_DSPUNIT* FSOUND_DSP_GetFFTUnit();
// Switches a unit on (non-zero) or off.
int FSOUND_DSP_SetActive(FSOUND_DSPUNIT* unit, int active);
// Starts playback at once, replacing whatever played (the one channel; the channel asked for
// is not used); returns the channel, or -1 without a device or stream. The stream's own
// thread decodes ahead of the device from then on.
int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream);
// Called once per frame; does nothing here: decoding runs on the stream's thread and the
// device's thread only copies.
void FSOUND_Update();
// 512 floats of current spectrum magnitudes, bin 0 first; all zeros when nothing plays. It
// analyses the 1024 samples that end at the one being heard now (the device's latency
// accounted for). Valid until the next call.
float* FSOUND_DSP_GetSpectrum();
// Stops and releases a stream; a playing one first fades out over 20 ms, and the call returns
// once the fade has been heard and the device has taken it through its queue (at most 0.8 s
// later).
int FSOUND_Stream_Close(FSOUND_STREAM* stream);
// Shuts the layer down, fading out a stream that still plays as FSOUND_Stream_Close does.
void FSOUND_Close();

// Waits until the playing stream's first frame is being heard, so that a clock started right
// after it starts with the music: first for the device to begin playing (an idle or suspended
// sound server takes its time; the music waits for it, so its beginning is heard first; at
// most 4 s), then its latency. False when nothing plays, or timeoutMs milliseconds after the
// device began playing; a manual device does not wait.
bool waitForMusic(double timeoutMs);
// The picture's clock counts from startTicks (SDL_GetTicks milliseconds; with a manual device,
// its clock's). The playing stream keeps to it: its frame n is due to be heard n / rate
// seconds after startTicks, and whenever it is more than a few milliseconds late (a late
// device, a stopped process) it skips forward to where it should be; when early, it waits.
// Without this call frame 0 is due one device latency after FSOUND_Stream_Play.
void followClock(std::uint32_t startTicks);
// Starts fading the playing stream out over 20 ms (FSOUND_Stream_Close does it itself).
void fadeOutMusic();
// The device's latency as the playing stream measured it when it started (milliseconds from
// FSOUND_Stream_Play until frame 0 could be heard); negative before that.
double musicLatencyMs();

// Without a sound device: the layer acts as if FSOUND_Init had opened one at mixRate, and the
// caller pulls the frames with mixDevice instead of a device thread, so the whole mixing path
// runs on the caller's thread. The layer reads the time from clock (milliseconds); without
// one, each buffer is taken to be heard as it is mixed, one after the other. Non-zero when
// ready; FSOUND_Close ends it.
int openManualDevice(int mixRate, std::function<double()> clock = {});
// Fills length bytes of 16-bit stereo frames from the playing stream, exactly as the device's
// callback does (silence after the stream), and moves the spectrum on. Only with a manual device.
void mixDevice(std::uint8_t* buffer, int length);
