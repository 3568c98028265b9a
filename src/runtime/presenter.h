#pragma once
// Shows the 160x120 screen canvas on the screen: the canvas is uploaded into the top-left
// corner of a 256x256 RGBA texture (Pixel bytes map one to one onto GL_RGBA /
// GL_UNSIGNED_BYTE texels) and drawn as one quad magnified a whole number of times (four on
// a 640x480 screen) with nearest filtering, alpha-blended over black, so each pixel shows as
// colour x alpha / 255, and the rest of the screen is black.

#include "canvas/bitmap.h"
#include "runtime/player_controls.h"

// The fixed 2D state: no depth test or culling, texturing and blending on, one unit per
// screen pixel with the origin top left and y growing downwards.
void setupOrtho2D(int width, int height);

// Creates the 256x256 display texture with nearest filtering and leaves it bound.
unsigned createDisplayTexture();
// Whether the current context still knows the texture (a new video mode may bring a new one).
bool isDisplayTexture(unsigned texture);

// One GL_TRIANGLE_STRIP covering (x, y, width, height) with the canvas corner of the texture.
void drawCanvasQuad(int x, int y, int width, int height);

// Starts a frame: clears the framebuffer to black and sets texturing and alpha blending.
void beginFrame();

// Uploads the 160x120 screen canvas into the texture and draws it where layout says (by
// default over the whole of a 640x480 screen).
void showCanvas(unsigned texture, const Bitmap& screen, const ScreenLayout& layout = ScreenLayout{});

// Ends a frame: flushes and swaps the buffers.
void endFrame();

// One whole frame of a canvas the caller has drawn: clear, show it, swap.
void presentCanvas(unsigned texture, const Bitmap& screen, const ScreenLayout& layout);
