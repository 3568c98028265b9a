#pragma once
// A Windows command line made from an argument vector: Windows hands a new process one string,
// which its C runtime (like CommandLineToArgvW) splits back into arguments. Plain text work,
// the same on every platform, so its rules are tested natively.

#include <string>
#include <vector>

// The arguments joined by single spaces, each one as it is when it is not empty and holds no
// space, tab, newline, vertical tab or quote; otherwise in quotes, where a quote becomes \"
// and the backslashes before a quote or before the closing quote are doubled (any other
// backslash stays as it is), so that the C runtime reads back exactly arguments.
std::wstring quotedCommandLine(const std::vector<std::wstring>& arguments);
