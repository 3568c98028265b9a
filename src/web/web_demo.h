#pragma once
// What the page calls: the demo's start-up without screen or device, one frame for the tick
// clock or for a fixed frame rate, the benchmark, and the music the page decoded. The page
// draws the screen canvas (webScreenPixels) itself, with WebGL, after every frame.

#include "canvas/bitmap.h"

#include <cstdint>

extern "C" {

// The media files the page fetches into media/ before webInit; i from 0 to webMediaFileCount() - 1.
int webMediaFileCount();
const char* webMediaFilePath(int i);

// The player's start-up: effect instances, font, the two canvases, the image table (read from
// the files the page wrote), the swarm. Once per module instance.
void webInit();

// The 160x120 screen canvas, Pixel order (rows from the top).
const Pixel* webScreenPixels();

// Starts the smoothed clock at the tick reading now (milliseconds, wraps mod 2^32).
void webStart(std::uint32_t now);
// One frame of the player: advances the clock to now, clears the screen canvas, draws the
// scene; returns the demo time drawn.
float webFrame(std::uint32_t now);

// Sets the fixed frame rate of webRenderFrame ("60", "60000/1001", "29.97"); 0 when the text
// is not a rate.
int webSetFrameRate(const char* text);
// Demo time of frame k at that rate, as vook-capture computes it.
float webFrameTime(int k);
// One frame as vook-capture renders it: clears the screen canvas and draws frame k's time.
void webRenderFrame(int k);
// webRenderFrame, with renderScene timed for the benchmark table.
void webBenchFrame(int k);
// The benchmark table of the frames timed so far, as vook-capture --bench prints it.
const char* webBenchTable();
// Adds the screen canvas of frame k, just rendered, to the per-scene digests.
void webDigestFrame(int k);
// The digests of the frames added so far, as vook-capture --digest prints them.
const char* webDigestTable();

// The spectrum the scenes read now (512 bins).
const float* webSpectrum();
}
