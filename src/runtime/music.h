#pragma once
// The soundtrack: demo.mp3 (from the working directory or the installed data), played once
// from the start of the timeline. Without audio the demo runs silently and the spectrum
// reads zeros.

#include <cstdint>

// Opens the audio output and starts the music file (normally "demo.mp3"), from fromSeconds
// into it; tells the user ("foo" / "bar", caption "FSOUND Error") when that fails, and goes on.
void startMusic(const char* file = "demo.mp3", double fromSeconds = 0.0);

// The picture's clock started at startTicks (SDL milliseconds): the music keeps to it.
void musicFollowsClock(std::uint32_t startTicks);

// Fades the music out, closes the stream, if one was opened, and the audio output.
void stopMusic();

// The player's controls. pauseMusic(true) holds the music where it is (silence meanwhile),
// false lets it go on, keeping to the clock musicFollowsClock was last given. seekMusic makes
// it go on from seconds into the music; follow it with musicFollowsClock. Without music they
// do nothing.
void pauseMusic(bool paused);
void seekMusic(double seconds);
