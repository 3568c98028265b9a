#pragma once
// The player's window or full screen with its OpenGL context, and the user's keys and window
// events as commands. One platform file implements it (screen_sdl1.cpp: SDL 1.2;
// screen_sdl2_win32.cpp: SDL2 on Windows); the rest of the player sees only this.

#include "runtime/player_controls.h"

#include <cstdint>
#include <string>
#include <vector>

struct ScreenRequest {
    bool fullScreen = true;
    bool vsync = true;
    int windowWidth = 640;  // the window's size when not full screen
    int windowHeight = 480;
};

class Screen {
public:
    Screen() = default;
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Starts the video system and opens the window or full screen with the OpenGL state the
    // presenter needs; on failure says why (one line) and returns false.
    bool open(const ScreenRequest& request);
    // Ends the video system (and everything SDL started).
    void close();

    // Shows the frame drawn since the last swap (waiting for the display when vsync is on).
    void swap();

    // Full screen at the desktop's size, or back to the window at its last size.
    void toggleFullScreen();
    bool fullScreen() const { return isFullScreen; }
    // The window was resized to width x height: the drawing surface follows.
    void resize(int width, int height);
    // Where the picture goes now, on a drawing surface of width() x height().
    const ScreenLayout& layout() const { return currentLayout; }
    int width() const { return surfaceWidth; }
    int height() const { return surfaceHeight; }
    // The display texture, made again whenever a new video mode lost the old one.
    unsigned texture() const { return displayTexture; }

    // Appends the commands of every pending event and returns at once.
    void poll(std::vector<PlayerCommand>& commands);
    // Waits up to timeoutMs for an event, then appends the commands of all pending ones.
    void wait(std::vector<PlayerCommand>& commands, std::uint32_t timeoutMs);

    // Milliseconds since the video system started, wrapping mod 2^32.
    static std::uint32_t ticks();
    static void delay(std::uint32_t ms);

private:
    bool setMode(int width, int height, bool full);

    ScreenRequest wanted;
    bool isOpen = false;
    bool isFullScreen = false;
    int desktopWidth = 0;
    int desktopHeight = 0;
    int windowWidth = 640;
    int windowHeight = 480;
    ScreenLayout currentLayout;
    int surfaceWidth = 640;
    int surfaceHeight = 480;
    unsigned displayTexture = 0;
    // SDL2's window and its OpenGL context (SDL 1.2 has one window of its own: unused there).
    void* window = nullptr;
    void* context = nullptr;
};

// When the user has not chosen, Mesa's software renderer (llvmpipe) draws on the calling
// thread instead of its own threads (LP_NUM_THREADS=0): its threads race when a fence
// completes and can crash or hang the player. Only llvmpipe reads the variable. Called before
// the video system starts.
void preferSingleThreadedSoftwareGl();
