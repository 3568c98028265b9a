#pragma once
// The application icon of the installed demo (not a picture of the image table): two
// glowing metaball rings, the "OO" of vOOk, on a night-blue tile with rounded corners.

#include "picture.h"

// Paints the icon at size x size pixels (16 or more), alpha outside the rounded tile.
void paintIcon(Picture& out, int size);
