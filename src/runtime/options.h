#pragma once
// The player's command line. With no argument the demo runs full screen with vsync from the
// start of the timeline, and stays on the black screen after it until the user quits.

#include <string>

struct PlayerOptions {
    bool window = false;     // --window: a window instead of full screen
    bool vsync = true;       // --no-vsync: leave the swap interval to the platform
    int scale = 4;           // --scale N: the window shows each canvas pixel as an N x N block
    double start = 0.0;      // --start S: demo seconds to begin at, 0..128
    bool exitAtEnd = false;  // --exit-at-end: end the program at the end of the timeline
};

enum class OptionsResult { Run, Help, Credits, Error };

// The largest --scale.
constexpr int MAX_WINDOW_SCALE = 36;

// Reads argv; on Error, message names the offending argument. --scale implies --window.
OptionsResult parsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options, std::string& message);

// Reads a time as seconds ("90", "90.5") or minutes and seconds ("1:30", "1:30.25"); false
// for anything else, negative values included.
bool parseTimeSeconds(const char* text, double& seconds);

// The one-line usage and the text printed by --help, naming the program as it was started.
std::string playerUsage(const std::string& program);
std::string playerHelp(const std::string& program);
