/*
 * Exports the demo to the page as plain C calls around one WebDemo. After webInit, frames are
 * drawn either at the smoothed clock's time, started by webStart, or at frame k of the fixed rate;
 * both paths end in renderFrame and leave the picture in the screen canvas. Benchmark and digest
 * calls collect figures per scene, which the table calls turn into text. Apart from webInit,
 * webScreenPixels, webSpectrum and the media list, the calls use the WebDemo unchecked, so webInit
 * must come first.
 */
#include "web/web_demo.h"

#include "capture/frame_clock.h"
#include "capture/scene_digest.h"
#include "capture/scene_timing.h"
#include "data/media_files.h"
#include "runtime/clock.h"
#include "runtime/demo.h"
#include "runtime/scenes.h"
#include "web/web_music.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Everything the player's main function owns, kept for the module's life.
struct WebDemo {
    std::unique_ptr<Demo> demo;
    SmoothedClock clock;
    FrameRate rate;
    SceneTiming timing;
    // Holds the text whose pointer webBenchTable returns, which stays valid until the next call
    // rebuilds it.
    std::string benchTable;
    SceneDigest digest;
    std::string digestTable;
};

// What print writes, as a string.
template <class Print>
std::string printed(Print print)
{
    std::string result;
    char* text = nullptr;
    std::size_t size = 0;
    // The stream allocates its own buffer; text and size are final only after fclose, and the
    // buffer must then be freed here. If the stream cannot be opened, the result is empty.
    if (std::FILE* out = open_memstream(&text, &size)) {
        print(out);
        std::fclose(out);
        result.assign(text, size);
        std::free(text);
    }
    return result;
}

std::unique_ptr<WebDemo> demo;

// Each file of the image table once, as the page fetches it: "media/" and the name.
const std::vector<std::string>& mediaPaths()
{
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> list;
        for (const MediaFile& file : MEDIA_FILES) {
            const std::string path = std::string("media/") + file.name;
            bool seen = false;
            // Several table entries may name one file; the first keeps its place in the list, so
            // indexes follow table order.
            for (const std::string& known : list)
                seen = seen || known == path;
            if (!seen)
                list.push_back(path);
        }
        return list;
    }();
    return paths;
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int webMediaFileCount()
{
    return static_cast<int>(mediaPaths().size());
}

EMSCRIPTEN_KEEPALIVE const char* webMediaFilePath(int i)
{
    // The list is built once and never changes, so the pointer stays valid; an index out of range
    // gives an empty string.
    return i >= 0 && i < webMediaFileCount() ? mediaPaths()[static_cast<std::size_t>(i)].c_str() : "";
}

EMSCRIPTEN_KEEPALIVE void webInit()
{
    // A repeated call keeps the running demo and its state.
    if (demo)
        return;
    // The page starts the music itself, once the viewer asks for it.
    demo = std::make_unique<WebDemo>();
    bringUpDemo("media", demo->demo);
}

EMSCRIPTEN_KEEPALIVE const Pixel* webScreenPixels()
{
    return demo && demo->demo ? demo->demo->screen().pixels : nullptr;
}

EMSCRIPTEN_KEEPALIVE void webStart(std::uint32_t now)
{
    demo->clock.start(now);
}

EMSCRIPTEN_KEEPALIVE float webFrame(std::uint32_t now)
{
    const float t = demo->clock.advance(now);
    // The bins are those webMusicAt analysed last, so the page has to set the music position
    // before it asks for the frame.
    renderFrame(*demo->demo, t, webMusicSpectrum());
    return t;
}

EMSCRIPTEN_KEEPALIVE int webSetFrameRate(const char* text)
{
    return parseFrameRate(text, demo->rate) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE float webFrameTime(int k)
{
    return frameTime(k, demo->rate);
}

EMSCRIPTEN_KEEPALIVE void webRenderFrame(int k)
{
    renderFrame(*demo->demo, frameTime(k, demo->rate), webMusicSpectrum());
}

EMSCRIPTEN_KEEPALIVE void webBenchFrame(int k)
{
    const float t = frameTime(k, demo->rate);
    const double before = emscripten_get_now();
    renderFrame(*demo->demo, t, webMusicSpectrum());
    // emscripten_get_now counts milliseconds, so 2.5 is recorded as 0.0025 seconds. Only
    // renderFrame lies between the two readings.
    const double cost = (emscripten_get_now() - before) / 1000.0;
    demo->timing.add(sceneForSlot(sceneSlot(t)), cost);
}

EMSCRIPTEN_KEEPALIVE const char* webBenchTable()
{
    demo->benchTable = printed([](std::FILE* out) { demo->timing.print(out, demo->rate); });
    return demo->benchTable.c_str();
}

EMSCRIPTEN_KEEPALIVE void webDigestFrame(int k)
{
    // Reads the canvas as it stands and draws nothing; k only selects the scene, so it must be the
    // frame just rendered, at the same rate.
    demo->digest.add(sceneForSlot(sceneSlot(frameTime(k, demo->rate))), demo->demo->screen());
}

EMSCRIPTEN_KEEPALIVE const char* webDigestTable()
{
    demo->digestTable = printed([](std::FILE* out) { demo->digest.print(out); });
    return demo->digestTable.c_str();
}

EMSCRIPTEN_KEEPALIVE const float* webSpectrum()
{
    return webMusicSpectrum();
}

} // extern "C"
