#pragma once
// A call run with standard error kept off the terminal: the libraries behind SDL print there
// while it tries its drivers (X's and Mesa's loaders, ALSA several lines per missing card), and
// the last thing they said is worth one line in the program's own message when the call fails.

#include <functional>
#include <string>

// Runs call with the standard error descriptor sent to a scratch file, then puts it back, and
// returns what call returned. lastLine receives the last non-empty line written meanwhile
// (without its line end; a line longer than 511 bytes is read in pieces of 511, and its last
// piece counts as a line) and keeps its value when nothing was written. Where standard error
// cannot be sent aside, call runs with it as it is. The descriptor calls are the C runtime's,
// the same on POSIX and on Windows; only one thread at a time may run here.
bool runCapturingStderr(const std::function<bool()>& call, std::string& lastLine);
