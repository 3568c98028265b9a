#pragma once
// Path helpers shared by the programs.

#include <string>

// The folder that holds path: "a/b/c.png" gives "a/b", "/c.png" gives "/", and a bare name
// "c.png" gives "" (the working directory).
std::string parentDirectory(const std::string& path);
