// effect_pictures: frames of the effects and of the scenes that layer them, written as PNG
// files to look at (the screen's view: colour times alpha / 255 over black, magnified).
// Usage: effect_pictures OUTPUT_DIR

#include "canvas/random.h"
#include "effect_test_support.h"
#include "audio/spectrum.h"
#include "effects/metaballs.h"
#include "effects/noise.h"
#include "effects/plasma.h"
#include "effects/tunnel.h"
#include "runtime/demo.h"
#include "runtime/images.h"
#include "runtime/scenes.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Set by main before the first picture is written; dumpPng puts it in front of each name.
std::string outputDirectory;
// Counts pictures that could not be written. The run carries on after a failure, and main turns a
// count above 0 into exit status 1.
int failures = 0;

// Magnifies by repeating pixels: at scale 2 the output pixel (5, 3) is read from (2, 1). Rows are
// indexed by bitmap.width, so the bitmap must have no padding between them.
void dumpPng(const Bitmap& bitmap, const std::string& name, int scale = 2)
{
    const std::string path = outputDirectory + "/" + name + ".png";
    const int width = bitmap.width * scale;
    const int height = bitmap.height * scale;
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Pixel p = bitmap.pixels[(y / scale) * bitmap.width + x / scale];
            // The division rounds down: channel 200 at alpha 128 gives 25600 / 255 = 100.
            for (std::uint32_t channel : {pixelR(p), pixelG(p), pixelB(p)})
                rgb.push_back(static_cast<std::uint8_t>(channel * pixelA(p) / 255));
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "effect_pictures: cannot write %s: %s\n", path.c_str(), image.message);
        ++failures;
    }
}

std::string timed(const char* name, float t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s_%06.2f", name, static_cast<double>(t));
    return text;
}

// Each effect on its own at a few times (the tunnel over the grid test texture).
void effectPictures()
{
    Random random;
    // One canvas serves all the effects in turn and is not cleared in between, so each dump has to
    // follow its own render directly.
    OwnedBitmap canvas(160, 120);

    const OwnedBitmap grid = effect_test::gridTexture();
    TunnelEffect tunnel;
    dumpPng(grid.bitmap(), "texture_grid", 1);
    for (float t : {0.0f, 1.0f, 2.0f, 20.0f}) {
        tunnel.renderWithImage(canvas.bitmap(), grid.bitmap(), t);
        dumpPng(canvas.bitmap(), timed("tunnel", t));
    }

    // Seeded before the plasma is constructed, because the constructor receives the generator.
    random.srand(1);
    PlasmaEffect plasma(random);
    OwnedBitmap plasmaTexture(256, 256);
    // Copies the value times 4 into the three low bytes to make a grey: 10 becomes 0x282828. This
    // holds for values up to 63, as larger ones would carry into the next byte.
    for (int i = 0; i < 65536; ++i)
        plasmaTexture.bitmap().pixels[i] = plasma.texture()[i] * 0x040404u | 0xFF000000u;
    dumpPng(plasmaTexture.bitmap(), "texture_plasma", 1);
    for (float t : {0.0f, 5.125f, 10.0f, 115.0f}) {
        plasma.render(canvas.bitmap(), t);
        dumpPng(canvas.bitmap(), timed("plasma", t));
    }

    const auto metaballs = std::make_unique<MetaballsEffect>();
    for (float t : {0.0f, 48.0f, 50.0f, 53.3f}) {
        metaballs->render(canvas.bitmap(), t);
        dumpPng(canvas.bitmap(), timed("metaballs", t));
    }

    NoiseEffect(random).render(canvas.bitmap(), 0.0f);
    dumpPng(canvas.bitmap(), "noise");
}

// The scenes that layer these effects, with stand-ins for the pictures of slots 4, 5 and 33:
// the grid texture, a gradient, and a corner ornament with alpha.
void scenePictures()
{
    const OwnedBitmap grid = effect_test::gridTexture();
    // Declared before the table and the demo, these bitmaps are destroyed after them and stay
    // valid while scenes are drawn.
    OwnedBitmap backdrop(160, 120), corner(160, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            // The largest values are 159 and 2 * 119 = 238, so both channels fit in a byte.
            backdrop.at(x, y) = makePixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(2 * y), 90, 255);
            if (x + y < 40)
                corner.at(x, y) = makePixel(255, 220, 120, 255);
        }
    auto table = std::make_shared<ImageTable>();
    table->show(4, grid.bitmap());
    table->show(5, backdrop.bitmap());
    table->show(33, corner.bitmap());

    // A spectrum of zeros keeps the frames independent of music.
    const float silence[FSOUND_SPECTRUM_SIZE] = {};
    Demo demo(table);
    // A single Demo renders all these times in rising order, so whatever state it keeps carries
    // over from frame to frame.
    for (float t : {9.0f, 14.0f, 20.0f, 49.0f, 50.0f, 60.0f, 113.0f, 121.0f, 126.0f}) {
        renderFrame(demo, t, silence);
        dumpPng(demo.screen(), timed("scene", t));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    // The directory must already exist, since writing a PNG does not create it.
    outputDirectory = argv[1];
    effectPictures();
    scenePictures();
    return failures == 0 ? 0 : 1;
}
