#include "runtime/scenes.h"

#include "audio/fsound.h"
#include "canvas/numeric.h"
#include "effects/effect_set.h"
#include "runtime/images.h"

#include <cmath>

namespace {

// Slot (4 seconds each) to scene.
constexpr std::int8_t sceneOfSlot[SCENE_SLOT_COUNT] = {
    0, 0,                // title landscape
    1, 1,                // plasma and tunnel over an image
    2, 2, 2, 2,          // tunnel with heart sprites
    3, 3, 3, 3,          // star sprites over an image, greetings
    4, 4,                // metaballs, greetings
    5, 5, 5, 5,          // tunnel, greetings
    6, 6, 6, 6,          // flame sprites over an image
    7, 7, 7, 7, 7, 7,    // particle swarm
    8, 8,                // image shaken by the music, plasma and tunnel added
    9, 9,                // tunnel with sprites, added twice
};

const Bitmap& image(int slot)
{
    return imageTable()[static_cast<std::size_t>(slot)];
}

} // namespace

int sceneSlot(float t)
{
    const float quarter = (t + t) * 0.125f;
    if (!(quarter > -1.0f && quarter < static_cast<float>(SCENE_SLOT_COUNT)))
        return -1;
    return static_cast<int>(quarter);
}

int sceneForSlot(int slot)
{
    if (slot < 0 || slot >= SCENE_SLOT_COUNT)
        return -1;
    return sceneOfSlot[slot];
}

float metaballsTime(float t, float s4, float s18)
{
    return static_cast<float>((static_cast<double>(t) + 6.0 * s4) - 4.0 * s18);
}

Offset metaballsPan(float t)
{
    const double x = std::sin(static_cast<double>(1.8f) * t) * 48.00000190734863;
    const double y = std::cos(static_cast<double>(1.5f) * t) * 36.000001430511475;
    return {-50 - truncToInt(x), -40 - truncToInt(y)};
}

std::int32_t musicShakeOffset(float s3)
{
    return truncToInt(10.0 * s3 - 5.0);
}

float flameSpriteTime(float t, float s8)
{
    return static_cast<float>(static_cast<double>(t) + s8);
}

SceneSchedule::SceneSchedule(Bitmap screen, Bitmap scratch) : screenCanvas(screen), scratchCanvas(scratch) {}

void SceneSchedule::renderScene(float t)
{
    const float* spectrum = FSOUND_DSP_GetSpectrum();
    const int scene = sceneForSlot(sceneSlot(t));
    if (scene >= 0)
        drawScene(scene, t, spectrum);
}

void SceneSchedule::drawScene(int scene, float t, const float* spectrum)
{
    Bitmap& screen = screenCanvas;
    Bitmap& scratch = scratchCanvas;
    auto blit = [&screen](const Bitmap& source, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                          std::int32_t add, std::int32_t alpha) { blitScaled(source, screen, x, y, w, h, add, alpha); };
    (void)scratch;
    (void)spectrum;

    switch (scene) {
    case 0: // title landscape
        break;

    case 1: // plasma and tunnel over an image
        blit(image(5), 0, 0, 160, 120, 0, 255);
        blit(image(33), 0, 0, 160, 120, 255, 0);
        break;

    case 2: // tunnel with heart sprites
        effects().sprites.alpha = 255;
        effects().sprites.add = 16;
        effects().sprites.renderWithImage(screen, image(40), t);
        break;

    case 3: // star sprites over an image, greetings
        if (greetingsStartTime == 0.0f)
            greetingsStartTime = t;
        blit(image(35), 0, 0, 160, 120, 0, 255);
        effects().sprites.alpha = 255;
        effects().sprites.add = 64;
        effects().sprites.renderWithImage(screen, image(51), t);
        break;

    case 4: // metaballs, greetings
        break;

    case 5: // tunnel, greetings
        break;

    case 6: // flame sprites over an image
        effects().sprites.alpha = 255;
        effects().sprites.add = 64;
        blit(image(1), 0, 0, 160, 120, 0, 255);
        effects().sprites.renderWithImage(screen, image(50), flameSpriteTime(t, spectrum[8]));
        break;

    case 7: // particle swarm
        if (Effect* swarm = effects().swarm)
            swarm->render(screen, t);
        break;

    case 8: // image shaken by the music, plasma and tunnel added
        blit(image(5), 0, musicShakeOffset(spectrum[3]), 160, 120, 0, 255);
        break;

    case 9: // tunnel with sprites, added twice; alpha and add stay as scene 6 left them
        effects().sprites.renderWithImage(scratch, image(41), t);
        break;
    }
}
