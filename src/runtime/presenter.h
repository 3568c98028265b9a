#pragma once
// Shows the 160x120 screen canvas on the screen: the canvas is uploaded into the top-left
// corner of a 256x256 RGBA texture (Pixel bytes map one to one onto GL_RGBA /
// GL_UNSIGNED_BYTE texels) and drawn as one quad magnified a whole number of times (four on
// a 640x480 screen) with nearest filtering; each pixel shows as its colour x alpha / 255
// (multiplied here, once per canvas pixel, so the quad is drawn without blending), and the
// rest of the screen is black.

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

// Starts a frame: clears the framebuffer to black, texturing on, no blending.
void beginFrame();
// The same on a screen of screenWidth x screenHeight where the picture lies at layout: only
// the black around the picture is cleared (the quad covers the rest).
void beginFrame(const ScreenLayout& layout, int screenWidth, int screenHeight);

// Uploads the 160x120 screen canvas into the texture and draws it where layout says (by
// default over the whole of a 640x480 screen).
void showCanvas(unsigned texture, const Bitmap& screen, const ScreenLayout& layout = ScreenLayout{});

// Ends a frame: flushes the drawing; the screen shows it at its next swap (Screen::swap).
void endFrame();

// One whole frame of a canvas the caller has drawn on a screen of screenWidth x screenHeight:
// clear around the picture, draw it, flush (the caller swaps).
void presentCanvas(unsigned texture, const Bitmap& screen, const ScreenLayout& layout, int screenWidth,
                   int screenHeight);
