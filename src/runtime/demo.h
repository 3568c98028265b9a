#pragma once
// The demo brought up in its fixed order, the one way every front end starts it (the player,
// vook-capture, the browser build, the fuzz targets): the effect instances with their tables
// (process-wide, built first), the font handed to the greetings scroller and the title, the
// screen and scratch canvases, the pictures and then the particle swarm over slot 8, and last
// the front end's music, right before it starts its clock. What it brings up it owns, and it
// takes everything back when it goes.

#include "canvas/bitmap.h"
#include "effects/particle_swarm.h"
#include "runtime/scenes.h"
#include "text/font.h"

#include <functional>
#include <memory>
#include <string>

// What a front end adds to the bring-up.
struct DemoSteps {
    // Asked before each picture file: false stops the bring-up there (the user quit).
    std::function<bool()> keepLoading;
    // The last step: the player starts its sound here, vook-capture decodes the music.
    std::function<void()> startMusic;
};

enum class BringUp {
    Ready,   // everything is up: start the clock
    Stopped, // keepLoading said no
    Failed,  // the font has no characters ("No characters in font" was shown): exit with status 1
};

class Demo {
public:
    // The effect instances (on the first call in the process), the font and the canvases.
    Demo();
    // Takes the font back from its users and releases the pictures and the swarm.
    ~Demo();
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;

    // Loads the pictures from mediaDirectory into the image table, creates the swarm, then runs
    // steps.startMusic. Once per Demo.
    BringUp bringUp(const std::string& mediaDirectory, const DemoSteps& steps = {});

    // One frame: clears the screen canvas and draws demo time t into it.
    void renderFrame(float t);

    Bitmap& screen() { return screenCanvas.bitmap(); }
    Bitmap& scratch() { return scratchCanvas.bitmap(); }
    SceneSchedule& schedule() { return scenes; }
    const BitmapFont& font() const { return textFont; }
    const ParticleSwarm* swarm() const { return particleSwarm.get(); }

    // Empties the image table, lets the tunnel capture its texture afresh and drops the swarm,
    // so that the pictures can be loaded again (the fuzz target loads one per input).
    void releaseImages();
    // After releaseImages: the swarm again, over whatever slot 8 now holds.
    void createSwarm();

private:
    // Builds the effect instances before the members below (members are built in order).
    struct EffectInstances {
        EffectInstances();
    };

    EffectInstances effectInstances;
    BitmapFont textFont;
    OwnedBitmap screenCanvas;
    OwnedBitmap scratchCanvas;
    SceneSchedule scenes;
    std::unique_ptr<ParticleSwarm> particleSwarm;
};
