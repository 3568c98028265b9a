#pragma once
// The output files of a capture on disk, checked before any rendering: their folders made,
// each name writable, and none that exists already overwritten unless asked.

#include "capture/capture_options.h"

#include <string>

// Creates the missing directories of path's parent; false with the reason in error.
bool makeParentDirectories(const std::string& path, std::string& error);

// Checks that the file path can be created (making its directories); false with the reason
// in error. Leaves nothing behind but the directories.
bool checkOutputWritable(const std::string& path, std::string& error);

// The first file of the capture (the video, or a PNG frame of range) that exists already;
// empty when there is none.
std::string firstExistingOutput(const CaptureOptions& options, const FrameRange& range);
