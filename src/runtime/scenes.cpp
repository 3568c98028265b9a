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

// What a scene draws with: the demo's canvases, effects, pictures and font, the demo time
// and the spectrum's bins.
struct Frame {
    Demo& demo;
    Bitmap& screen;
    Bitmap& scratch;
    EffectSet& fx;
    const ImageTable& image;
    const BitmapFont& font;
    float t;
    const float* spectrum;

    // blitScaled(source, screen, ...): with add != 0 added at that amount, else alpha-blended.
    void blit(const Bitmap& source, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t add,
              std::int32_t alpha) const
    {
        blitScaled(source, screen, x, y, w, h, add, alpha);
    }
    // The scroller over the screen, timed from the greetings' start: t - greetingsStart
    // rounded to a float.
    void greetings() const
    {
        drawGreetings(screen, font, greetingsText, static_cast<float>(static_cast<double>(t) - demo.greetingsStart()));
    }
};

void titleLandscape(const Frame& f)
{
    f.fx.landscape.render(f.screen, f.t, &f.font);
}

void plasmaAndTunnelOverAnImage(const Frame& f)
{
    f.blit(f.image[SLOT_VELMORA], 0, 0, 160, 120, 0, 255);
    f.fx.plasma.render(f.scratch, f.t);
    f.blit(f.scratch, 0, 0, 160, 120, 0, 83);
    f.fx.tunnel.renderWithImage(f.scratch, f.image[SLOT_TUNNEL_TEXTURE], f.t);
    f.blit(f.scratch, 0, 0, 160, 120, 64, 20); // additive at 64; the 20 is unused
    f.blit(f.image[SLOT_CORNER_OVERLAY], 0, 0, 160, 120, 255, 0);
}

void tunnelWithHeartSprites(const Frame& f)
{
    f.fx.tunnel.renderWithImage(f.screen, f.image[SLOT_TUNNEL_TEXTURE], f.t);
    f.fx.sprites.alpha = 255;
    f.fx.sprites.add = 16;
    f.fx.sprites.renderWithImage(f.screen, f.image[SLOT_HEART_SPRITES], f.t, f.spectrum);
}

void starSpritesOverAnImageWithGreetings(const Frame& f)
{
    if (f.demo.greetingsStart() == 0.0f)
        f.demo.startGreetings(f.t);
    f.blit(f.image[SLOT_BLUE_BACKGROUND], 0, 0, 160, 120, 0, 255);
    f.fx.sprites.alpha = 255;
    f.fx.sprites.add = 64;
    f.fx.sprites.renderWithImage(f.screen, f.image[SLOT_STAR_SPRITES], f.t, f.spectrum);
    f.greetings();
}

void metaballsWithGreetings(const Frame& f)
{
    // Only the quarter of the picture that the doubled blit shows is drawn.
    const Offset pan = metaballsPan(f.t);
    f.fx.metaballs.renderArea(f.scratch, metaballsTime(f.t, f.spectrum[4], f.spectrum[18]),
                              blitSourceArea(f.scratch, f.screen, pan.x, pan.y, 320, 240));
    f.blit(f.scratch, pan.x, pan.y, 320, 240, 0, 255);
    f.greetings();
}

void tunnelWithGreetings(const Frame& f)
{
    f.fx.tunnel.renderWithImage(f.screen, f.image[SLOT_TUNNEL_TEXTURE], f.t);
    f.greetings();
}

void flameSpritesOverAnImage(const Frame& f)
{
    f.fx.sprites.alpha = 255;
    f.fx.sprites.add = 64;
    f.blit(f.image[SLOT_FLAMES_BACKGROUND], 0, 0, 160, 120, 0, 255);
    f.fx.sprites.renderWithImage(f.screen, f.image[SLOT_FLAME_SPRITES], flameSpriteTime(f.t, f.spectrum[8]), f.spectrum);
}

// Through the Effect interface; without a swarm (no memory for its pool) nothing is drawn.
void particleSwarm(const Frame& f)
{
    if (Effect* swarm = f.demo.swarm())
        swarm->renderWithImage(f.screen, f.image[SLOT_SWARM_BACKGROUND], f.t);
}

void imageShakenByTheMusicWithPlasmaAndTunnel(const Frame& f)
{
    f.blit(f.image[SLOT_VELMORA], 0, musicShakeOffset(f.spectrum[3]), 160, 120, 0, 255);
    f.fx.plasma.render(f.scratch, f.t);
    f.blit(f.scratch, 0, 0, 160, 120, 128, 255);
    f.fx.tunnel.renderWithImage(f.scratch, f.image[SLOT_TUNNEL_TEXTURE], f.t);
    f.blit(f.scratch, 0, 0, 160, 120, 128, 255);
}

// The sprites' alpha and add stay as scene 6 left them.
void tunnelWithSpritesAddedTwice(const Frame& f)
{
    f.fx.tunnel.renderWithImage(f.scratch, f.image[SLOT_TUNNEL_TEXTURE], f.t);
    f.blit(f.scratch, 0, 0, 160, 120, 255, 255);
    f.fx.sprites.renderWithImage(f.scratch, f.image[SLOT_HEART2_SPRITES], f.t, f.spectrum);
    f.blit(f.scratch, 0, 0, 160, 120, 255, 255);
}

// Scene number to its steps.
constexpr void (*SCENE_STEPS[])(const Frame&) = {
    titleLandscape,
    plasmaAndTunnelOverAnImage,
    tunnelWithHeartSprites,
    starSpritesOverAnImageWithGreetings,
    metaballsWithGreetings,
    tunnelWithGreetings,
    flameSpritesOverAnImage,
    particleSwarm,
    imageShakenByTheMusicWithPlasmaAndTunnel,
    tunnelWithSpritesAddedTwice,
};
static_assert(sizeof SCENE_STEPS / sizeof SCENE_STEPS[0] == 10, "one entry per scene");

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

void prepareSceneSprites(Demo& demo)
{
    // Scene 2 adds its hearts at 16; scenes 3 and 6 at 64, and scene 9 keeps scene 6's 64.
    SpriteParticles& sprites = demo.effects().sprites;
    const ImageTable& image = demo.images();
    sprites.prepareStrip(image[SLOT_HEART_SPRITES], 16);
    sprites.prepareStrip(image[SLOT_STAR_SPRITES], 64);
    sprites.prepareStrip(image[SLOT_FLAME_SPRITES], 64);
    sprites.prepareStrip(image[SLOT_HEART2_SPRITES], 64);
}

void renderScene(Demo& demo, float t, const float* spectrum)
{
    const int scene = sceneForSlot(sceneSlot(t));
    if (scene < 0)
        return;
    const Frame frame{demo, demo.screen(), demo.scratch(), demo.effects(), demo.images(), demo.font(), t, spectrum};
    SCENE_STEPS[scene](frame);
}
