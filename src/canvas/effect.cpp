/*
 * Both default bodies leave the target untouched, so overriding one is enough.
 */
#include "canvas/effect.h"

void Effect::renderWithImage(Bitmap&, const Bitmap&, float) {}

void Effect::render(Bitmap&, float) {}
