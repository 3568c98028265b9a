// The player's rules without a screen: its options, what the keys do to the demo time, where
// the picture goes on a screen of any size, and the clock going on after a pause or a seek.

#include "base/number_text.h"
#include "runtime/clock.h"
#include "runtime/credits.h"
#include "runtime/options.h"
#include "runtime/player_controls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// With a colon, the seconds need exactly two digits below 60 and may have a fraction, while the
// minutes must be whole: "2:08" is 2 * 60 + 8 = 128, but "1:3", "1:60" and "1.5:00" are refused.
// Signs, exponents, hexadecimal, spaces and trailing letters are refused as well, although strtod
// would accept several of them.
TEST(PlayerOptions, TimesAsSecondsOrMinutesAndSeconds)
{
    struct Case {
        const char* text;
        bool valid;
        double seconds;
    };
    const Case cases[] = {
        {"0", true, 0.0},         {"90", true, 90.0},       {"90.5", true, 90.5},   {"1:30", true, 90.0},
        {"2:08", true, 128.0},    {"0:05.25", true, 5.25},  {"10:00", true, 600.0}, {".5", true, 0.5},
        {"1:3", false, 0.0},      {"1:60", false, 0.0},     {"1:300", false, 0.0},  {"-1", false, 0.0},
        {"1.5:00", false, 0.0},   {":30", false, 0.0},      {"1:", false, 0.0},     {"", false, 0.0},
        {"1e2", false, 0.0},      {"nan", false, 0.0},      {"inf", false, 0.0},    {" 5", false, 0.0},
        {"5s", false, 0.0},       {"1:30:00", false, 0.0},  {"+5", false, 0.0},     {"0x10", false, 0.0},
    };
    for (const Case& c : cases) {
        double seconds = -1.0;
        EXPECT_EQ(parseTime(c.text, 86400.0, seconds), c.valid) << c.text;
        // For refused text only the return value matters; what is left in seconds is not checked.
        if (c.valid) {
            EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.text;
        }
    }
}

TEST(PlayerOptions, StartScaleAndTheEnd)
{
    struct Case {
        std::vector<const char*> args;
        OptionsResult result;
        double start;
        int scale;
        bool window;
        bool exitAtEnd;
    };
    // The first argument stands for the program name, as in argv. A value may follow as the next
    // argument or after "=". The start may be the very end, 128 s, but not 128.5; the scale is a
    // whole number, with 36 accepted and 0 and 37 refused. Giving a scale also turns on the
    // window, even without --window.
    const Case cases[] = {
        {{"demo"}, OptionsResult::Run, 0.0, 4, false, false},
        {{"demo", "--start", "1:30"}, OptionsResult::Run, 90.0, 4, false, false},
        {{"demo", "--start=120"}, OptionsResult::Run, 120.0, 4, false, false},
        {{"demo", "--start", "128"}, OptionsResult::Run, 128.0, 4, false, false},
        {{"demo", "--start", "128.5"}, OptionsResult::Error, 0.0, 4, false, false},
        {{"demo", "--start", "soon"}, OptionsResult::Error, 0.0, 4, false, false},
        {{"demo", "--start"}, OptionsResult::Error, 0.0, 4, false, false},
        {{"demo", "--scale", "2"}, OptionsResult::Run, 0.0, 2, true, false},
        {{"demo", "--scale=36", "--window"}, OptionsResult::Run, 0.0, 36, true, false},
        {{"demo", "--scale", "0"}, OptionsResult::Error, 0.0, 4, false, false},
        {{"demo", "--scale", "37"}, OptionsResult::Error, 0.0, 4, false, false},
        {{"demo", "--scale", "2.5"}, OptionsResult::Error, 0.0, 4, false, false},
        {{"demo", "--scale", "-2"}, OptionsResult::Error, 0.0, 4, false, false},
        {{"demo", "--scalex", "2"}, OptionsResult::Error, 0.0, 4, false, false},
        {{"demo", "--exit-at-end"}, OptionsResult::Run, 0.0, 4, false, true},
        {{"demo", "--credits"}, OptionsResult::Credits, 0.0, 4, false, false},
    };
    for (const Case& c : cases) {
        // Fresh options for each case keep one command line's settings from showing up in the
        // next.
        PlayerOptions options;
        std::string message;
        // A vector's data has no null pointer after the last argument, unlike main's argv, so
        // parsing has to stop by the count.
        const OptionsResult result =
            parsePlayerOptions(static_cast<int>(c.args.size()), c.args.data(), options, message);
        const std::string named = c.args.size() > 1 ? c.args[1] : "(none)";
        EXPECT_EQ(result, c.result) << named;
        // The numeric and flag columns count only for Run; in the Error and Credits rows they are
        // fillers.
        if (result == OptionsResult::Run) {
            EXPECT_DOUBLE_EQ(options.start, c.start) << named;
            EXPECT_EQ(options.scale, c.scale) << named;
            EXPECT_EQ(options.window, c.window) << named;
            EXPECT_EQ(options.exitAtEnd, c.exitAtEnd) << named;
        } else if (result == OptionsResult::Error) {
            // The message names the option it refuses.
            EXPECT_NE(message.find(c.args[1][2] == 's' && c.args[1][3] == 't' ? "--start" : "--scale"),
                      std::string::npos)
                << message;
        }
    }
}

