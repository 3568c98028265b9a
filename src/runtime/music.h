#pragma once
// The soundtrack: demo.mp3 (from the working directory or the installed data), played once
// from the start of the timeline. Without audio the demo runs silently and the spectrum
// reads zeros.

#include <cstdint>

// Opens the audio output and starts the music file (normally "demo.mp3"); tells the user
// ("foo" / "bar", caption "FSOUND Error") when that fails, and goes on.
void startMusic(const char* file = "demo.mp3");

// The picture's clock started at startTicks (SDL milliseconds): the music keeps to it.
void musicFollowsClock(std::uint32_t startTicks);

// Fades the music out, closes the stream, if one was opened, and the audio output.
void stopMusic();
