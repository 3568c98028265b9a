#pragma once
// The soundtrack: demo.mp3 from the working directory, played once from the start of the
// timeline. Without audio the demo runs silently and the spectrum reads zeros.

// Opens the audio output and starts demo.mp3; tells the user ("foo" / "bar", caption
// "FSOUND Error") when that fails, and goes on.
void startMusic();

// Closes the stream, if one was opened, and the audio output.
void stopMusic();
