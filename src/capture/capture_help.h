#pragma once
// The text of vook-capture --help: usage, every option and every exit status.

#include <string>

// The help text, its usage lines naming the program as it was started.
std::string captureHelp(const std::string& program);
