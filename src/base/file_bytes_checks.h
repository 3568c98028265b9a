#pragma once
// What readRegularFile checks on every platform (file_bytes.cpp); each platform's reader
// (file_bytes_posix.cpp, file_bytes_win32.cpp) asks it.

#include <cstddef>
#include <cstdint>
#include <string>

// Why a regular file of size bytes is refused ("an empty file", "... more than the 64 MB a
// picture file may have"); empty when it may be read.
std::string fileSizeProblem(std::uint64_t size, std::size_t maxBytes, const char* kind);
