// Small pictures that the table loads but no scene draws: a construction sign, a test card,
// two fur balls and two leaves. Simple, valid, each recognisable at a glance.

#include "artwork.h"
#include "pixel_font.h"

#include <cmath>

namespace {

constexpr float PI = 3.14159265f;

} // namespace

// On a character the font lacks, returns false with out already replaced by the background and
// error set by drawText.
bool paintUnderConstruction(Picture& out, std::string& error)
{
    const int w = 112;
    const int h = 24;
    out = Picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool band = y < 5 || y >= h - 5;
            // Pixels of equal x + y share a colour, in runs of 5: sums 0..4 are yellow, 5..9
            // nearly black.
            const bool stripe = ((x + y) / 5) % 2 == 0;
            out.at(x, y) = band ? (stripe ? rgb(250, 200, 20) : rgb(20, 20, 20)) : rgb(30, 30, 34);
        }
    Mask text(w, h);
    if (!drawText(text, "under construction", (w - textWidth("under construction", 1)) / 2, 8, 1, error))
        return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.at(x, y) = mix(out.at(x, y), rgb(250, 200, 20), text.at(x, y));
    makeOpaque(out);
    return true;
}

bool paintTestCard(Picture& out, std::string&)
{
    const int w = 160;
    const int h = 120;
    out = Picture(w, h);
    const Colour bars[] = {rgb(255, 255, 255), rgb(255, 255, 0), rgb(0, 255, 255), rgb(0, 255, 0),
                           rgb(255, 0, 255), rgb(255, 0, 0),     rgb(0, 0, 255),   rgb(0, 0, 0)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Eight bars of 20 columns fill the 160 exactly; a wider card would index past the
            // array.
            Colour c = bars[x / 20];
            if (y >= 80 && y < 100)
                c = Colour{1, 1, 1, 1} * (x / 159.0f);
            else if (y >= 100)
                c = ((x / 8 + y / 8) % 2 == 0) ? rgb(40, 40, 40) : rgb(200, 200, 200);
            const float d = std::hypot(x + 0.5f - 80.0f, y + 0.5f - 50.0f);
            c = mix(c, rgb(255, 255, 255), coverage(std::fabs(d - 36.0f) - 0.8f));
            out.at(x, y) = c;
        }
    // Needed because the grey ramp scales alpha along with the colour: its column 0 has alpha 0
    // until here.
    makeOpaque(out);
    return true;
}

bool paintFurry(Picture& out, int variant)
{
    const int size = 32;
    out = Picture(size, size);
    const Colour base = variant == 0 ? rgb(200, 130, 60) : rgb(170, 200, 255);
    Random random(variant == 0 ? 0xF00Du : 0xF11Du);
    Mask fur(size, size);
    for (int i = 0; i < 260; ++i) {
        // Every hair draws three numbers in this order, so adding or moving a draw changes the
        // hairs after it. The longest reaches 15.5 from the centre, just inside the 32-pixel
        // frame.
        const float a = random.range(0.0f, 2.0f * PI);
        const float r0 = random.range(0.0f, 8.0f);
        const float r1 = r0 + random.range(4.0f, 7.5f);
        strokeLine(fur, 16.0f + r0 * std::cos(a), 16.0f + r0 * std::sin(a), 16.0f + r1 * std::cos(a + 0.2f),
                   16.0f + r1 * std::sin(a + 0.2f), 0.7f);
    }
    Mask eyes(size, size);
    fillDisc(eyes, 12.5f, 14.0f, 2.2f);
    fillDisc(eyes, 19.5f, 14.0f, 2.2f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Colour c = base * (0.6f + 0.4f * fur.at(x, y));
            c = mix(c, rgb(255, 255, 255), eyes.at(x, y));
            // Replaces the alpha that base and mix left, so the gaps between hairs become
            // transparent.
            c.a = std::max(fur.at(x, y), eyes.at(x, y));
            out.at(x, y) = c;
        }
    return true;
}

bool paintLeafy(Picture& out, int variant)
{
    const int size = 32;
    out = Picture(size, size);
    const Colour leaf = variant == 0 ? rgb(70, 190, 60) : rgb(230, 120, 30);
    const Colour vein = variant == 0 ? rgb(180, 250, 140) : rgb(255, 210, 120);
    Mask body(size, size);
    // With y down, the negative angle raises the long axis to the right, along the line x + y = 32
    // that the main vein follows.
    fillEllipse(body, 16.0f, 16.0f, 13.0f, 6.5f, -PI / 4.0f);
    Mask veins(size, size);
    strokeLine(veins, 5.0f, 27.0f, 25.0f, 7.0f, 1.0f);
    for (int i = 1; i <= 3; ++i) {
        // c is 12.5, 17 and 21.5, each a point on that main vein; the two branches mirror each
        // other across it.
        const float c = 8.0f + 4.5f * i;
        strokeLine(veins, c, 32.0f - c, c + 4.0f, 32.0f - c + 1.0f, 0.7f);
        strokeLine(veins, c, 32.0f - c, c - 1.0f, 32.0f - c - 4.0f, 0.7f);
    }
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Colour c = mix(leaf, vein, veins.at(x, y) * body.at(x, y));
            // The main vein starts at x = 5, beyond the body's tip near 6.8, so columns below 8
            // let it show as a stem; elsewhere the body alone sets alpha.
            c.a = std::max(body.at(x, y), (x < 8 ? veins.at(x, y) : 0.0f));
            out.at(x, y) = c;
        }
    return true;
}
