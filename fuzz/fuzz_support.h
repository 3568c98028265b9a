#pragma once
// What the fuzz targets share: the input handed to the program's own file readers as a real
// regular file, without touching the disk.

#include <cstddef>
#include <cstdint>

// Puts size bytes into one memory-backed regular file (the same one on every call) and
// returns a path that opens it.
const char* inputAsFile(const std::uint8_t* data, std::size_t size);

// The entry point every target defines (libFuzzer's).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
