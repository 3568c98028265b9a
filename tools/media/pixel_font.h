#pragma once
// A 5x7 pixel font (with two rows below for descenders) for the generator's lettering (credits, logos). Lower-case letters,
// a few capitals and digits; a character outside the set is reported as an error.

#include "picture.h"

#include <string>

constexpr int GLYPH_WIDTH = 5;
constexpr int GLYPH_HEIGHT = 9;     // rows per glyph, descenders included
constexpr int GLYPH_CAP_HEIGHT = 7; // rows above the baseline

// Width in pixels of text drawn at `scale` (scale pixels per font pixel, one font pixel
// of space between letters).
int textWidth(const std::string& text, int scale);

// Sets mask pixels to 1 where the text's font pixels fall, top-left corner at (x, y).
// False (and `error` names the character) for a character the font lacks.
bool drawText(Mask& mask, const std::string& text, int x, int y, int scale, std::string& error);
