#include "text/greetings.h"

#include "canvas/numeric.h"
#include "text/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Latin-1; a literal is split after each \x escape so no letter joins the escape.
const char greetingsText[] =
    "vOOk greets:   "
    "Gloomfrog  " "Tapeowl  " "Kvarnb\xE4" "r  " "Moth&Sine  "
    "Plinth  " "Cuprmice  " "Nullhaus  " "Yakstack  "
    "Glimt  " "Whiskrz  " "Lowpasta  " "Mj\xF6" "lkbit  "
    "Ferretix  " "Zeropage  " "Hexmoss  " "Dotfall  "
    "Vapork  " "Sinetrap  " "Heronix  " "Polyknot  "
    "Saltplot  " "Dithra  " "Fjordbyte  " "Oddflat  "
    "Tinsmath  " "Lumfisk  " "Grey Kettle  " "\xC5" "ngvolt  "
    "Wobblegon  " "Rasterfolk  " "Palettjuv  " "Koboldrum  "
    "Mipmonks  " "Otterscan  " "Framedrop  " "Nibble  "
    "Quuxes  " "Sn\xF6" "fl\xE4" "kt";

void drawGreetings(const PixelView& target, const BitmapFont& font, const char* text, float t)
{
    if (text == nullptr || text[0] == '\0' || target.empty())
        return;

    const double time = t;
    const float swayPhase = static_cast<float>(static_cast<double>(0.8f) * time);
    const float scroll = static_cast<float>(static_cast<double>(260.0f) - static_cast<double>(130.0f) * time);
    const float wavePhase = static_cast<float>(static_cast<double>(0.55f) * time);
    const std::size_t length = std::strlen(text);
    // A glyph wholly off the canvas changes nothing, so the characters that cannot reach the
    // canvas are passed over, sines and all: a character's centre x lies within 31 pixels of
    // 16i + scroll, its box within a glyph width of x, and its shadow 2 pixels further right.
    const double margin = 64.0 + 2.0 * font.widestGlyph() + font.glyphSpacing();
    for (std::size_t i = 0; i < length; ++i) {
        const double position = static_cast<double>(i);
        const double centre = 16.0 * position + scroll;
        if (centre < -margin || centre > target.width + margin)
            continue;
        const double sway = std::trunc(30.0 * std::sin(static_cast<double>(0.4f) * position + swayPhase));
        const std::int32_t x = truncToInt(sway + 16.0 * position + scroll);
        const std::int32_t y = 60 - truncToInt(-40.0 * std::cos(static_cast<double>(0.5f) * position + wavePhase));
        const char character[2] = {text[i], '\0'};
        constexpr std::int32_t centred = TEXT_CENTER_X | TEXT_CENTER_Y;
        font.drawText(target, x, y, centred, character, 255, 255, 255, 255);
        font.drawText(target, truncToInt(x + 2.0), y + 2, centred, character, 0, 0, 0, 128);
    }
}
