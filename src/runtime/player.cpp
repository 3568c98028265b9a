#include "runtime/player.h"

#include "audio/fsound.h"
#include "base/file_system.h"
#include "base/report.h"
#include "effects/effect_set.h"
#include "runtime/clock.h"
#include "runtime/data_files.h"
#include "runtime/demo.h"
#include "runtime/frame_log.h"
#include "runtime/music.h"
#include "runtime/options.h"
#include "runtime/presenter.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;

// Today's SDL 1.2 layer scales our 640x480 to the desktop; keep the 4x4 blocks crisp
// unless the user chose a scale method.
void preferCrispScaling()
{
    setEnvironmentDefault("SDL12COMPAT_SCALE_METHOD", "nearest");
}

// Without any display SDL falls back to an invisible driver by itself; the demo would then
// run unseen. Accept such a driver only when the user asked for it.
bool hasVisibleDisplay(const char* requestedDriver)
{
    if (requestedDriver != nullptr && requestedDriver[0] != '\0')
        return true;
    char name[64] = "";
    if (SDL_VideoDriverName(name, sizeof name) == nullptr)
        return false;
    return std::strcmp(name, "offscreen") != 0 && std::strcmp(name, "dummy") != 0;
}

bool openScreen(const PlayerOptions& options)
{
    const char* requestedDriver = std::getenv("SDL_VIDEODRIVER");
    preferCrispScaling();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        showMessage("Error", "Cannot start the video system: %s", SDL_GetError());
        return false;
    }
    if (!hasVisibleDisplay(requestedDriver)) {
        showMessage("Error", "No display found: set DISPLAY (or WAYLAND_DISPLAY) to a running display.");
        return false;
    }

    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (options.vsync)
        SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);

    Uint32 flags = SDL_HWSURFACE | SDL_OPENGL | SDL_DOUBLEBUF;
    if (!options.window)
        flags |= SDL_FULLSCREEN;
    if (SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, 32, flags) == nullptr) {
        showMessage("Error", "Cannot set the %dx%d video mode: %s", SCREEN_WIDTH, SCREEN_HEIGHT, SDL_GetError());
        return false;
    }
    SDL_WM_SetCaption("vOOk", "vOOk");
    return true;
}

// Drains every pending event; true when one of them asks to quit.
bool drainEvents()
{
    bool quit = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            quit = true;
        else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)
            quit = true;
    }
    return quit;
}

// One black frame through the whole presenter path (the screen canvas is still all zeros): the
// driver's first draw, often slow, is paid here instead of by the first frame on the clock.
void drawBlackFrame(unsigned texture, const Bitmap& blankScreen)
{
    beginFrame();
    showCanvas(texture, blankScreen);
    endFrame();
}

// How long a quit request waits for the picture being decoded; a picture at the budget's limit
// can take seconds, and the player must end within half a second.
constexpr Uint32 STOP_GRACE_MS = 150;

// Loads the pictures and creates the swarm on a second thread while this one keeps draining
// the window's events, so that Escape, closing the window, SIGINT and SIGTERM (SDL turns both
// into a quit event) are seen at once. The loader is asked to stop before its next file; when
// it is still decoding after STOP_GRACE_MS, the player ends without waiting for it (it holds
// nothing that needs saving or closing).
BringUp bringUpListening(Demo& demo, const std::string& media)
{
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    BringUp result = BringUp::Failed;
    DemoSteps steps;
    steps.keepLoading = [&stop] { return !stop.load(); };
    std::thread loader([&] {
        result = demo.bringUp(media, steps);
        done = true;
    });
    while (!done && !stop) {
        if (drainEvents())
            stop = true;
        else
            SDL_Delay(10);
    }
    const Uint32 asked = SDL_GetTicks();
    while (!done && SDL_GetTicks() - asked < STOP_GRACE_MS)
        SDL_Delay(5);
    if (!done) {
        // Not SDL_Quit: the loader may be inside SDL's surface calls. The window goes with
        // the process.
        std::fflush(nullptr);
        std::_Exit(0);
    }
    loader.join();
    // A quit that came while the last file was loading still ends the player.
    return stop && result == BringUp::Ready ? BringUp::Stopped : result;
}

} // namespace

int runPlayer(int argc, char** argv)
{
    setProgramName(argc > 0 ? argv[0] : "vook-demo");
    const std::string program = programName().empty() ? std::string("vook-demo") : programName();
    PlayerOptions options;
    std::string problem;
    switch (parsePlayerOptions(argc, argv, options, problem)) {
    case OptionsResult::Help:
        std::fputs(playerHelp(program).c_str(), stdout);
        return 0;
    case OptionsResult::Error:
        reportNotice(problem + "; " + playerUsage(program));
        return 2;
    case OptionsResult::Run:
        break;
    }

    // The effect instances exist before anything else, in their fixed order. Building their
    // tables is pure computation, so it runs on a second thread while the screen opens, which
    // takes longer; nothing else draws from the random generator until the thread is joined.
    std::thread buildEffects([] { effects(); });
    const bool screenOpen = openScreen(options);
    buildEffects.join();
    if (!screenOpen) {
        SDL_Quit();
        return 1;
    }
    setupOrtho2D(SCREEN_WIDTH, SCREEN_HEIGHT);

    // The font, the canvases, the pictures and the swarm live until runPlayer returns.
    Demo demo;
    SDL_ShowCursor(0);
    const unsigned texture = createDisplayTexture();
    const DataPaths data = locateDataFiles();
    switch (bringUpListening(demo, data.media)) {
    case BringUp::Ready:
        break;
    case BringUp::Stopped:
        SDL_Quit();
        return 0;
    case BringUp::Failed:
        SDL_Quit();
        return 1;
    }
    FrameLog frameLog;
    drawBlackFrame(texture, demo.screen());
    frameLog.blackFrame();
    startMusic(data.music.c_str());

    SmoothedClock clock;
    clock.start(SDL_GetTicks());
    musicFollowsClock(clock.startTicks);
    frameLog.start(clock.startTicks);
    bool quitRequested = false;
    while (!quitRequested) {
        quitRequested = drainEvents();
        const std::uint32_t now = SDL_GetTicks();
        const float t = clock.advance(now);
        renderFrame(demo, texture, t);
        frameLog.frame(now, t);
        FSOUND_Update();
    }

    frameLog.quit(SDL_GetTicks(), musicLatencyMs());
    stopMusic();
    SDL_Quit();
    return 0;
}
