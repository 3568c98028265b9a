#pragma once
// The timeline: 32 slots of 4 seconds select one of ten scenes; each scene layers effects,
// the scratch canvas and images onto the screen canvas, some steered by the music spectrum.
// From 128 s on nothing is drawn.

#include "canvas/bitmap.h"
#include "canvas/effect.h"

#include <cstdint>

constexpr int SCENE_SLOT_COUNT = 32;

// trunc((t + t) * 0.125), or -1 when that is not a slot 0..31 (t >= 128, t <= -4, NaN).
int sceneSlot(float t);
// The scene 0..9 a slot 0..31 shows, -1 for any other slot.
int sceneForSlot(int slot);

// Scene 4: the metaballs' time, (t + 6 * s4) - 4 * s18 rounded once to a float.
float metaballsTime(float t, float s4, float s18);
// Scene 4: where the doubled metaballs picture is drawn,
// x = -50 - trunc(sin(1.8f * t) * 48.00000190734863), y = -40 - trunc(cos(1.5f * t) * 36.000001430511475).
struct Offset {
    std::int32_t x;
    std::int32_t y;
};
Offset metaballsPan(float t);
// Scene 8: vertical offset of image 5, trunc(10 * s3 - 5).
std::int32_t musicShakeOffset(float s3);
// Scene 6: the sprites' time, t + s8 rounded to a float.
float flameSpriteTime(float t, float s8);

class BitmapFont;

// Builds the sprite particles' additive tables for the strips and amounts the scenes draw, so
// that no scene's first frame builds them; call after the images are loaded.
void prepareSceneSprites();

// Hands the one font to its users, the greetings scroller and the landscape title; null takes
// it back before the font goes away.
void shareFont(const BitmapFont* font);

// Draws the scenes into two canvases owned by the caller: the screen canvas (cleared by the
// caller before every frame) and the scratch canvas (never cleared).
class SceneSchedule {
public:
    SceneSchedule(Bitmap screen, Bitmap scratch);

    // Draws the frame for demo time t into the screen canvas.
    void renderScene(float t);

    // The swarm scene draws this effect; null draws nothing there.
    void setSwarm(Effect* effect) { swarm = effect; }

    Bitmap& screen() { return screenCanvas; }
    Bitmap& scratch() { return scratchCanvas; }
    // Demo time of the first frame with greetings (0 until then); latched once.
    float greetingsStart() const { return greetingsStartTime; }

private:
    // Seconds since the greetings began: t - greetingsStart rounded to a float.
    float greetingsTime(float t) const;
    void drawScene(int scene, float t, const float* spectrum);

    Bitmap screenCanvas;
    Bitmap scratchCanvas;
    float greetingsStartTime = 0.0f;
    Effect* swarm = nullptr;
};