TEST(PlayerOptions, HelpListsEveryKeyAndOption)
{
    const std::string help = playerHelp("vook-demo");
    // Each entry is searched for as an exact substring, so rewording a key label in the help, even
    // its comma or spacing, means changing it here too.
    for (const char* word : {"Space, P", "Left, Right", "Down, Up", "Home", "F, Alt+Enter", "Q, Escape", "--start",
                             "--scale", "--exit-at-end", "--credits", "--window", "--no-vsync"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

TEST(PlayerOptions, CreditsAreTheCreditsFile)
{
    const std::string credits = creditsText();
    // Searching backwards from position 0 can match only at the very start, so this is a "begins
    // with" check.
    EXPECT_EQ(credits.rfind("vOOk", 0), 0u) << credits;
    EXPECT_NE(credits.find("MIT"), std::string::npos);
    EXPECT_EQ(credits.back(), '\n');
}

// A seek lands on the 60 fps frame nearest its target, never outside 0..128 s.
TEST(PlayerSeek, FramesOfTheTimeline)
{
    struct Case {
        double seconds;
        std::int64_t frame;
    };
    // The frame is seconds * 60, rounded and held to 0..7680: 0.0083 s is 0.498 frames and gives
    // 0, 0.0084 s is 0.504 and gives 1, and 7.766 s is 465.96 and gives 466. The huge values need
    // limiting before the conversion to an integer, which can't hold them.
    const Case cases[] = {
        {0.0, 0},       {-5.0, 0},       {-1e300, 0},   {5.0, 300},         {120.0, 7200},     {128.0, 7680},
        {133.0, 7680},  {1e300, 7680},   {0.0083, 0},   {0.0084, 1},        {7.766, 466},      {2.0 / 60.0, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(seekFrame(c.seconds), c.frame) << c.seconds;
    // NaN fails every ordered comparison, so limiting with comparisons alone could let it through;
    // it must land on frame 0.
    EXPECT_EQ(seekFrame(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(seekFrameTime(7200), 120.0f);
    // The division is done in double and rounded to float once, and the comparison is exact.
    EXPECT_EQ(seekFrameTime(466), static_cast<float>(466.0 / 60.0));
}

// The keys of the README's table, with Alt held down and without: Alt changes nothing but
// Enter, which switches full screen only with it.
TEST(PlayerKeys, WhatEachKeyAsksFor)
{
    struct Case {
        PlayerKey key;
        PlayerAction action;
        double seconds;
    };
    const Case cases[] = {
        {PlayerKey::Escape, PlayerAction::Quit, 0.0},
        {PlayerKey::Q, PlayerAction::Quit, 0.0},
        {PlayerKey::Space, PlayerAction::TogglePause, 0.0},
        {PlayerKey::P, PlayerAction::TogglePause, 0.0},
        {PlayerKey::Left, PlayerAction::SeekBy, -5.0},
        {PlayerKey::Right, PlayerAction::SeekBy, 5.0},
        {PlayerKey::Down, PlayerAction::SeekBy, -30.0},
        {PlayerKey::Up, PlayerAction::SeekBy, 30.0},
        {PlayerKey::Home, PlayerAction::SeekTo, 0.0},
        {PlayerKey::F, PlayerAction::ToggleFullScreen, 0.0},
    };
    for (const Case& c : cases)
        for (const bool alt : {false, true}) {
            // The start values match no expected result, so a key that leaves either field
            // unwritten fails, including the zero seconds of actions that don't seek.
            PlayerCommand command{PlayerAction::Redraw, 99.0};
            ASSERT_TRUE(keyCommand(c.key, alt, command)) << static_cast<int>(c.key) << " alt " << alt;
            EXPECT_EQ(command.action, c.action) << static_cast<int>(c.key) << " alt " << alt;
            EXPECT_EQ(command.seconds, c.seconds) << static_cast<int>(c.key) << " alt " << alt;
        }
    for (const PlayerKey enter : {PlayerKey::Return, PlayerKey::KeypadEnter}) {
        PlayerCommand command{PlayerAction::Redraw};
        // Without Alt, Enter gives no command; only the return value says so, and the command's
        // contents are not checked.
        EXPECT_FALSE(keyCommand(enter, false, command)) << static_cast<int>(enter);
        ASSERT_TRUE(keyCommand(enter, true, command)) << static_cast<int>(enter);
        EXPECT_EQ(command.action, PlayerAction::ToggleFullScreen);
    }
}

TEST(PlayerScreen, LargestWholeScaleCentred)
{
    struct Case {
        int width, height;
        ScreenLayout layout;
    };
    // The scale is the smaller of width / 160 and height / 120 in whole numbers, but at least 1;
    // half the space left over goes before the picture. For 1920x1080 that is min(12, 9) = 9, so
    // 1440x1080 at x = (1920 - 1440) / 2 = 240. An odd remainder rounds down: 639 - 480 = 159
    // gives 79. A 100x50 screen keeps scale 1 and gets negative offsets, which centre the cropped
    // picture.
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480, 4}},        {1920, 1080, {240, 0, 1440, 1080, 9}},
        {1280, 1024, {0, 32, 1280, 960, 8}},    {1024, 768, {32, 24, 960, 720, 6}},
        {3840, 2160, {480, 0, 2880, 2160, 18}}, {1000, 700, {100, 50, 800, 600, 5}},
        {641, 481, {0, 0, 640, 480, 4}},        {639, 480, {79, 60, 480, 360, 3}},
        {160, 120, {0, 0, 160, 120, 1}},        {100, 50, {-30, -35, 160, 120, 1}},
        {390, 844, {35, 302, 320, 240, 2}},
    };
    for (const Case& c : cases) {
        const ScreenLayout got = fitCanvas(c.width, c.height);
        EXPECT_EQ(got.scale, c.layout.scale) << c.width << "x" << c.height;
        EXPECT_EQ(got.x, c.layout.x) << c.width << "x" << c.height;
        EXPECT_EQ(got.y, c.layout.y) << c.width << "x" << c.height;
        EXPECT_EQ(got.width, c.layout.width) << c.width << "x" << c.height;
        EXPECT_EQ(got.height, c.layout.height) << c.width << "x" << c.height;
    }
}

// After a pause or a seek the clock goes on from the frame on screen, trailing the ticks as it
// did before, so the next frames neither jump nor go back.
TEST(PlayerClock, GoesOnAfterAPauseOrASeek)
{
    SmoothedClock clock;
    clock.start(1000);
    float t = 0.0f;
    // Frames 16 ms apart end exactly on tick 5000, so the lag read below belongs to the last frame
    // advanced.
    for (std::uint32_t now = 1016; now <= 5000; now += 16)
        t = clock.advance(now);
    const std::uint32_t lag = clock.lagMs(5000);
    EXPECT_GT(lag, 40u);
    EXPECT_LT(lag, 60u);
    // Save the time shown and the lag before restarting, since restartAt needs both to resume from
    // the same frame. This value is in milliseconds, whereas advance returns seconds.
    const std::uint32_t shown = clock.smoothedMs;

    // Paused from tick 5000 to 65000: the next frame continues from the frame shown.
    clock.restartAt(65000, shown, lag);
    EXPECT_EQ(clock.lagMs(65000), lag);
    const float next = clock.advance(65016);
    EXPECT_GE(next, t);
    // One 16 ms frame may add less than 20 ms; the 60 s spent paused must not appear in the demo
    // time.
    EXPECT_LT(next, t + 0.02f);

    // A seek to 120 s, and one back to 0 after the tick counter wrapped.
    clock.restartAt(70000, 120000, lag);
    EXPECT_GE(clock.advance(70016), 120.0f);
    // Tick 5 is smaller than the lag, so counting back from it goes below zero and wraps in
    // unsigned arithmetic; the time must still start near 0.
    clock.restartAt(5, 0, lag);
    const float restarted = clock.advance(21);
    EXPECT_GE(restarted, 0.0f);
    EXPECT_LT(restarted, 0.03f);
    // No ticks have passed at the start tick, while the smoothed time may already be above 0; a
    // plain unsigned difference could then wrap to an enormous lag.
    EXPECT_EQ(clock.lagMs(clock.startTicks), 0u) << "a clock ahead of the ticks has no lag";
}

} // namespace
