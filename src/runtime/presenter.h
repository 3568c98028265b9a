#pragma once
// Shows the 160x120 screen canvas on the 640x480 screen: the canvas is uploaded into the
// top-left corner of a 256x256 RGBA texture (Pixel bytes map one to one onto GL_RGBA /
// GL_UNSIGNED_BYTE texels) and drawn as one quad magnified four times with nearest
// filtering, alpha-blended over black, so each pixel shows as colour x alpha / 255.

#include "canvas/bitmap.h"

// The fixed 2D state: no depth test or culling, texturing and blending on, one unit per
// screen pixel with the origin top left and y growing downwards.
void setupOrtho2D(int width, int height);

// Creates the 256x256 display texture with nearest filtering and leaves it bound.
unsigned createDisplayTexture();

// One GL_TRIANGLE_STRIP covering (x, y, width, height) with the canvas corner of the texture.
void drawCanvasQuad(int x, int y, int width, int height);

// Starts a frame: clears the framebuffer to black and sets texturing and alpha blending.
void beginFrame();

// Uploads the 160x120 screen canvas into the texture and draws it over the whole screen.
void showCanvas(unsigned texture, const Bitmap& screen);

// Ends a frame: flushes and swaps the buffers.
void endFrame();

// One frame on the screen: clear, show the drawn screen canvas, swap.
void presentFrame(unsigned texture, const Bitmap& screen);
