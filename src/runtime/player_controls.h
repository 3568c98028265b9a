#pragma once
// What the player's keys do to the demo's time and where the picture goes on the screen; no
// platform here, so the rules are tested on their own.

#include <cstdint>

// The timeline's length: from here on the screen is black.
constexpr double TIMELINE_SECONDS = 128.0;
// A seek lands on a frame of this rate, the one vook-capture --fps 60 draws there.
constexpr int SEEK_FRAME_RATE = 60;
constexpr double SHORT_SEEK_SECONDS = 5.0; // Left, Right
constexpr double LONG_SEEK_SECONDS = 30.0; // Down, Up

// What a key or a window event asks the player for.
enum class PlayerAction {
    Quit,
    TogglePause,
    SeekBy,           // seconds: relative to the demo time on screen
    SeekTo,           // seconds: absolute
    ToggleFullScreen,
    Resized,          // width x height: the window's new size
    Redraw,           // the window needs its picture again
};

struct PlayerCommand {
    PlayerAction action;
    double seconds = 0.0;
    int width = 0;
    int height = 0;
};

// The keys the player answers to, whatever a platform's key codes are (screen_keys.h gives
// SDL's).
enum class PlayerKey {
    Escape,
    Q,
    Space,
    P,
    Left,
    Right,
    Down,
    Up,
    Home,
    F,
    Return,
    KeypadEnter,
};

// What key asks for, pressed with Alt held down (alt) or not: Escape and Q quit, Space and P
// pause and resume, Left and Right seek 5 s back and forward, Down and Up 30 s, Home goes to the
// start, F and Alt with either Enter switch full screen. False when it asks for nothing (Enter
// without Alt).
bool keyCommand(PlayerKey key, bool alt, PlayerCommand& command);

// The frame of SEEK_FRAME_RATE nearest to seconds, clamped to the timeline 0..128 s.
std::int64_t seekFrame(double seconds);
// Demo time of that frame: k / 60 in double precision, rounded once to a float (as
// vook-capture's frame clock).
float seekFrameTime(std::int64_t frame);

// Where the 160x120 picture lies on a screen of width x height: each canvas pixel a
// scale x scale block, scale the largest whole number that fits (at least 1), centred on black
// (the left and top margins round down).
struct ScreenLayout {
    int x = 0;
    int y = 0;
    int width = 640;
    int height = 480;
    int scale = 4;
};
ScreenLayout fitCanvas(int screenWidth, int screenHeight);
