#pragma once
// The name a native program was started by, for its usage lines and the prefix of its
// messages: the installed programs are vook-demo and vook-capture, the build tree's demo and
// demo-capture.

#include <string>

// The last part of argv0 ("/usr/bin/vook-capture" gives "vook-capture"); fallback when argv0
// is null or names nothing.
std::string programName(const char* argv0, const char* fallback);
