#pragma once
// Path helpers shared by the programs.

#include <string>

// The folder that holds path: "a/b/c.png" gives "a/b", "/c.png" gives "/", and a bare name
// "c.png" gives "" (the working directory).
std::string parentDirectory(const std::string& path);

// The last component of path: "a/b/c.png" gives "c.png" (on Windows "C:\\a\\c.exe" gives
// "c.exe" too).
std::string fileName(const std::string& path);
