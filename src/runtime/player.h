#pragma once
// The player: opens the screen, loads everything, runs the main loop until Escape or a
// window close, then shuts the music down.

// The whole run; returns the process exit status.
int runPlayer(int argc, char** argv);
