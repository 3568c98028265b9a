/*
 * Checks the player's timing, scene schedule, command line and message boxes. Raw millisecond
 * ticks go through a smoothing clock to become float seconds; those seconds pick a slot, the slot
 * picks a scene, and the scene is rendered into the demo's bitmap. The schedule is tested first as
 * plain functions, then through a fixture that renders real frames with a silent spectrum. Most
 * float results are compared exactly, so a change in rounding order can fail a test.
 */
#include "base/report.h"
#include "report_collector.h"
#include "audio/spectrum.h"
#include "runtime/clock.h"
#include "runtime/demo.h"
#include "runtime/options.h"
#include "runtime/scenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(Clock, SmoothsElapsedTicks)
{
    // Passes 20, 40, 60 and 80 ms after the start give 5, 13, 24 and 38 ms.
    SmoothedClock clock;
    clock.start(1000);
    const std::uint32_t elapsed[] = {20, 40, 60, 80};
    // The values fit moving a quarter of the remaining gap per call, in whole milliseconds: 5 +
    // (40 - 5) / 4 gives 13, then 13 + (60 - 13) / 4 gives 24. The result depends on the number of
    // calls as well as on the ticks.
    const std::uint32_t smoothed[] = {5, 13, 24, 38};
    const float times[] = {0.005f, 0.013f, 0.024f, 0.038f};
    for (int i = 0; i < 4; ++i) {
        const float t = clock.advance(1000 + elapsed[i]);
        EXPECT_EQ(clock.smoothedMs, smoothed[i]);
        EXPECT_FLOAT_EQ(t, times[i]); // the decimal is the nearest short form of ms * 0.001f
    }
}

TEST(Clock, DemoTimeRoundsOnce)
{
    EXPECT_EQ(demoTimeFromMs(0), 0.0f);
    EXPECT_EQ(demoTimeFromMs(1000), 1.0f);
    EXPECT_EQ(demoTimeFromMs(8000), 8.0f);
    // ms * 0.001f in double, rounded once: differs from float(ms) * 0.001f for some counts.
    for (std::uint32_t ms : {1u, 7u, 123457u, 16777217u, 4294967295u})
        EXPECT_EQ(demoTimeFromMs(ms), static_cast<float>(static_cast<double>(ms) * static_cast<double>(0.001f))) << ms;
}

TEST(Clock, NeverGoesBackAndSurvivesTickWrap)
{
    // Starting just before the 32-bit tick counter wraps: elapsed time is still taken mod 2^32.
    SmoothedClock clock;
    // The counter wraps 256 ms after this start: elapsed 255 is tick 0xFFFFFFFF and the next step,
    // 272, is tick 16.
    const std::uint32_t start = 0xFFFFFF00u;
    clock.start(start);
    float previous = 0.0f;
    for (std::uint32_t elapsed = 0; elapsed < 5000; elapsed += 17) {
        const float t = clock.advance(start + elapsed);
        EXPECT_GE(t, previous) << elapsed;
        EXPECT_LE(clock.smoothedMs, elapsed);
        previous = t;
    }
    // The last step is 4998 ms; smoothing may trail it, but by less than about a tenth of a
    // second.
    EXPECT_GT(previous, 4.9f);
}

TEST(Schedule, SlotsAndScenes)
{
    struct Case {
        float t;
        int slot;
        int scene;
    };
    // Slots last 4 s. Division truncates toward zero, so -1 s still lands in slot 0, while -4 s
    // gives -1, the value for no slot, which maps to scene -1.
    const Case cases[] = {
        {0.0f, 0, 0},     {7.999f, 1, 0},    {8.0f, 2, 1},     {15.99f, 3, 1},   {16.0f, 4, 2},
        {32.0f, 8, 3},    {48.0f, 12, 4},    {56.0f, 14, 5},   {72.0f, 18, 6},   {88.0f, 22, 7},
        {111.9f, 27, 7},  {112.0f, 28, 8},   {120.0f, 30, 9},  {127.99f, 31, 9}, {128.0f, -1, -1},
        {1.0e9f, -1, -1}, {-1.0f, 0, 0},     {-4.0f, -1, -1},  {-1.0e9f, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sceneSlot(c.t), c.slot) << c.t;
        EXPECT_EQ(sceneForSlot(sceneSlot(c.t)), c.scene) << c.t;
    }
    // NaN fails every ordered comparison, and converting it to an integer is undefined, so it must
    // be turned away before the conversion.
    EXPECT_EQ(sceneSlot(std::numeric_limits<float>::quiet_NaN()), -1);
    EXPECT_EQ(sceneSlot(std::numeric_limits<float>::infinity()), -1);
}

