#pragma once
// The timeline: 32 slots of 4 seconds select one of ten scenes; each scene layers effects,
// the scratch canvas and images onto the screen canvas, some steered by the music spectrum.
// From 128 s on nothing is drawn.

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

class Demo;

// Draws the frame for demo time t into the demo's screen canvas, which the caller cleared
// (renderFrame does), using its scratch canvas (never cleared), its effects and its pictures;
// spectrum holds the music's 512 bins. Latches the greetings' start on the first frame of scene
// 3 and sets the sprites' alpha and add as the scenes ask.
void renderScene(Demo& demo, float t, const float* spectrum);

// Builds the sprite particles' additive tables for the strips and amounts the scenes draw, so
// that no scene's first frame builds them; the demo does it once its pictures are in.
void prepareSceneSprites(Demo& demo);
