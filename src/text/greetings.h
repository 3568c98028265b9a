#pragma once
// The greetings scroller: a long line of text runs right to left at 130 pixels per second,
// every character swaying on its own sine and cosine path with a soft black shadow. About
// 2 x 385 glyph calls per frame, most of them clipped away at once.

#include "canvas/bitmap.h"

class BitmapFont;

// "vOOk greets:", three blanks, then 38 names two blanks apart: 385 characters.
extern const char greetingsText[];

// Draws text in font into target at t seconds since the greetings began. Character i is
// centred on x = trunc(trunc(30 sin(0.4i + 0.8t)) + 16i + 260 - 130t),
// y = 60 + trunc(40 cos(0.5i + 0.55t)), white, then its shadow at (x + 2, y + 2) in black at 128.
// Characters whose boxes cannot reach the target are passed over without a call to the font.
void drawGreetings(const PixelView& target, const BitmapFont& font, const char* text, float t);
