/*
 * Turns argv into a PlayerOptions and a verdict, and builds the usage and help texts. Arguments
 * are read left to right, and the first help request or unknown word ends the reading, so nothing
 * after it is checked.
 */
#include "runtime/options.h"

#include <cstring>

OptionsResult parsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options, std::string& message)
{
    // Starts at 1 to skip the program name; with no arguments the defaults in options stand.
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--window") == 0) {
            options.window = true;
        } else if (std::strcmp(argument, "--no-vsync") == 0) {
            options.vsync = false;
        } else if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            // "--window --bad --help" gives Error, "--window --help --bad" gives Help; in both,
            // window is already set.
            return OptionsResult::Help;
        } else {
            message = std::string("unknown argument '") + argument + "'";
            return OptionsResult::Error;
        }
    }
    return OptionsResult::Run;
}

std::string playerUsage(const std::string& program)
{
    // No line break at the end, so the text can also stand inside a longer message.
    return "usage: " + program + " [--window] [--no-vsync] [--help]";
}

std::string playerHelp(const std::string& program)
{
    return playerUsage(program) + "\n" +
           "Plays the demo full screen at 640x480; Escape or closing the window ends it.\n"
           "It reads media/ and demo.mp3 from the working directory, or else from its installed\n"
           "data (PREFIX/share/vook-demo for a program in PREFIX/bin).\n"
           "\n"
           "  --window    run in a 640x480 window instead of full screen\n"
           "  --no-vsync  do not ask for vertical sync; the swap interval is the platform's default\n"
           "  --help, -h  show this text\n"
           "\n"
           "Exit status: 0 ended by the user, 1 no screen could be opened, 2 bad arguments.\n";
}
