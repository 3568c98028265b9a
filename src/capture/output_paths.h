#pragma once
// The output files of a capture on disk, checked before any rendering: the folder a frame
// pattern names made, each name writable, and none that exists already overwritten unless
// asked. Only a frame pattern's own folder is ever made: a video or a single file whose folder
// is missing is refused, as ffmpeg refuses it, and so is a pattern whose folder's parent is.

#include "capture/capture_options.h"

#include <string>

// Makes the folder that holds path when it is missing and its own parent exists (one level,
// as mkdir does); false with the reason in error.
bool makeParentDirectory(const std::string& path, std::string& error);

// Checks that the capture's first file (the video, the single PNG or the first frame of a
// pattern) can be created, making a pattern's folder; false with the reason in error. Leaves
// nothing behind but that folder.
bool checkOutputWritable(const CaptureOptions& options, const FrameRange& range, std::string& error);

// The first file of the capture (the video, or a PNG frame of range) that exists already;
// empty when there is none.
std::string firstExistingOutput(const CaptureOptions& options, const FrameRange& range);
