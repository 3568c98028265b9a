#pragma once
// Writes a Picture as an 8-bit PNG: RGB for opaque pictures, RGBA otherwise.

#include "picture.h"

#include <string>

// Each channel becomes round(clamp(v, 0, 1) * 255). The file is written beside its final
// name and renamed into place (writeFileAtomically), so a failed run never leaves half a file. False on failure,
// with the reason in `error`.
bool writePng(const std::string& path, const Picture& picture, bool withAlpha, std::string& error);
