/*
 * Holds the one music stream: startMusic opens the output, then the file, then plays it, and
 * stopMusic closes the stream before the output.
 */
#include "runtime/music.h"

#include "audio/fsound.h"
#include "base/report.h"

namespace {
// Null unless a file is open, so stopMusic after a failed start closes no stream.
FSOUND_STREAM* musicStream = nullptr;
}

void startMusic(const char* file)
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
    // FSOUND_DSP_GetSpectrum has data only while the FFT unit is active.
    FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), 1);
    FSOUND_Stream_Play(FSOUND_FREE, musicStream);
}

void stopMusic()
{
    if (musicStream != nullptr) {
        FSOUND_Stream_Close(musicStream);
        musicStream = nullptr;
    }
    FSOUND_Close();
}
