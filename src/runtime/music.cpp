#include "runtime/music.h"

#include "audio/fsound.h"
#include "base/report.h"

namespace {
// The longest start-up waits for the music to be heard: a device that takes longer is broken.
constexpr double MUSIC_WAIT_MS = 1000.0;
// Null unless a file is open, so stopMusic after a failed start closes no stream.
FSOUND_STREAM* musicStream = nullptr;
}

void startMusic(const char* file, double fromSeconds)
{
    if (FSOUND_Init(44100, 2, 0) == 0) {
        showMessageBox("FSOUND Error", "foo", MB_OK);
        return;
    }
    musicStream = FSOUND_Stream_Open(file, FSOUND_NORMAL | FSOUND_MPEGACCURATE, 0, 0);
    if (musicStream == nullptr) {
        showMessageBox("FSOUND Error", "bar", MB_OK);
        return;
    }
    if (fromSeconds > 0.0)
        FSOUND_Stream_SetTime(musicStream, static_cast<int>(fromSeconds * 1000.0));
    FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), 1);
    FSOUND_Stream_Play(FSOUND_FREE, musicStream);
    // The clock starts right after this: with the music as it is heard, not as it is handed
    // to the device.
    waitForMusic(MUSIC_WAIT_MS);
}

void musicFollowsClock(std::uint32_t startTicks)
{
    if (musicStream != nullptr)
        followClock(startTicks);
}

void stopMusic()
{
    if (musicStream != nullptr) {
        FSOUND_Stream_Close(musicStream);
        musicStream = nullptr;
    }
    FSOUND_Close();
}

void pauseMusic(bool paused)
{
    if (musicStream != nullptr)
        holdMusic(paused);
}

void seekMusic(double seconds)
{
    if (musicStream != nullptr)
        FSOUND_Stream_SetTime(musicStream, static_cast<int>(seconds * 1000.0));
}
