#include "runtime/scenes.h"

#include "audio/spectrum.h"
#include "canvas/numeric.h"
#include "effects/effect_set.h"
#include "runtime/images.h"
#include "text/greetings.h"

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

float SceneSchedule::greetingsTime(float t) const
{
    return static_cast<float>(static_cast<double>(t) - greetingsStartTime);
}

void prepareSceneSprites()
{
    // Scene 2 adds its hearts at 16; scenes 3 and 6 at 64, and scene 9 keeps scene 6's 64.
    prepareSpriteStrip(image(SLOT_HEART_SPRITES), 16);
    prepareSpriteStrip(image(SLOT_STAR_SPRITES), 64);
    prepareSpriteStrip(image(SLOT_FLAME_SPRITES), 64);
    prepareSpriteStrip(image(SLOT_HEART2_SPRITES), 64);
}

void shareFont(const BitmapFont* font)
{
    setGreetingsFont(font);
    effects().landscape.font = font;
}

SceneSchedule::SceneSchedule(Bitmap screen, Bitmap scratch) : screenCanvas(screen), scratchCanvas(scratch)
{
    // The tunnel takes its texture from image slot 4 on its first frame.
    effects().tunnel.setTextureSource(&imageTable()[SLOT_TUNNEL_TEXTURE]);
}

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
    EffectSet& fx = effects();

    switch (scene) {
    case 0: // title landscape
        fx.landscape.render(screen, t);
        break;

    case 1: // plasma and tunnel over an image
        blit(image(SLOT_VELMORA), 0, 0, 160, 120, 0, 255);
        fx.plasma.render(scratch, t);
        blit(scratch, 0, 0, 160, 120, 0, 83);
        fx.tunnel.render(scratch, t);
        blit(scratch, 0, 0, 160, 120, 64, 20); // additive at 64; the 20 is unused
        blit(image(SLOT_CORNER_OVERLAY), 0, 0, 160, 120, 255, 0);
        break;

    case 2: // tunnel with heart sprites
        fx.tunnel.render(screen, t);
        fx.sprites.alpha = 255;
        fx.sprites.add = 16;
        fx.sprites.renderWithImage(screen, image(SLOT_HEART_SPRITES), t);
        break;

    case 3: // star sprites over an image, greetings
        if (greetingsStartTime == 0.0f)
            greetingsStartTime = t;
        blit(image(SLOT_BLUE_BACKGROUND), 0, 0, 160, 120, 0, 255);
        fx.sprites.alpha = 255;
        fx.sprites.add = 64;
        fx.sprites.renderWithImage(screen, image(SLOT_STAR_SPRITES), t);
        drawGreetings(screen, greetingsText, greetingsTime(t));
        break;

    case 4: { // metaballs, greetings
        // Only the quarter of the picture that the doubled blit shows is drawn.
        const Offset pan = metaballsPan(t);
        fx.metaballs.renderArea(scratch, metaballsTime(t, spectrum[4], spectrum[18]),
                                blitSourceArea(scratch, screen, pan.x, pan.y, 320, 240));
        blit(scratch, pan.x, pan.y, 320, 240, 0, 255);
        drawGreetings(screen, greetingsText, greetingsTime(t));
        break;
    }

    case 5: // tunnel, greetings
        fx.tunnel.render(screen, t);
        drawGreetings(screen, greetingsText, greetingsTime(t));
        break;

    case 6: // flame sprites over an image
        fx.sprites.alpha = 255;
        fx.sprites.add = 64;
        blit(image(SLOT_FLAMES_BACKGROUND), 0, 0, 160, 120, 0, 255);
        fx.sprites.renderWithImage(screen, image(SLOT_FLAME_SPRITES), flameSpriteTime(t, spectrum[8]));
        break;

    case 7: // particle swarm
        if (swarm != nullptr)
            swarm->render(screen, t);
        break;

    case 8: // image shaken by the music, plasma and tunnel added
        blit(image(SLOT_VELMORA), 0, musicShakeOffset(spectrum[3]), 160, 120, 0, 255);
        fx.plasma.render(scratch, t);
        blit(scratch, 0, 0, 160, 120, 128, 255);
        fx.tunnel.render(scratch, t);
        blit(scratch, 0, 0, 160, 120, 128, 255);
        break;

    case 9: // tunnel with sprites, added twice; alpha and add stay as scene 6 left them
        fx.tunnel.render(scratch, t);
        blit(scratch, 0, 0, 160, 120, 255, 255);
        fx.sprites.renderWithImage(scratch, image(SLOT_HEART2_SPRITES), t);
        blit(scratch, 0, 0, 160, 120, 255, 255);
        break;
    }
}
