// The Windows player's screen on SDL2: the SDL 1.2 video calls of sdl2_win32/SDL.h. A window
// of 640x480 shows the presenter's frame as it is drawn. Full screen takes the desktop as it
// is (no mode change): the presenter draws its 640x480 frame into a framebuffer object, and
// each swap draws that at the largest whole multiple of 160x120 that fits the screen, centred
// on black (letterboxed on a wide screen), with nearest filtering: a k-times picture takes
// every 4x4 block of the frame to one k x k block. Without framebuffer objects full screen
// falls back to a 640x480 display mode.

#include <SDL.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

#undef SDL_GL_SetAttribute

namespace {

constexpr int CANVAS_W = 160;
constexpr int CANVAS_H = 120;

// EXT_framebuffer_object, reached through the driver (opengl32 exports OpenGL 1.1 alone).
constexpr GLenum FRAMEBUFFER = 0x8D40;
constexpr GLenum COLOR_ATTACHMENT0 = 0x8CE0;
constexpr GLenum FRAMEBUFFER_COMPLETE = 0x8CD5;
using GenFramebuffers = void(APIENTRY*)(GLsizei, GLuint*);
using BindFramebuffer = void(APIENTRY*)(GLenum, GLuint);
using FramebufferTexture2D = void(APIENTRY*)(GLenum, GLenum, GLenum, GLuint, GLint);
using CheckFramebufferStatus = GLenum(APIENTRY*)(GLenum);

struct Screen {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    SDL_Surface surface{}; // what SDL_SetVideoMode returns: only its address is used
    int swapControl = -1;  // SDL_GL_SWAP_CONTROL as asked for; -1: not asked
    int width = 0;         // the frame the presenter draws
    int height = 0;
    BindFramebuffer bindFramebuffer = nullptr;
    GLuint framebuffer = 0; // 0: the presenter draws straight into the window
    GLuint frameTexture = 0;
    int textureWidth = 0;
    int textureHeight = 0;
};

Screen& screen()
{
    static Screen s;
    return s;
}

int powerOfTwoAtLeast(int n)
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// The frame's own framebuffer object, bound; false when the driver has none.
bool makeFramebuffer(Screen& s)
{
    const auto gen = reinterpret_cast<GenFramebuffers>(SDL_GL_GetProcAddress("glGenFramebuffersEXT"));
    const auto bind = reinterpret_cast<BindFramebuffer>(SDL_GL_GetProcAddress("glBindFramebufferEXT"));
    const auto attach = reinterpret_cast<FramebufferTexture2D>(SDL_GL_GetProcAddress("glFramebufferTexture2DEXT"));
    const auto check = reinterpret_cast<CheckFramebufferStatus>(SDL_GL_GetProcAddress("glCheckFramebufferStatusEXT"));
    if (!SDL_GL_ExtensionSupported("GL_EXT_framebuffer_object") || gen == nullptr || bind == nullptr ||
        attach == nullptr || check == nullptr)
        return false;
    s.textureWidth = powerOfTwoAtLeast(s.width);
    s.textureHeight = powerOfTwoAtLeast(s.height);
    glGenTextures(1, &s.frameTexture);
    glBindTexture(GL_TEXTURE_2D, s.frameTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, s.textureWidth, s.textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    gen(1, &s.framebuffer);
    bind(FRAMEBUFFER, s.framebuffer);
    attach(FRAMEBUFFER, COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.frameTexture, 0);
    if (check(FRAMEBUFFER) != FRAMEBUFFER_COMPLETE) {
        bind(FRAMEBUFFER, 0);
        s.framebuffer = 0;
        return false;
    }
    s.bindFramebuffer = bind;
    glViewport(0, 0, s.width, s.height);
    return true;
}

// Draws the frame's texture into the window: the largest whole multiple of the canvas that
// fits, centred, black around it. Leaves every state the presenter set as it was.
void showFramebuffer(const Screen& s)
{
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GL_GetDrawableSize(s.window, &windowWidth, &windowHeight);
    const int scale = std::max(1, std::min(windowWidth / CANVAS_W, windowHeight / CANVAS_H));
    const int w = CANVAS_W * scale;
    const int h = CANVAS_H * scale;
    const int x = (windowWidth - w) / 2;
    const int y = (windowHeight - h) / 2;

    GLint binding = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    s.bindFramebuffer(FRAMEBUFFER, 0);
    glViewport(0, 0, windowWidth, windowHeight);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(x, y, w, h);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, s.frameTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const float u = static_cast<float>(s.width) / static_cast<float>(s.textureWidth);
    const float v = static_cast<float>(s.height) / static_cast<float>(s.textureHeight);
    // The texture's rows run bottom up, as the window's do.
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(u, 0.0f);
    glVertex2f(1.0f, 0.0f);
    glTexCoord2f(0.0f, v);
    glVertex2f(0.0f, 1.0f);
    glTexCoord2f(u, v);
    glVertex2f(1.0f, 1.0f);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(binding));
    glFlush();
}

} // namespace

int demoSetGLAttribute(SDL_GLattr attribute, int value)
{
    if (attribute == SDL_GL_SWAP_CONTROL) {
        screen().swapControl = value;
        return 0;
    }
    return SDL_GL_SetAttribute(attribute, value);
}

SDL_Surface* SDL_SetVideoMode(int width, int height, int, Uint32 flags)
{
    Screen& s = screen();
    s.width = width;
    s.height = height;
    const bool fullScreen = (flags & SDL_FULLSCREEN) != 0;
    Uint32 windowFlags = SDL_WINDOW_OPENGL;
    if (fullScreen)
        windowFlags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    s.window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, windowFlags);
    if (s.window == nullptr)
        return nullptr;
    s.context = SDL_GL_CreateContext(s.window);
    if (s.context == nullptr) {
        SDL_DestroyWindow(s.window);
        s.window = nullptr;
        return nullptr;
    }
    if (s.swapControl >= 0)
        SDL_GL_SetSwapInterval(s.swapControl);
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GL_GetDrawableSize(s.window, &drawableWidth, &drawableHeight);
    if (fullScreen && (drawableWidth != width || drawableHeight != height) && !makeFramebuffer(s)) {
        // No framebuffer objects: a real 640x480 mode instead.
        SDL_DisplayMode mode{};
        mode.w = width;
        mode.h = height;
        SDL_SetWindowDisplayMode(s.window, &mode);
        SDL_SetWindowFullscreen(s.window, SDL_WINDOW_FULLSCREEN);
    }
    s.surface.w = width;
    s.surface.h = height;
    return &s.surface;
}

void SDL_GL_SwapBuffers()
{
    Screen& s = screen();
    if (s.window == nullptr)
        return;
    if (s.framebuffer != 0)
        showFramebuffer(s);
    SDL_GL_SwapWindow(s.window);
    if (s.framebuffer != 0) {
        s.bindFramebuffer(FRAMEBUFFER, s.framebuffer);
        glViewport(0, 0, s.width, s.height);
    }
}

void SDL_WM_SetCaption(const char* title, const char*)
{
    if (screen().window != nullptr)
        SDL_SetWindowTitle(screen().window, title);
}

char* SDL_VideoDriverName(char* name, int size)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || size <= 0)
        return nullptr;
    std::strncpy(name, driver, static_cast<std::size_t>(size) - 1);
    name[size - 1] = '\0';
    return name;
}
