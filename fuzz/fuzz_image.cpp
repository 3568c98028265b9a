// Bytes as a picture file under media/: read, checked and decoded by the image table into a
// slot, then drawn by everything that draws a picture slot: the scenes' backgrounds and
// overlays, the tunnel's texture (slot 4), the swarm's background (slot 8) and the sprite
// strips. The picture is loaded once, into slot 4, and the other slots get views of it.

#include "fuzz_support.h"

#include "canvas/bitmap.h"
#include "canvas/canvas_size.h"
#include "effects/effect_set.h"
#include "effects/particle_swarm.h"
#include "effects/tunnel.h"
#include "runtime/images.h"
#include "runtime/scenes.h"
#include "text/font.h"

#include <cstdlib>

namespace {

// The other slots a scene or an effect draws from, besides slot 4.
constexpr int DRAWN_SLOTS[] = {1, 5, 8, 33, 35, 40, 41, 50, 51};

// Frames of every scene that draws a picture: 1 (slots 5, 33, tunnel), 2 (strip 40), 3 (slot 35,
// strip 51), 6 (slot 1, strip 50), 7 (the swarm over slot 8), 8 (slot 5), 9 (strip 41). The
// sprite scenes get several frames, so particles age into the strip's later frames.
constexpr float FRAME_TIMES[] = {10.0f, 20.0f, 20.1f, 20.2f, 40.0f, 40.1f, 80.0f, 80.1f, 100.0f, 115.0f, 124.0f, 124.1f};

struct Player {
    BitmapFont font;
    OwnedBitmap screen{CANVAS_WIDTH, CANVAS_HEIGHT};
    OwnedBitmap scratch{CANVAS_WIDTH, CANVAS_HEIGHT};
    SceneSchedule schedule{screen.bitmap(), scratch.bitmap()};

    Player()
    {
        shareFont(&font);
        // The scenes' own tunnel would keep a view of the first input's pixels after they are
        // released; it gets an empty texture instead, and each input a tunnel of its own.
        effects().tunnel.setTextureSource(nullptr);
        effects().tunnel.render(scratch.bitmap(), 0.0f);
        effects().swarm = createParticleSwarm(&imageTable()[8]);
        if (effects().swarm == nullptr)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Player* player = new Player;

    clearImages();
    loadImage(4, inputAsFile(data, size));
    auto& table = imageTable();
    for (int slot : DRAWN_SLOTS)
        table[static_cast<std::size_t>(slot)] = table[4];

    // A fresh sprite effect: its particles live on from frame to frame, and these frames
    // jump back in time from one input to the next.
    effects().sprites = SpriteParticles();
    for (float t : FRAME_TIMES) {
        player->screen.clear();
        player->schedule.renderScene(t);
    }

    // The tunnel takes its texture on its first frame.
    TunnelEffect tunnel;
    tunnel.setTextureSource(&table[4]);
    tunnel.render(player->screen.bitmap(), 5.0f);
    tunnel.render(player->scratch.bitmap(), 6.5f);

    // The swarm's background as the camera sees it at each stop of its path.
    for (const CameraKey& key : cameraKeys)
        drawSwarmFrame(player->screen.bitmap(), &table[8], nullptr, 0, 0.0f, key.position.y,
                       swarmViewOrigin(key.position.x, key.position.y));

    clearImages();
    return 0;
}
