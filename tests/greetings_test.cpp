/*
 * Checks the scrolling greetings line from its raw text up to its place in the demo's schedule.
 * Drawing is observed in two ways: by the pixels left on a canvas of known colour, or by swapping
 * the font's blend function for a recorder and reading the list of glyph calls. That list is one
 * static shared by the whole program, so it is cleared before each use. The last test takes direct
 * calls to the scroller as the reference for what whole rendered frames must contain.
 */
#include "audio/spectrum.h"
#include "canvas/canvas_size.h"
#include "runtime/demo.h"
#include "runtime/scenes.h"
#include "text/font.h"
#include "glyph_calls.h"
#include "text/greetings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include <string>
#include <vector>

namespace {

TEST(Greetings, TextLayout)
{
    const std::string text = greetingsText;
    EXPECT_EQ(text.size(), 385u);
    const std::string head = "vOOk greets:   ";
    ASSERT_EQ(text.compare(0, head.size(), head), 0);

    std::vector<std::string> names;
    // Using <= lets a trailing separator yield a last, empty name, which the checks below then
    // reject. After the final name, end is the text's size, so at becomes size + 2 and the loop
    // stops.
    for (std::size_t at = head.size(); at <= text.size();) {
        std::size_t end = text.find("  ", at);
        if (end == std::string::npos)
            end = text.size();
        names.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    EXPECT_EQ(names.size(), 38u);
    for (const std::string& name : names) {
        EXPECT_FALSE(name.empty());
        EXPECT_NE(name.front(), ' ') << name;
        EXPECT_NE(name.back(), ' ') << name;
    }

    const BitmapFont font;
    // Index 0 counts as "not in the font", and the space is exempt from that check. Reading as
    // unsigned char keeps codes above 127 from turning negative.
    for (unsigned char c : text)
        EXPECT_TRUE(c == ' ' || font.glyphIndex(c) != 0) << "not in the font: code " << int(c);
}

class GreetingsDraw : public testing::Test {
protected:
    void SetUp() override
    {
        glyphCalls().clear();
        canvas.assign(CANVAS_WIDTH * CANVAS_HEIGHT, makePixel(10, 20, 30, 40));
        // The target points into canvas's own storage, so canvas must not be reallocated while the
        // target is in use.
        target = Bitmap{CANVAS_WIDTH, CANVAS_HEIGHT, canvas.data()};
    }
    bool canvasUntouched() const
    {
        for (Pixel p : canvas)
            if (p != makePixel(10, 20, 30, 40))
                return false;
        return true;
    }

    BitmapFont font;
    std::vector<Pixel> canvas;
    Bitmap target;
};

TEST_F(GreetingsDraw, SwayingPositionsAndShadow)
{
    font.setGlyphBlend(recordGlyphCall);
    drawGreetings(target, font, "AB", 1.0f);
    // t = 1: i = 0 is centred on (130 + trunc(30 sin 0.8), 60 + trunc(40 cos 0.55)) = (151, 94),
    // i = 1 on (16 + 130 + trunc(30 sin 1.2), 60 + trunc(40 cos 1.05)) = (173, 79).
    const int wa = font.glyphForChar('A').width, wb = font.glyphForChar('B').width;
    ASSERT_EQ(glyphCalls().size(), 4u);
    // Each letter comes directly before its own shadow, which lies 2 pixels right and down in
    // black at opacity 128. Centring takes (width + 1) / 2 off x and 16 off y.
    const GlyphCall expected[] = {
        {wa, 151 - (wa + 1) / 2, 94 - 16, 255, 255, 255, 255},
        {wa, 153 - (wa + 1) / 2, 96 - 16, 0, 0, 0, 128},
        {wb, 173 - (wb + 1) / 2, 79 - 16, 255, 255, 255, 255},
        {wb, 175 - (wb + 1) / 2, 81 - 16, 0, 0, 0, 128},
    };
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(glyphCalls()[k].width, expected[k].width) << k;
        EXPECT_EQ(glyphCalls()[k].x, expected[k].x) << k;
        EXPECT_EQ(glyphCalls()[k].y, expected[k].y) << k;
        EXPECT_EQ(glyphCalls()[k].r, expected[k].r) << k;
        EXPECT_EQ(glyphCalls()[k].opacity, expected[k].opacity) << k;
    }
}

TEST_F(GreetingsDraw, NothingVisibleAtTheStart)
{
    // At time 0 the sway of the first character is trunc(30 sin 0) = 0, and later ones start 16
    // pixels further right each, so none reaches a canvas 160 wide.
    drawGreetings(target, font, greetingsText, 0.0f);
    EXPECT_TRUE(canvasUntouched()) << "the first character starts at x = 260";
}

TEST_F(GreetingsDraw, TextAppearsLater)
{
    // By now the scroll offset is 260 - 130 * 2 = 0, which puts the first character's centre at x
    // = trunc(30 sin 1.6) = 29.
    drawGreetings(target, font, greetingsText, 2.0f);
    EXPECT_FALSE(canvasUntouched());
}

TEST_F(GreetingsDraw, DrawsNothingWithoutTextOrTarget)
{
    // Time 2 is used because the full text does show then, so an untouched canvas really means
    // that nothing was drawn.
    drawGreetings(target, font, "", 2.0f);
    drawGreetings(target, font, nullptr, 2.0f);
    drawGreetings(Bitmap{80, 60, nullptr}, font, greetingsText, 2.0f);
    drawGreetings(PixelView(target).window(0, 0, 0, 60), font, greetingsText, 2.0f);
    EXPECT_TRUE(canvasUntouched());
}

// A smaller target (here the top-left 80x60 of the canvas) gets the part of the line that
// falls on it, and nothing beyond it changes.
TEST_F(GreetingsDraw, ASmallerTargetGetsItsPartOfTheLine)
{
    std::vector<Pixel> whole(canvas.size(), makePixel(10, 20, 30, 40));
    drawGreetings(Bitmap{CANVAS_WIDTH, CANVAS_HEIGHT, whole.data()}, font, greetingsText, 2.0f);
    // The window shares the canvas's memory, so a write past its 80 columns or 60 rows would show
    // up in the comparison below.
    drawGreetings(PixelView(target).window(0, 0, 80, 60), font, greetingsText, 2.0f);
    for (int y = 0; y < CANVAS_HEIGHT; ++y)
        for (int x = 0; x < CANVAS_WIDTH; ++x)
            ASSERT_EQ(canvas[static_cast<std::size_t>(y * CANVAS_WIDTH + x)],
                      x < 80 && y < 60 ? whole[static_cast<std::size_t>(y * CANVAS_WIDTH + x)] : makePixel(10, 20, 30, 40))
                << x << "," << y;
    EXPECT_FALSE(canvasUntouched());
}

TEST_F(GreetingsDraw, UnknownCharacterRewritesItsBlankBox)
{
    // At t = 1.0 the one character is centred on (151, 94): the blank glyph (10 wide) covers
    // columns 146..155, rows 78..109, then its shadow columns 148..157, rows 80..111.
    drawGreetings(target, font, "#", 1.0f);
    // This corner lies in the glyph's box only, and (157, 111) in the shadow's only, so each has
    // been blended once. Their neighbours just outside must keep the fill colour.
    EXPECT_EQ(canvas[78 * 160 + 146], makePixel(9, 19, 29, 255));
    EXPECT_EQ(canvas[78 * 160 + 145], makePixel(10, 20, 30, 40));
    EXPECT_EQ(canvas[77 * 160 + 146], makePixel(10, 20, 30, 40));
    EXPECT_EQ(canvas[111 * 160 + 157], makePixel(9, 19, 29, 255));
    EXPECT_EQ(canvas[111 * 160 + 158], makePixel(10, 20, 30, 40));
}

// Passing over the characters that cannot reach the canvas changes no pixel: the frames equal
// those of every character drawn by the formula, and a recording compositor sees the same calls
// as the default one is given (fewer than one per character and shadow).
TEST_F(GreetingsDraw, CharactersOffTheCanvasArePassedOverWithoutChangingAPixel)
{
    // The last time is just short of the 39.5 seconds the scroller runs in the schedule, from 32.5
    // to 72.
    for (float t : {0.0f, 1.0f, 2.0f, 7.75f, 17.5f, 39.49f}) {
        SCOPED_TRACE(t);
        std::vector<Pixel> everyCharacter(canvas.size(), makePixel(10, 20, 30, 40));
        const double time = t;
        for (std::size_t i = 0; greetingsText[i] != '\0'; ++i) {
            const double p = static_cast<double>(i);
            // The phases and the scroll are worked out in double and rounded to float, then
            // widened again. Other rounding could move a truncated position by a pixel. For t =
            // 7.75 and i = 50, scroll is -747.5 and sway 26, so x = trunc(78.5) = 78.
            const float swayPhase = static_cast<float>(static_cast<double>(0.8f) * time);
            const float scroll = static_cast<float>(static_cast<double>(260.0f) - static_cast<double>(130.0f) * time);
            const float wavePhase = static_cast<float>(static_cast<double>(0.55f) * time);
            const double sway = std::trunc(30.0 * std::sin(static_cast<double>(0.4f) * p + swayPhase));
            const auto x = static_cast<std::int32_t>(sway + 16.0 * p + scroll);
            const auto y = 60 - static_cast<std::int32_t>(-40.0 * std::cos(static_cast<double>(0.5f) * p + wavePhase));
            const char character[2] = {greetingsText[i], '\0'};
            font.drawText(Bitmap{CANVAS_WIDTH, CANVAS_HEIGHT, everyCharacter.data()}, x, y, TEXT_CENTER_X | TEXT_CENTER_Y, character, 255, 255, 255, 255);
            font.drawText(Bitmap{CANVAS_WIDTH, CANVAS_HEIGHT, everyCharacter.data()}, x + 2, y + 2, TEXT_CENTER_X | TEXT_CENTER_Y, character, 0, 0, 0, 128);
        }
        drawGreetings(target, font, greetingsText, t);
        EXPECT_EQ(canvas, everyCharacter);

        glyphCalls().clear();
        font.setGlyphBlend(recordGlyphCall);
        drawGreetings(target, font, greetingsText, t);
        // The next time in the loop compares pixels again, so the real compositor has to be back.
        font.setGlyphBlend(blendGlyph);
        EXPECT_LT(glyphCalls().size(), 2 * 385u) << "the characters far off the canvas are passed over";
        // The reference starts from a fresh fill at each time, so the canvas must too. The size is
        // unchanged, which keeps the target's pointer valid.
        canvas.assign(canvas.size(), makePixel(10, 20, 30, 40));
    }
}

// The schedule runs the scroller in scenes 3, 4 and 5 only, timed from the first frame of scene 3.
TEST(GreetingsScenes, ScenesThreeToFiveCarryTheGreetings)
{
    static const float silence[FSOUND_SPECTRUM_SIZE] = {};
    Demo demo(nullptr);
    demo.font().setGlyphBlend(recordGlyphCall);
    OwnedBitmap screen(CANVAS_WIDTH, CANVAS_HEIGHT);

    auto callsAt = [&demo](float t) {
        glyphCalls().clear();
        renderFrame(demo, t, silence);
        // Returned by value: both lambdas clear and refill the same list, so a reference would
        // make the comparisons below compare the list with itself.
        return glyphCalls();
    };
    auto scrollerAt = [&screen, &demo](float t) {
        glyphCalls().clear();
        drawGreetings(screen.bitmap(), demo.font(), greetingsText, t);
        return glyphCalls();
    };

    EXPECT_TRUE(callsAt(31.9f).empty()) << "scene 2";
    // The order of these frames matters: this one sets the start time that the later ones are
    // measured from, for example 40.25 - 32.5 = 7.75.
    EXPECT_EQ(callsAt(32.5f), scrollerAt(0.0f)) << "the first frame of scene 3 starts the greetings";
    EXPECT_EQ(demo.greetingsStart(), 32.5f);
    EXPECT_EQ(callsAt(40.25f), scrollerAt(7.75f));
    EXPECT_EQ(callsAt(50.0f), scrollerAt(17.5f)) << "scene 4";
    const float late = 71.99f;
    const std::vector<GlyphCall> lateCalls = callsAt(late);
    EXPECT_FALSE(lateCalls.empty());
    // 71.99 has no exact float, so the difference is taken in double from the rounded value and
    // only then narrowed, to give the scroller exactly the same time.
    EXPECT_EQ(lateCalls, scrollerAt(static_cast<float>(static_cast<double>(late) - 32.5))) << "scene 5";
    // The text has not run out here: at 39.5 seconds the offset is -4875, about 305 characters of
    // 385, so it is the scene change that ends the drawing.
    EXPECT_TRUE(callsAt(72.0f).empty()) << "scene 6";
}

} // namespace
