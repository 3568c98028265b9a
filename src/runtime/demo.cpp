#include "runtime/demo.h"

#include "canvas/canvas_size.h"
#include "runtime/scenes.h"

#include <algorithm>

Demo::Demo(std::shared_ptr<const ImageTable> pictures)
    : effectSet(random),
      pictures(pictures ? std::move(pictures) : std::make_shared<const ImageTable>()),
      screenCanvas(CANVAS_WIDTH, CANVAS_HEIGHT),
      scratchCanvas(CANVAS_WIDTH, CANVAS_HEIGHT),
      particleSwarm(createParticleSwarm(random))
{
    // The sprites' tables now, where the player builds its demo (on its loading thread), and
    // not on the first frame of each sprite scene.
    prepareSceneSprites(*this);
}

void renderFrame(Demo& demo, float t, const float* spectrum)
{
    Bitmap& screen = demo.screen();
    std::fill(screen.pixels, screen.pixels + static_cast<std::size_t>(screen.width) * screen.height, Pixel{0});
    renderScene(demo, t, spectrum);
}

BringUp bringUpDemo(const std::string& mediaDirectory, std::unique_ptr<Demo>& demo, const DemoSteps& steps)
{
    auto pictures = std::make_shared<ImageTable>();
    if (!pictures->loadAll(mediaDirectory, steps.keepLoading))
        return BringUp::Stopped;
    auto brought = std::make_unique<Demo>(std::move(pictures));
    if (!brought->ready())
        return BringUp::Failed;
    demo = std::move(brought);
    if (steps.startMusic)
        steps.startMusic();
    return BringUp::Ready;
}
