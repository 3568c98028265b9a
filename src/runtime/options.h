#pragma once
// The player's command line. With no argument the demo runs full screen with vsync.

#include "base/options_result.h"

#include <string>

struct PlayerOptions {
    bool window = false; // --window: a 640x480 window instead of full screen
    bool vsync = true;   // --no-vsync: leave the swap interval to the platform
};

// Reads argv; on Error, message names the offending argument.
OptionsResult parsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options, std::string& message);

// The one-line usage and the text printed by --help, naming the program as it was started.
std::string playerUsage(const std::string& program);
std::string playerHelp(const std::string& program);
