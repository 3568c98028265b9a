#pragma once
// The Windows player's SDL: SDL2, plus the few SDL 1.2 video calls the player and the
// presenter make (screen_sdl2_win32.cpp answers them), so those files stay the same on both
// platforms. This folder comes first on the Windows player's include path; SDL2's own
// header is the next SDL.h on it.

#include_next <SDL.h>

// SDL 1.2's video mode flags, with their values there.
#define SDL_HWSURFACE 0x00000001u
#define SDL_OPENGL 0x00000002u
#define SDL_DOUBLEBUF 0x40000000u
#define SDL_FULLSCREEN 0x80000000u

// SDL 1.2's swap control attribute; any other attribute goes to SDL2 unchanged.
#define SDL_GL_SWAP_CONTROL static_cast<SDL_GLattr>(0x7001)
#define SDL_GL_SetAttribute demoSetGLAttribute
int demoSetGLAttribute(SDL_GLattr attribute, int value);

// Opens a window with an OpenGL context: width x height in a window, or the desktop's size
// in full screen, where the frame drawn at width x height is shown at the largest whole
// multiple of the 160x120 canvas that fits, centred on black. Null, with SDL_GetError, when
// that fails.
SDL_Surface* SDL_SetVideoMode(int width, int height, int bitsPerPixel, Uint32 flags);
// Shows the frame drawn since the last call, and waits for the display when vsync is on.
void SDL_GL_SwapBuffers();
void SDL_WM_SetCaption(const char* title, const char* icon);
// The name of the video driver in use; null before video is started.
char* SDL_VideoDriverName(char* name, int size);
