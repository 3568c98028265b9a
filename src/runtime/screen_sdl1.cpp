// The screen on SDL 1.2 (natively the SDL 1.2 compatibility layer over SDL 2): a window that
// the user or the window manager may resize, or full screen at the desktop's own size, each
// with an OpenGL context of exactly its size, so that the presenter can draw whole blocks.

#include "runtime/screen.h"

#include "base/report.h"
#include "base/stderr_capture.h"
#include "runtime/presenter.h"
#include "runtime/screen_keys.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// How the SDL 1.2 layer scales a surface to another size: should it ever, blocks stay crisp
// unless the user chose a scale method.
void preferCrispScaling()
{
    setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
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

// The reason for a failed video call: SDL's error and the last line the video libraries printed
// while SDL tried its drivers ("XDG_RUNTIME_DIR is invalid", Mesa's loader), which the calls
// keep off the terminal.
std::string because(const std::string& sdlError, const std::string& noise)
{
    std::string why = sdlError;
    if (!noise.empty() && noise != why)
        why += (why.empty() ? "" : "; ") + noise;
    return why.empty() ? std::string() : " (" + why + ")";
}

void addEvent(const SDL_Event& event, std::vector<PlayerCommand>& commands)
{
    switch (event.type) {
    case SDL_QUIT:
        commands.push_back({PlayerAction::Quit});
        break;
    case SDL_KEYDOWN:
        addKeyCommand(event.key.keysym.sym, event.key.keysym.mod, commands);
        break;
    case SDL_VIDEORESIZE:
        commands.push_back({PlayerAction::Resized, 0.0, event.resize.w, event.resize.h});
        break;
    case SDL_VIDEOEXPOSE:
        commands.push_back({PlayerAction::Redraw});
        break;
    default:
        break;
    }
}

} // namespace

void preferSingleThreadedSoftwareGl()
{
    setenv("LP_NUM_THREADS", "0", 0);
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
    preferCrispScaling();
    std::string noise;
    if (!runCapturingStderr([] { return SDL_Init(SDL_INIT_VIDEO) == 0; }, noise)) {
        reportNotice("cannot start the video system" + because(SDL_GetError(), noise));
        return false;
    }
    isOpen = true;
    if (!hasVisibleDisplay(requestedDriver)) {
        reportNotice("no display found: set DISPLAY (or WAYLAND_DISPLAY) to a running display");
        return false;
    }
    // Before the first video mode this is the desktop's.
    if (const SDL_VideoInfo* info = SDL_GetVideoInfo()) {
        desktopWidth = info->current_w;
        desktopHeight = info->current_h;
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
    SDL_Quit();
}

void Screen::swap()
{
    SDL_GL_SwapBuffers();
}

bool Screen::setMode(int width, int height, bool full)
{
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (wanted.vsync)
        SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);
    Uint32 flags = SDL_HWSURFACE | SDL_OPENGL | SDL_DOUBLEBUF;
    flags |= full ? SDL_FULLSCREEN : SDL_RESIZABLE;
    std::string noise;
    SDL_Surface* surface = nullptr;
    if (!runCapturingStderr([&] { return (surface = SDL_SetVideoMode(width, height, 32, flags)) != nullptr; }, noise)) {
        reportNotice("cannot set the " + std::to_string(width) + "x" + std::to_string(height) +
                     (full ? " full screen" : " window") + " video mode" + because(SDL_GetError(), noise));
        return false;
    }
    isFullScreen = full;
    SDL_WM_SetCaption("vOOk", "vOOk");
    SDL_ShowCursor(0);
    // The surface says what the mode really is; the picture is laid out on that.
    const int w = surface->w > 0 ? surface->w : width;
    const int h = surface->h > 0 ? surface->h : height;
    setupOrtho2D(w, h);
    surfaceWidth = w;
    surfaceHeight = h;
    currentLayout = fitCanvas(w, h);
    // A new mode may have come with a new OpenGL context, without the old texture.
    if (displayTexture == 0 || !isDisplayTexture(displayTexture))
        displayTexture = createDisplayTexture();
    return true;
}

void Screen::toggleFullScreen()
{
    const bool full = !isFullScreen;
    // On an X server without a window manager, a window switched to full screen keeps its
    // place and shows only a piece of the picture; a new window opened full screen covers
    // the screen, with a window manager or without. So the video system starts afresh (the
    // OpenGL context and the texture with it).
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::string noise;
    if (!runCapturingStderr([] { return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }, noise)) {
        reportNotice("cannot start the video system again" + because(SDL_GetError(), noise));
        std::exit(1);
    }
    displayTexture = 0;
    if (!setMode(full ? desktopWidth : windowWidth, full ? desktopHeight : windowHeight, full))
        setMode(isFullScreen ? desktopWidth : windowWidth, isFullScreen ? desktopHeight : windowHeight, isFullScreen);
}

void Screen::resize(int width, int height)
{
    if (isFullScreen || width <= 0 || height <= 0)
        return;
    windowWidth = width;
    windowHeight = height;
    setMode(width, height, false);
}

void Screen::poll(std::vector<PlayerCommand>& commands)
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        addEvent(event, commands);
}

void Screen::wait(std::vector<PlayerCommand>& commands, std::uint32_t timeoutMs)
{
    // SDL 1.2 has no wait with a timeout; a look every 5 ms costs nothing.
    const Uint32 since = SDL_GetTicks();
    SDL_Event event;
    while (!SDL_PollEvent(&event)) {
        if (SDL_GetTicks() - since >= timeoutMs)
            return;
        SDL_Delay(5);
    }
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
