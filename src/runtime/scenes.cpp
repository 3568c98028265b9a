#include "runtime/scenes.h"

#include "canvas/numeric.h"
#include "effects/effect_set.h"
#include "runtime/demo.h"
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

// Seconds since the greetings began: t - greetingsStart rounded to a float.
float greetingsTime(const Demo& demo, float t)
{
    return static_cast<float>(static_cast<double>(t) - demo.greetingsStart());
}

void drawScene(Demo& demo, int scene, float t, const float* spectrum);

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

void renderScene(Demo& demo, float t, const float* spectrum)
{
    const int scene = sceneForSlot(sceneSlot(t));
    if (scene >= 0)
        drawScene(demo, scene, t, spectrum);
}

namespace {

void drawScene(Demo& demo, int scene, float t, const float* spectrum)
{
    Bitmap& screen = demo.screen();
    Bitmap& scratch = demo.scratch();
    auto blit = [&screen](const Bitmap& source, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                          std::int32_t add, std::int32_t alpha) { blitScaled(source, screen, x, y, w, h, add, alpha); };
    EffectSet& fx = demo.effects();
    const ImageTable& image = demo.images();
    const BitmapFont& font = demo.font();

    switch (scene) {
    case 0: // title landscape
        fx.landscape.render(screen, t, &font);
        break;

    case 1: // plasma and tunnel over an image
        blit(image[SLOT_VELMORA], 0, 0, 160, 120, 0, 255);
        fx.plasma.render(scratch, t);
        blit(scratch, 0, 0, 160, 120, 0, 83);
        fx.tunnel.renderWithImage(scratch, image[SLOT_TUNNEL_TEXTURE], t);
        blit(scratch, 0, 0, 160, 120, 64, 20); // additive at 64; the 20 is unused
        blit(image[SLOT_CORNER_OVERLAY], 0, 0, 160, 120, 255, 0);
        break;

    case 2: // tunnel with heart sprites
        fx.tunnel.renderWithImage(screen, image[SLOT_TUNNEL_TEXTURE], t);
        fx.sprites.alpha = 255;
        fx.sprites.add = 16;
        fx.sprites.renderWithImage(screen, image[SLOT_HEART_SPRITES], t, spectrum);
        break;

    case 3: // star sprites over an image, greetings
        if (demo.greetingsStart() == 0.0f)
            demo.startGreetings(t);
        blit(image[SLOT_BLUE_BACKGROUND], 0, 0, 160, 120, 0, 255);
        fx.sprites.alpha = 255;
        fx.sprites.add = 64;
        fx.sprites.renderWithImage(screen, image[SLOT_STAR_SPRITES], t, spectrum);
        drawGreetings(screen, font, greetingsText, greetingsTime(demo, t));
        break;

    case 4: { // metaballs, greetings
        fx.metaballs.render(scratch, metaballsTime(t, spectrum[4], spectrum[18]));
        const Offset pan = metaballsPan(t);
        blit(scratch, pan.x, pan.y, 320, 240, 0, 255);
        drawGreetings(screen, font, greetingsText, greetingsTime(demo, t));
        break;
    }

    case 5: // tunnel, greetings
        fx.tunnel.renderWithImage(screen, image[SLOT_TUNNEL_TEXTURE], t);
        drawGreetings(screen, font, greetingsText, greetingsTime(demo, t));
        break;

    case 6: // flame sprites over an image
        fx.sprites.alpha = 255;
        fx.sprites.add = 64;
        blit(image[SLOT_FLAMES_BACKGROUND], 0, 0, 160, 120, 0, 255);
        fx.sprites.renderWithImage(screen, image[SLOT_FLAME_SPRITES], flameSpriteTime(t, spectrum[8]), spectrum);
        break;

    case 7: // particle swarm
        if (Effect* swarm = demo.swarm())
            swarm->renderWithImage(screen, image[SLOT_SWARM_BACKGROUND], t);
        break;

    case 8: // image shaken by the music, plasma and tunnel added
        blit(image[SLOT_VELMORA], 0, musicShakeOffset(spectrum[3]), 160, 120, 0, 255);
        fx.plasma.render(scratch, t);
        blit(scratch, 0, 0, 160, 120, 128, 255);
        fx.tunnel.renderWithImage(scratch, image[SLOT_TUNNEL_TEXTURE], t);
        blit(scratch, 0, 0, 160, 120, 128, 255);
        break;

    case 9: // tunnel with sprites, added twice; alpha and add stay as scene 6 left them
        fx.tunnel.renderWithImage(scratch, image[SLOT_TUNNEL_TEXTURE], t);
        blit(scratch, 0, 0, 160, 120, 255, 255);
        fx.sprites.renderWithImage(scratch, image[SLOT_HEART2_SPRITES], t, spectrum);
        blit(scratch, 0, 0, 160, 120, 255, 255);
        break;
    }
}

} // namespace
