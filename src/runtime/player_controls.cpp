/*
 * Holds the player's rules as plain calculations without shared mutable state: a table turns keys
 * into commands, seek times snap to whole frames, and the picture is fitted to the screen.
 */
#include "runtime/player_controls.h"

#include "canvas/canvas_size.h"
#include "capture/frame_clock.h"

#include <algorithm>
#include <cmath>

namespace {

// What each key asks for, and whether only with Alt held down.
struct KeyRule {
    PlayerKey key;
    bool needsAlt;
    PlayerCommand command;
};
const KeyRule KEY_RULES[] = {
    {PlayerKey::Escape, false, {PlayerAction::Quit}},
    {PlayerKey::Q, false, {PlayerAction::Quit}},
    {PlayerKey::Space, false, {PlayerAction::TogglePause}},
    {PlayerKey::P, false, {PlayerAction::TogglePause}},
    {PlayerKey::Left, false, {PlayerAction::SeekBy, -SHORT_SEEK_SECONDS}},
    {PlayerKey::Right, false, {PlayerAction::SeekBy, SHORT_SEEK_SECONDS}},
    {PlayerKey::Down, false, {PlayerAction::SeekBy, -LONG_SEEK_SECONDS}},
    {PlayerKey::Up, false, {PlayerAction::SeekBy, LONG_SEEK_SECONDS}},
    {PlayerKey::Home, false, {PlayerAction::SeekTo, 0.0}},
    {PlayerKey::F, false, {PlayerAction::ToggleFullScreen}},
    {PlayerKey::Return, true, {PlayerAction::ToggleFullScreen}},
    {PlayerKey::KeypadEnter, true, {PlayerAction::ToggleFullScreen}},
};

} // namespace

bool keyCommand(PlayerKey key, bool alt, PlayerCommand& command)
{
    for (const KeyRule& rule : KEY_RULES)
        if (rule.key == key) {
            // Each key has a single row, so no later one could match. Rows without needsAlt match
            // with Alt held too.
            if (rule.needsAlt && !alt)
                return false;
            command = rule.command;
            return true;
        }
    return false;
}

std::int64_t seekFrame(double seconds)
{
    // Written this way round, the test also sends NaN to frame 0.
    if (!(seconds > 0.0))
        return 0;
    // 1.01 s gives 60.6, so frame 61; anything from 128 s up gives frame 7680.
    const double clamped = std::min(seconds, TIMELINE_SECONDS);
    return std::llround(clamped * SEEK_FRAME_RATE);
}

float seekFrameTime(std::int64_t frame)
{
    return frameTime(frame, FrameRate{SEEK_FRAME_RATE, 1});
}

ScreenLayout fitCanvas(int screenWidth, int screenHeight)
{
    ScreenLayout layout;
    // 1920x1080 gives min(12, 9) = 9: a 1440x1080 picture at x 240, y 0. Below 160x120 the scale
    // stays 1 and the margins turn negative: 100x100 gives x -30, y -10.
    layout.scale = std::max(1, std::min(screenWidth / CANVAS_WIDTH, screenHeight / CANVAS_HEIGHT));
    layout.width = CANVAS_WIDTH * layout.scale;
    layout.height = CANVAS_HEIGHT * layout.scale;
    layout.x = (screenWidth - layout.width) / 2;
    layout.y = (screenHeight - layout.height) / 2;
    return layout;
}
