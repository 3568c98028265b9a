// The screen on SDL2 (the Windows player): a window that the user may resize, or full screen
// at the desktop's own size (no mode change), each with an OpenGL context of exactly its
// size, so that the presenter can draw whole blocks, as on SDL 1.2 (screen_sdl1.cpp).

#include "runtime/screen.h"

#include "base/file_system.h"
#include "base/report.h"
#include "runtime/presenter.h"
#include "runtime/screen_keys.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Without any display SDL falls back to an invisible driver by itself; the demo would then
// run unseen. Accept such a driver only when the user asked for it.
bool hasVisibleDisplay(const char* requestedDriver)
{
    if (requestedDriver != nullptr && requestedDriver[0] != '\0')
        return true;
    const char* name = SDL_GetCurrentVideoDriver();
    if (name == nullptr)
        return false;
    return std::strcmp(name, "offscreen") != 0 && std::strcmp(name, "dummy") != 0;
}

// The video libraries of Windows print nothing while SDL starts (unlike X's and Mesa's on
// Linux), so SDL's own error says all there is.
std::string because(const std::string& sdlError)
{
    return sdlError.empty() ? std::string() : " (" + sdlError + ")";
}

void addKey(const SDL_KeyboardEvent& key, std::vector<PlayerCommand>& commands)
{
    // SDL 1.2 repeats no keys unless asked; a key held down counts once here too.
    if (key.repeat != 0)
        return;
    addKeyCommand(key.keysym.sym, key.keysym.mod, commands);
}

void addEvent(const SDL_Event& event, std::vector<PlayerCommand>& commands)
{
    switch (event.type) {
    case SDL_QUIT:
        commands.push_back({PlayerAction::Quit});
        break;
    case SDL_KEYDOWN:
        addKey(event.key, commands);
        break;
    case SDL_WINDOWEVENT:
        // A size the user or the system gave the window (SDL 1.2's SDL_VIDEORESIZE), and a
        // window that needs its picture again (SDL_VIDEOEXPOSE).
        if (event.window.event == SDL_WINDOWEVENT_RESIZED)
            commands.push_back({PlayerAction::Resized, 0.0, event.window.data1, event.window.data2});
        else if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
            commands.push_back({PlayerAction::Redraw});
        break;
    default:
        break;
    }
}

} // namespace

void preferSingleThreadedSoftwareGl()
{
    setEnvironmentDefault("LP_NUM_THREADS", "0");
}

Screen::~Screen()
{
    close();
}

bool Screen::open(const ScreenRequest& request)
{
    wanted = request;
    windowWidth = request.windowWidth;
    windowHeight = request.windowHeight;
    const char* requestedDriver = std::getenv("SDL_VIDEODRIVER");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        reportNotice("cannot start the video system" + because(SDL_GetError()));
        return false;
    }
    isOpen = true;
    if (!hasVisibleDisplay(requestedDriver)) {
        reportNotice("no display found: set DISPLAY (or WAYLAND_DISPLAY) to a running display");
        return false;
    }
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        desktopWidth = desktop.w;
        desktopHeight = desktop.h;
    }
    if (desktopWidth <= 0 || desktopHeight <= 0) {
        desktopWidth = 640;
        desktopHeight = 480;
    }

    const bool full = request.fullScreen;
    return setMode(full ? desktopWidth : windowWidth, full ? desktopHeight : windowHeight, full);
}

void Screen::close()
{
    if (!isOpen)
        return;
    isOpen = false;
    if (context != nullptr)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
    if (window != nullptr)
        SDL_DestroyWindow(static_cast<SDL_Window*>(window));
    context = nullptr;
    window = nullptr;
    SDL_Quit();
}

void Screen::swap()
{
    if (window != nullptr)
        SDL_GL_SwapWindow(static_cast<SDL_Window*>(window));
}

bool Screen::setMode(int width, int height, bool full)
{
    // A new window each time, with a new OpenGL context, as SDL 1.2 gives a new video mode.
    if (context != nullptr)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
    if (window != nullptr)
        SDL_DestroyWindow(static_cast<SDL_Window*>(window));
    context = nullptr;
    window = nullptr;

    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL;
    flags |= full ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_RESIZABLE;
    SDL_Window* created =
        SDL_CreateWindow("vOOk", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    SDL_GLContext made = created != nullptr ? SDL_GL_CreateContext(created) : nullptr;
    if (made == nullptr) {
        const std::string error = SDL_GetError();
        if (created != nullptr)
            SDL_DestroyWindow(created);
        reportNotice("cannot set the " + std::to_string(width) + "x" + std::to_string(height) +
                     (full ? " full screen" : " window") + " video mode" + because(error));
        return false;
    }
    window = created;
    context = made;
    if (wanted.vsync)
        SDL_GL_SetSwapInterval(1);
    isFullScreen = full;
    SDL_ShowCursor(SDL_DISABLE);
    // The drawable says what the window really is; the picture is laid out on that.
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(created, &w, &h);
    if (w <= 0 || h <= 0) {
        w = width;
        h = height;
    }
    setupOrtho2D(w, h);
    surfaceWidth = w;
    surfaceHeight = h;
    currentLayout = fitCanvas(w, h);
    // The new context has no texture of the old one.
    if (displayTexture == 0 || !isDisplayTexture(displayTexture))
        displayTexture = createDisplayTexture();
    return true;
}

void Screen::toggleFullScreen()
{
    const bool full = !isFullScreen;
    // As on SDL 1.2: a new window opened full screen covers the screen whatever the window
    // manager does with an existing one (Wine's on an X server without one keeps its place).
    displayTexture = 0;
    if (!setMode(full ? desktopWidth : windowWidth, full ? desktopHeight : windowHeight, full))
        setMode(isFullScreen ? desktopWidth : windowWidth, isFullScreen ? desktopHeight : windowHeight, isFullScreen);
}

void Screen::resize(int width, int height)
{
    if (isFullScreen || width <= 0 || height <= 0 || window == nullptr)
        return;
    windowWidth = width;
    windowHeight = height;
    // The window keeps its context; the drawing surface follows the window's new size.
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window), &w, &h);
    if (w <= 0 || h <= 0) {
        w = width;
        h = height;
    }
    setupOrtho2D(w, h);
    surfaceWidth = w;
    surfaceHeight = h;
    currentLayout = fitCanvas(w, h);
}

void Screen::poll(std::vector<PlayerCommand>& commands)
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        addEvent(event, commands);
}

void Screen::wait(std::vector<PlayerCommand>& commands, std::uint32_t timeoutMs)
{
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, static_cast<int>(timeoutMs)))
        return;
    addEvent(event, commands);
    poll(commands);
}

std::uint32_t Screen::ticks()
{
    return SDL_GetTicks();
}

void Screen::delay(std::uint32_t ms)
{
    SDL_Delay(ms);
}
