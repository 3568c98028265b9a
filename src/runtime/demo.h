#pragma once
// The demo as one value: everything a frame needs, brought up in the order that fixes the
// pseudo-random draws (the generator, the effect instances with their tables, the pictures,
// the font, the screen and scratch canvases, the particle swarm) and released in reverse when
// the value goes. Every front end (the player, vook-capture, the browser build, the tests, the
// fuzz targets) makes its own and hands it, with the demo time and the music's spectrum, to
// renderFrame. Two values in one process never share anything but read-only pictures, so they
// draw the same frames side by side; a new one costs about 10 ms and no file reading when it
// shares the pictures of another.

#include "canvas/bitmap.h"
#include "canvas/random.h"
#include "effects/effect_set.h"
#include "effects/particle_swarm.h"
#include "runtime/images.h"
#include "text/font.h"

#include <functional>
#include <memory>
#include <string>

class Demo {
public:
    // Brings everything up over pictures (read, never changed; null: no pictures at all).
    // Showing "No characters in font" is the one thing that can go wrong: see ready().
    explicit Demo(std::shared_ptr<const ImageTable> pictures);
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;

    // False when the font has no characters: the program cannot go on and exits with status 1.
    bool ready() const { return textFont.isReady(); }

    Bitmap& screen() { return screenCanvas.bitmap(); }
    Bitmap& scratch() { return scratchCanvas.bitmap(); }
    const ImageTable& images() const { return *pictures; }
    // The same pictures for another value (the player's new value when it seeks).
    const std::shared_ptr<const ImageTable>& sharedImages() const { return pictures; }
    EffectSet& effects() { return effectSet; }
    const BitmapFont& font() const { return textFont; }
    BitmapFont& font() { return textFont; } // a test may give it a recording compositor
    // Null when there was no memory for its pool: the swarm scene then draws nothing.
    ParticleSwarm* swarm() { return particleSwarm.get(); }

    // Demo time of the first frame with greetings (0 until then); latched once by the schedule.
    float greetingsStart() const { return greetingsStartTime; }
    void startGreetings(float t) { greetingsStartTime = t; }

private:
    Random random;
    EffectSet effectSet;
    std::shared_ptr<const ImageTable> pictures;
    BitmapFont textFont;
    OwnedBitmap screenCanvas;
    OwnedBitmap scratchCanvas;
    std::unique_ptr<ParticleSwarm> particleSwarm;
    float greetingsStartTime = 0.0f;
};

// One frame: clears the demo's screen canvas and draws demo time t into it (renderScene);
// spectrum holds the music's 512 bins as heard at t (all zeros in silence).
void renderFrame(Demo& demo, float t, const float* spectrum);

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

// The programs' bring-up: loads the pictures from mediaDirectory, makes demo over them, then
// runs steps.startMusic. demo is set when the result is Ready.
BringUp bringUpDemo(const std::string& mediaDirectory, std::unique_ptr<Demo>& demo, const DemoSteps& steps = {});
