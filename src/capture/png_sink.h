#pragma once
// PNG frames: the calling thread renders and hands each canvas over; worker threads on every
// core turn canvases into PNG bytes, and the calling thread writes the files in frame order.

#include "capture/capture_options.h"
#include "capture/frame_sink.h"

#include <memory>

// PNG frames named by options.pattern: the viewer picture in options.layout, or the canvas
// with --canvas.
std::unique_ptr<FrameSink> makePngSink(const CaptureOptions& options);
