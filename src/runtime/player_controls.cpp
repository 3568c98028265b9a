#include "runtime/player_controls.h"

#include "canvas/canvas_size.h"
#include "capture/frame_clock.h"

#include <algorithm>
#include <cmath>

std::int64_t seekFrame(double seconds)
{
    if (!(seconds > 0.0))
        return 0;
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
    layout.scale = std::max(1, std::min(screenWidth / CANVAS_WIDTH, screenHeight / CANVAS_HEIGHT));
    layout.width = CANVAS_WIDTH * layout.scale;
    layout.height = CANVAS_HEIGHT * layout.scale;
    layout.x = (screenWidth - layout.width) / 2;
    layout.y = (screenHeight - layout.height) / 2;
    return layout;
}
