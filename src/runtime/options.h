#pragma once
// The player's command line. With no argument the demo runs full screen with vsync from the
// start of the timeline, and stays on the black screen after it until the user quits.

#include "base/options_result.h"

#include <string>

struct PlayerOptions {
    bool window = false;     // --window: a window instead of full screen
    bool vsync = true;       // --no-vsync: leave the swap interval to the platform
    int scale = 4;           // --scale N: the window shows each canvas pixel as an N x N block
    double start = 0.0;      // --start S: demo seconds to begin at, 0..128
    bool exitAtEnd = false;  // --exit-at-end: end the program at the end of the timeline
};

// The largest --scale.
constexpr int MAX_WINDOW_SCALE = 36;

// Reads argv; on Error, message names the offending argument. --scale implies --window.
OptionsResult parsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options, std::string& message);

// The one-line usage and the text printed by --help, naming the program as it was started.
std::string playerUsage(const std::string& program);
std::string playerHelp(const std::string& program);
