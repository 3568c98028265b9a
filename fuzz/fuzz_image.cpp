// Bytes as a picture file under media/: read, checked and decoded by the image table into a
// slot, then drawn by everything that draws a picture slot: the scenes' backgrounds and
// overlays, the tunnel's texture (slot 4), the swarm's background (slot 8) and the sprite
// strips. The picture is loaded once, into slot 4, and the other slots get views of it. Each
// input gets a demo value of its own over that table, so nothing carries over between inputs.

#include "fuzz_support.h"

#include "audio/spectrum.h"
#include "effects/particle_swarm.h"
#include "effects/particle_swarm_detail.h"
#include "runtime/demo.h"
#include "runtime/images.h"

namespace {

// The other slots a scene or an effect draws from, besides slot 4.
constexpr int DRAWN_SLOTS[] = {
    SLOT_FLAMES_BACKGROUND, SLOT_VELMORA,        SLOT_SWARM_BACKGROUND, SLOT_CORNER_OVERLAY, SLOT_BLUE_BACKGROUND,
    SLOT_HEART_SPRITES,     SLOT_HEART2_SPRITES, SLOT_FLAME_SPRITES,    SLOT_STAR_SPRITES,
};

// Frames of every scene that draws a picture: 1 (slots 5, 33, tunnel), 2 (strip 40), 3 (slot 35,
// strip 51), 6 (slot 1, strip 50), 7 (the swarm over slot 8), 8 (slot 5), 9 (strip 41). The
// sprite scenes get several frames, so particles age into the strip's later frames.
constexpr float FRAME_TIMES[] = {10.0f, 20.0f, 20.1f, 20.2f, 40.0f, 40.1f, 80.0f, 80.1f, 100.0f, 115.0f, 124.0f, 124.1f};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const float silence[FSOUND_SPECTRUM_SIZE] = {};

    auto table = std::make_shared<ImageTable>();
    table->load(SLOT_TUNNEL_TEXTURE, inputAsFile(data, size));
    for (int slot : DRAWN_SLOTS)
        table->show(slot, (*table)[SLOT_TUNNEL_TEXTURE]);
    Demo demo(table);
    for (float t : FRAME_TIMES)
        renderFrame(demo, t, silence);

    // The swarm's background as the camera sees it at each stop of its path.
    for (const CameraKey& key : cameraKeys)
        drawSwarmFrame(demo.screen(), &(*table)[SLOT_SWARM_BACKGROUND], nullptr, 0, 0.0f, key.position.y,
                       swarmViewOrigin(key.position.x, key.position.y));
    return 0;
}
