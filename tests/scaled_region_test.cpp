#include "canvas/scaled_region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Every pixel different, alpha included.
OwnedBitmap numbered(std::int32_t width, std::int32_t height)
{
    OwnedBitmap bitmap(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            bitmap.at(x, y) = makePixel((x * 37) & 255, (y * 53) & 255, (x * 7 + y * 13) & 255, (x * 11 + y * 29) & 255);
    return bitmap;
}

// A canvas that is not blank, so that every blend shows.
OwnedBitmap backdrop()
{
    OwnedBitmap canvas(160, 120);
    for (std::int32_t y = 0; y < 120; ++y)
        for (std::int32_t x = 0; x < 160; ++x)
            canvas.at(x, y) = makePixel((x * 3) & 255, (y * 5) & 255, (x + y) & 255, (x * y) & 127);
    return canvas;
}

bool same(const OwnedBitmap& a, const OwnedBitmap& b)
{
    return std::equal(a.bitmap().pixels, a.bitmap().pixels + 160 * 120, b.bitmap().pixels);
}

// Drawing a rectangle of a picture straight from it changes the canvas exactly as blitScaled
// from a copy of the rectangle: rectangles of 1, 2 and odd sizes, magnified a little and a
// lot (up to several times the canvas, as sprites from a large strip are), at positions that
// clip each side or show only a corner, with every kind of weight.
TEST(ScaledRegion, DrawsWhatBlitScaledDrawsFromACopy)
{
    const OwnedBitmap picture = numbered(700, 330);
    const struct {
        std::int32_t left, top, width, height, drawWidth, drawHeight;
    } regions[] = {
        {0, 0, 1, 1, 1, 1},       {5, 3, 2, 2, 2, 2},         {3, 2, 7, 5, 11, 8},     {40, 0, 37, 37, 51, 51},
        {74, 1, 37, 37, 300, 300}, {100, 10, 300, 300, 420, 420}, {0, 0, 700, 330, 11468, 11468},
        {650, 300, 50, 30, 49, 29}, // shrunk a little: some source pixels are skipped
    };
    const struct {
        std::int32_t x, y;
    } positions[] = {{0, 0}, {5, 7}, {-4, -3}, {150, 110}, {-200, -150}, {-11400, -11400}, {159, -100}};
    const struct {
        std::int32_t add, alpha;
    } weights[] = {{0, 200}, {0, 255}, {16, 255}, {255, 0}, {0, 300}, {-5, 255}, {0, 0}};

    for (const auto& r : regions) {
        OwnedBitmap copy(r.width, r.height);
        for (std::int32_t y = 0; y < r.height; ++y)
            for (std::int32_t x = 0; x < r.width; ++x)
                copy.at(x, y) = picture.at(r.left + x, r.top + y);
        ScaledRegion region;
        region.prepare(picture.bitmap(), r.left, r.top, r.width, r.height, r.drawWidth, r.drawHeight);
        for (const auto& p : positions)
            for (const auto& w : weights) {
                SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height) + " at " + std::to_string(r.left) +
                             "," + std::to_string(r.top) + " drawn " + std::to_string(r.drawWidth) + " at " +
                             std::to_string(p.x) + "," + std::to_string(p.y) + " add " + std::to_string(w.add) +
                             " alpha " + std::to_string(w.alpha));
                OwnedBitmap expected = backdrop();
                OwnedBitmap actual = backdrop();
                blitScaled(copy.bitmap(), expected.bitmap(), p.x, p.y, r.drawWidth, r.drawHeight, w.add, w.alpha);
                region.draw(actual.bitmap(), p.x, p.y, w.add, w.alpha);
                ASSERT_TRUE(same(actual, expected));
            }
    }
}

// Additive draws from a prepared window add the same as blitScaled, one after the other: a
// window covering the visible parts of all the draws, one covering some of them (the others
// draw without it), and one outside the drawn rectangle (none prepared).
TEST(ScaledRegion, AdditiveWindowAddsWhatBlitScaledAdds)
{
    const OwnedBitmap picture = numbered(600, 320);
    const struct {
        std::int32_t x, y;
    } positions[] = {{-5, -3}, {-40, 10}, {30, -60}, {-395, -300}, {150, 115}};
    const struct {
        std::int32_t left, top, right, bottom;
        bool prepared;
    } windows[] = {{0, 0, 420, 420, true}, {5, 3, 200, 181, true}, {395, 300, 420, 420, true},
                   {500, 0, 600, 50, false}};
    OwnedBitmap copy(300, 300);
    for (std::int32_t y = 0; y < 300; ++y)
        for (std::int32_t x = 0; x < 300; ++x)
            copy.at(x, y) = picture.at(250 + x, 10 + y);
    for (const auto& w : windows)
        for (const std::int32_t add : {16, 255}) {
            SCOPED_TRACE(std::to_string(w.left) + "," + std::to_string(w.top) + " add " + std::to_string(add));
            ScaledRegion region;
            region.prepare(picture.bitmap(), 250, 10, 300, 300, 420, 420);
            ASSERT_EQ(region.prepareWindow(add, w.left, w.top, w.right, w.bottom), w.prepared);
            OwnedBitmap expected = backdrop();
            OwnedBitmap actual = backdrop();
            for (const auto& p : positions) {
                blitScaled(copy.bitmap(), expected.bitmap(), p.x, p.y, 420, 420, add, 0);
                if (w.prepared)
                    region.drawAdditive(actual.bitmap(), p.x, p.y);
                else
                    region.draw(actual.bitmap(), p.x, p.y, add, 0);
            }
            ASSERT_TRUE(same(actual, expected));
        }
}

TEST(ScaledRegion, RectangleOutsideThePictureDrawsNothing)
{
    const OwnedBitmap picture = numbered(40, 20);
    const struct {
        std::int32_t left, top, width, height;
    } outside[] = {{-1, 0, 5, 5}, {0, -1, 5, 5}, {36, 0, 5, 5}, {0, 16, 5, 5}, {0, 0, 0, 5}, {0, 0, 5, 0}};
    for (const auto& r : outside) {
        ScaledRegion region;
        region.prepare(picture.bitmap(), r.left, r.top, r.width, r.height, 30, 30);
        OwnedBitmap canvas = backdrop();
        region.draw(canvas.bitmap(), 10, 10, 64, 255);
        EXPECT_TRUE(same(canvas, backdrop())) << r.left << "," << r.top << " " << r.width << "x" << r.height;
    }
}

} // namespace
