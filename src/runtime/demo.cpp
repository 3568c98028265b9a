#include "runtime/demo.h"

#include "canvas/canvas_size.h"
#include "effects/effect_set.h"
#include "runtime/images.h"

Demo::EffectInstances::EffectInstances()
{
    effects();
}

Demo::Demo()
    : screenCanvas(CANVAS_WIDTH, CANVAS_HEIGHT),
      scratchCanvas(CANVAS_WIDTH, CANVAS_HEIGHT),
      scenes(screenCanvas.bitmap(), scratchCanvas.bitmap())
{
    if (textFont.isReady())
        shareFont(&textFont);
}

Demo::~Demo()
{
    shareFont(nullptr);
    releaseImages();
}

BringUp Demo::bringUp(const std::string& mediaDirectory, const DemoSteps& steps)
{
    if (!textFont.isReady())
        return BringUp::Failed;
    if (!loadImages(mediaDirectory, steps.keepLoading))
        return BringUp::Stopped;
    createSwarm();
    prepareSceneSprites();
    if (steps.startMusic)
        steps.startMusic();
    return BringUp::Ready;
}

void Demo::renderFrame(float t)
{
    screenCanvas.clear();
    scenes.renderScene(t);
}

void Demo::releaseImages()
{
    scenes.setSwarm(nullptr);
    particleSwarm.reset();
    effects().tunnel.setTextureSource(&imageTable()[SLOT_TUNNEL_TEXTURE]);
    clearImages();
}

void Demo::createSwarm()
{
    // It keeps a pointer to slot 8's record, not a copy, and reads it at every frame.
    particleSwarm = createParticleSwarm(&imageTable()[SLOT_SWARM_BACKGROUND]);
    scenes.setSwarm(particleSwarm.get());
}
