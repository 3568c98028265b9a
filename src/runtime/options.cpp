/*
 * Reads the command line from left to right into the player's settings, and builds the usage and
 * help texts. Options that take a value go through one lambda, which also steps over that value.
 * Settings are stored as they are met: a repeated option keeps its last value, and an error leaves
 * the earlier ones in place. message must come in empty, since a filled one is how a missing value
 * is noticed.
 */
#include "runtime/options.h"

#include "base/number_text.h"
#include "runtime/player_controls.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// The longest --start read as a time at all; past the demo's end it is refused as such.
constexpr double ONE_DAY_SECONDS = 86400.0;
} // namespace

OptionsResult parsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options, std::string& message)
{
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // The value of an option that takes one, "--opt VALUE" or "--opt=VALUE"; null if none.
        auto value = [&](const char* name) -> const char* {
            const std::size_t length = std::strlen(name);
            // Only the prefix is compared here; the character after it decides. --start=90 gives
            // "90", a bare --start takes the next argument, and --starting is no match, so it ends
            // as an unknown argument.
            if (std::strncmp(argument, name, length) != 0)
                return nullptr;
            if (argument[length] == '=')
                return argument + length + 1;
            if (argument[length] != '\0')
                return nullptr;
            if (i + 1 >= argc) {
                message = std::string(name) + " needs a value";
                // Not null, so the chain stops at this option instead of calling it unknown;
                // message being set tells this apart from an empty value such as --scale=.
                return "";
            }
            // i is the loop's own counter, so the loop skips the value. The next argument is taken
            // whatever it looks like: --start --window reads --window as the time.
            return argv[++i];
        };
        const char* given = nullptr;
        if (std::strcmp(argument, "--window") == 0) {
            options.window = true;
        } else if (std::strcmp(argument, "--no-vsync") == 0) {
            options.vsync = false;
        } else if (std::strcmp(argument, "--exit-at-end") == 0) {
            options.exitAtEnd = true;
        } else if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            // Ends the parsing at once: later arguments are not looked at, but a bad one before it
            // is still an error.
            return OptionsResult::Help;
        } else if (std::strcmp(argument, "--credits") == 0) {
            return OptionsResult::Credits;
        } else if ((given = value("--start")) != nullptr) {
            double seconds = 0.0;
            if (!message.empty())
                return OptionsResult::Error;
            if (!parseTime(given, ONE_DAY_SECONDS, seconds)) {
                message = std::string("--start '") + given + "': not a time (seconds such as 90, or M:SS such as 1:30)";
                return OptionsResult::Error;
            }
            // 128 itself passes; 200 is a readable time and gets this message instead of the one
            // above.
            if (seconds > TIMELINE_SECONDS) {
                message = std::string("--start '") + given + "': past the end of the demo (2:08)";
                return OptionsResult::Error;
            }
            options.start = seconds;
        } else if ((given = value("--scale")) != nullptr) {
            if (!message.empty())
                return OptionsResult::Error;
            char* end = nullptr;
            const long scale = std::strtol(given, &end, 10);
            // strtol accepts leading blanks and a sign, so the first character must be a digit;
            // *end refuses "4x". A number too large for long comes back as LONG_MAX and fails the
            // upper limit.
            if (given[0] < '0' || given[0] > '9' || *end != '\0' || scale < 1 || scale > MAX_WINDOW_SCALE) {
                message = std::string("--scale '") + given + "': a whole number from 1 to " +
                          std::to_string(MAX_WINDOW_SCALE);
                return OptionsResult::Error;
            }
            options.scale = static_cast<int>(scale);
            options.window = true;
        } else {
            message = std::string("unknown argument '") + argument + "'";
            return OptionsResult::Error;
        }
    }
    return OptionsResult::Run;
}

std::string playerUsage(const std::string& program)
{
    return "usage: " + program + " [--window] [--scale N] [--start TIME] [--exit-at-end] [--no-vsync] [--credits] [--help]";
}

std::string playerHelp(const std::string& program)
{
    // The limits, seek steps and 2:08 are plain text here and do not follow the constants when
    // those change.
    return playerUsage(program) + "\n" +
           "Plays the demo full screen; each pixel of its 160x120 picture is a square block, as\n"
           "large as the screen or window allows, centred on black. After the last scene the\n"
           "screen stays black until you quit. It reads media/ and demo.mp3 from the working\n"
           "directory, or else from its installed data (PREFIX/share/vook-demo for a program in\n"
           "PREFIX/bin).\n"
           "\n"
           "  --window       run in a window (640x480 unless --scale says otherwise); the window\n"
           "                 may be resized\n"
           "  --scale N      a window of 160N x 120N, N from 1 to 36 (implies --window)\n"
           "  --start TIME   begin TIME into the demo: seconds (90) or minutes and seconds (1:30)\n"
           "  --exit-at-end  end the program when the demo ends (2:08), with status 0\n"
           "  --no-vsync     do not ask for vertical sync; the swap interval is the platform's default\n"
           "  --credits      show who made the demo, and with what, and exit\n"
           "  --help, -h     show this text\n"
           "\n"
           "Keys:\n"
           "  Space, P            pause and resume (picture and music)\n"
           "  Left, Right         back or forward 5 seconds\n"
           "  Down, Up            back or forward 30 seconds\n"
           "  Home                back to the start\n"
           "  F, Alt+Enter        full screen on and off\n"
           "  Q, Escape           quit (so does closing the window)\n"
           "\n"
           "Exit status: 0 ended by the user (or at the end with --exit-at-end), 1 no screen could\n"
           "be opened, 2 bad arguments.\n";
}
