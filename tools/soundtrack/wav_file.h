#pragma once
// Writes 16-bit PCM WAV files.

#include "dsp.h"

#include <string>

// Each sample becomes round(clamp(v, -1, 1) * 32767). The file is written beside its final
// name and renamed into place. False with a reason in `error` on failure.
bool writeWav(const std::string& path, const StereoBuffer& audio, std::string& error);