TEST(Schedule, MusicDrivenValues)
{
    EXPECT_EQ(metaballsPan(48.0f).x, -3);
    EXPECT_EQ(metaballsPan(48.0f).y, -6);
    EXPECT_EQ(metaballsPan(50.0f).x, -92);
    EXPECT_EQ(metaballsPan(50.0f).y, -73);

    EXPECT_EQ(musicShakeOffset(0.0f), -5);
    // Fits value * 10 - 5 truncated toward zero: 0.25 gives -2.5, hence -2 and not -3.
    EXPECT_EQ(musicShakeOffset(0.25f), -2);
    EXPECT_EQ(musicShakeOffset(0.5f), 0);
    EXPECT_EQ(musicShakeOffset(1.0f), 5);
    // A plain cast of infinity to an integer is undefined; the result has to saturate instead.
    EXPECT_EQ(musicShakeOffset(std::numeric_limits<float>::infinity()), std::numeric_limits<std::int32_t>::max());

    EXPECT_EQ(metaballsTime(50.0f, 0.0f, 0.0f), 50.0f);
    EXPECT_EQ(metaballsTime(50.0f, 0.5f, 0.25f), 52.0f);
    EXPECT_EQ(flameSpriteTime(80.0f, 0.0f), 80.0f);
    EXPECT_EQ(flameSpriteTime(80.0f, 0.5f), 80.5f);
}

TEST(Schedule, PanKeepsTheDoubledPictureOverTheCanvas)
{
    for (float t = 48.0f; t < 56.0f; t += 0.001f) {
        const Offset pan = metaballsPan(t);
        ASSERT_GE(pan.x, -98) << t;
        ASSERT_LE(pan.x, -2) << t;
        ASSERT_GE(pan.y, -76) << t;
        ASSERT_LE(pan.y, -4) << t;
    }
}

class ScheduleCanvases : public ::testing::Test {
protected:
    // Hides the global function of the same name, so the :: is needed to avoid calling itself.
    void renderScene(float t) { ::renderScene(demo, t, silence); }

    Demo demo{nullptr};
    const float silence[FSOUND_SPECTRUM_SIZE] = {};
};

TEST_F(ScheduleCanvases, GreetingsStartLatchesOnTheFirstFrameOfScene3)
{
    renderScene(31.99f);
    EXPECT_EQ(demo.greetingsStart(), 0.0f);
    renderScene(32.016f);
    EXPECT_EQ(demo.greetingsStart(), 32.016f);
    renderScene(33.0f);
    renderScene(50.0f);
    // Going back into scene 3 after scene 4 must not set the start again.
    renderScene(40.0f);
    EXPECT_EQ(demo.greetingsStart(), 32.016f);
}

TEST_F(ScheduleCanvases, NothingIsDrawnFrom128Seconds)
{
    for (float t : {128.0f, 129.5f, 1000.0f, 1.0e12f}) {
        Bitmap& b = demo.screen();
        // Cleared before each render, so a pixel left by an earlier pass cannot fail the check.
        std::fill(b.pixels, b.pixels + b.width * b.height, Pixel{0});
        renderScene(t);
        for (int i = 0; i < b.width * b.height; ++i)
            ASSERT_EQ(b.pixels[i], 0u) << t;
    }
}

TEST(Options, Arguments)
{
    struct Case {
        std::vector<const char*> args;
        OptionsResult result;
        bool window;
        bool vsync;
    };
    const Case cases[] = {
        {{"demo"}, OptionsResult::Run, false, true},
        {{"demo", "--window"}, OptionsResult::Run, true, true},
        {{"demo", "--no-vsync"}, OptionsResult::Run, false, false},
        {{"demo", "--window", "--no-vsync"}, OptionsResult::Run, true, false},
        {{"demo", "--help"}, OptionsResult::Help, false, true},
        {{"demo", "--fullscreen"}, OptionsResult::Error, false, true},
        {{"demo", "window"}, OptionsResult::Error, false, true},
    };
    for (const Case& c : cases) {
        PlayerOptions options;
        std::string message;
        const OptionsResult result =
            parsePlayerOptions(static_cast<int>(c.args.size()), c.args.data(), options, message);
        EXPECT_EQ(result, c.result) << c.args.back();
        if (result == OptionsResult::Run) {
            EXPECT_EQ(options.window, c.window);
            EXPECT_EQ(options.vsync, c.vsync);
        } else if (result == OptionsResult::Error) {
            // The rejected argument is the last one in each error case, and the message has to
            // quote it.
            EXPECT_NE(message.find(c.args.back()), std::string::npos) << message;
        }
    }
}

// The player's usage and help name the program as it was started: the installed vook-demo
// says vook-demo.
TEST(Options, UsageNamesTheProgram)
{
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(playerHelp("vook-demo").rfind("usage: vook-demo [--window]", 0), 0u);
    EXPECT_EQ(playerUsage("demo"), "usage: demo [--window] [--no-vsync] [--help]");
}

TEST(MessageBox, FormatsAndCutsAt999Characters)
{
    std::vector<std::string> shown;
    {
        ReportCollector collector;
        showMessage("Error", "No %s in %s", "characters", "font");
        const std::string longText(1500, 'x');
        showMessage("Long", "%s", longText.c_str());
        showMessageBox("FSOUND Error", "bar", MB_OK);
        // Copied out because the collector ends with this block, before the checks run.
        shown = collector.lines();
    }
    // Stops the test here on a wrong count, since the lines below index three entries.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "Error|No characters in font|48");
    EXPECT_EQ(shown[1], "Long|" + std::string(999, 'x') + "|48");
    EXPECT_EQ(shown[2], "FSOUND Error|bar|0");
}

} // namespace
