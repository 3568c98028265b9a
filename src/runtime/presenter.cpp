#include "runtime/presenter.h"

#include "canvas/canvas_size.h"

// OpenGL 1.1 straight from the GL headers: SDL_opengl.h would also pull in GLU, unused here.
#include <GL/gl.h>

#include <cstring>
#include <vector>

namespace {
constexpr int TEXTURE_SIZE = 256;

// round(c * a / 255) = (c * a + 127) / 255 per colour channel, alpha 255: the canvas pixel
// as the viewer sees it over black (what blending the quad over black gave, exactly).
void premultiply(const Bitmap& canvas, std::vector<Pixel>& shown)
{
    const std::size_t count = static_cast<std::size_t>(canvas.width) * static_cast<std::size_t>(canvas.height);
    shown.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Pixel p = canvas.pixels[i];
        const std::uint32_t a = pixelA(p);
        shown[i] = makePixel((pixelR(p) * a + 127) / 255, (pixelG(p) * a + 127) / 255, (pixelB(p) * a + 127) / 255, 255);
    }
}

// Clears the rectangle (GL's window coordinates: y from the bottom) if it has any pixels.
void clearRectangle(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    glScissor(x, y, width, height);
    glClear(GL_COLOR_BUFFER_BIT);
}
} // namespace

void setupOrtho2D(int width, int height)
{
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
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
    // Allocates the full texture once; later frames overwrite only its 160x120 corner.
    const std::vector<Pixel> zeros(static_cast<std::size_t>(TEXTURE_SIZE) * TEXTURE_SIZE, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, TEXTURE_SIZE, TEXTURE_SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
    // The default minifying filter expects mipmaps; with only level 0 present the texture would be
    // incomplete and not be drawn.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return name;
}

bool isDisplayTexture(unsigned texture)
{
    return glIsTexture(texture) == GL_TRUE;
}

void drawCanvasQuad(int x, int y, int width, int height)
{
    // Only the used corner is mapped: 160 / 256 = 0.625 across and 120 / 256 = 0.46875 down.
    const float s = static_cast<float>(CANVAS_WIDTH) / TEXTURE_SIZE;  // 0.625
    const float t = static_cast<float>(CANVAS_HEIGHT) / TEXTURE_SIZE; // 0.46875
    // A strip needs this zigzag order, top left, top right, bottom left, bottom right, for its two
    // triangles to fill the rectangle.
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
    glDisable(GL_BLEND);
}

void beginFrame(const ScreenLayout& layout, int screenWidth, int screenHeight)
{
    // The quad covers the picture with opaque pixels; only the black around it is cleared. On
    // a software renderer that halves a full-screen frame's cost with the blending left out.
    glEnable(GL_SCISSOR_TEST);
    const int right = layout.x + layout.width;
    const int top = screenHeight - layout.y; // GL's y of the picture's top edge
    const int bottom = top - layout.height;
    clearRectangle(0, 0, screenWidth, bottom);                         // below
    clearRectangle(0, top, screenWidth, screenHeight - top);           // above
    clearRectangle(0, bottom, layout.x, layout.height);                // left
    clearRectangle(right, bottom, screenWidth - right, layout.height); // right
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

void showCanvas(unsigned texture, const Bitmap& screen, const ScreenLayout& layout)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // The quad shows the texels as they are: blending it over black would do the same
    // multiplication by alpha for every screen pixel instead of every canvas pixel.
    static thread_local std::vector<Pixel> shown;
    premultiply(screen, shown);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, CANVAS_WIDTH, CANVAS_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
    drawCanvasQuad(layout.x, layout.y, layout.width, layout.height);
}

void endFrame()
{
    glFlush();
}

void presentCanvas(unsigned texture, const Bitmap& screen, const ScreenLayout& layout, int screenWidth,
                   int screenHeight)
{
    beginFrame(layout, screenWidth, screenHeight);
    showCanvas(texture, screen, layout);
    endFrame();
}
