#include "runtime/presenter.h"

#include "canvas/canvas_size.h"

// OpenGL 1.1 straight from the GL headers: SDL_opengl.h would also pull in GLU, unused here.
#include <GL/gl.h>
#include <SDL.h>

#include <cstring>
#include <vector>

namespace {
constexpr int TEXTURE_SIZE = 256;
} // namespace

void setupOrtho2D(int width, int height)
{
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, static_cast<double>(width), static_cast<double>(height), 0.0, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glDisable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
}

unsigned createDisplayTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const std::vector<Pixel> zeros(static_cast<std::size_t>(TEXTURE_SIZE) * TEXTURE_SIZE, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, TEXTURE_SIZE, TEXTURE_SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return name;
}

void drawCanvasQuad(int x, int y, int width, int height)
{
    const float s = static_cast<float>(CANVAS_WIDTH) / TEXTURE_SIZE;  // 0.625
    const float t = static_cast<float>(CANVAS_HEIGHT) / TEXTURE_SIZE; // 0.46875
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(static_cast<float>(x), static_cast<float>(y));
    glTexCoord2f(s, 0.0f);
    glVertex2f(static_cast<float>(x + width), static_cast<float>(y));
    glTexCoord2f(0.0f, t);
    glVertex2f(static_cast<float>(x), static_cast<float>(y + height));
    glTexCoord2f(s, t);
    glVertex2f(static_cast<float>(x + width), static_cast<float>(y + height));
    glEnd();
}

void beginFrame()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void showCanvas(unsigned texture, const Bitmap& screen)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, CANVAS_WIDTH, CANVAS_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, screen.pixels);
    drawCanvasQuad(0, 0, 640, 480);
}

void endFrame()
{
    glFlush();
    SDL_GL_SwapBuffers();
}

void presentFrame(unsigned texture, const Bitmap& screen)
{
    beginFrame();
    showCanvas(texture, screen);
    endFrame();
}
