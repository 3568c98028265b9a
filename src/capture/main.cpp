// demo-capture: the demo rendered offline at a fixed frame rate into PNG frames or a video,
// with the player's start-up and the same renderScene, but no display, OpenGL or audio device.

#include "audio/fsound.h"
#include "audio/offline_spectrum.h"
#include "base/report.h"
#include "capture/capture_frames.h"
#include "capture/capture_options.h"
#include "capture/ffmpeg_pipe.h"
#include "capture/frame_sink.h"
#include "capture/progress.h"
#include "capture/scene_digest.h"
#include "capture/scene_timing.h"
#include "runtime/data_files.h"
#include "runtime/demo.h"
#include "runtime/scenes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr double SAMPLE_RATE = 44100.0;

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int)
{
    interrupted = 1;
}

// Ctrl-C or a termination request ends the run between frames, so unfinished output can be
// removed. Writes to a stopped encoder fail with EPIPE instead of killing us.
void installSignalHandlers()
{
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

int fail(int status, const std::string& problem)
{
    reportNotice(problem);
    return status;
}

std::string rateText(const FrameRate& rate)
{
    return rate.den == 1 ? std::to_string(rate.num) : std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

} // namespace

int main(int argc, char** argv)
{
    setProgramName(argc > 0 ? argv[0] : "demo-capture");
    CaptureOptions options;
    std::string problem;
    switch (parseCaptureOptions(argc, argv, options, problem)) {
    case CaptureParse::Help:
        std::fputs(captureHelp(), stdout);
        return 0;
    case CaptureParse::Error:
        return fail(2, problem);
    case CaptureParse::Run:
        break;
    }

    const FrameRange range = captureRange(options.fps, options.from, options.to);
    if (range.first == range.end) {
        char text[160];
        std::snprintf(text, sizeof text, "no frame time k / %s falls between --from %g and --to %g",
                      rateText(options.fps).c_str(), options.from, options.to);
        return fail(2, text);
    }

    // Everything that can be checked before the long start-up is checked first.
    std::string ffmpegPath;
    if (options.kind == OutputKind::Video) {
        ffmpegPath = findOnPath("ffmpeg");
        if (ffmpegPath.empty())
            return fail(1, "cannot make the video '" + options.output +
                               "': ffmpeg was not found on PATH (Debian: apt-get install ffmpeg)");
    }
    if (!options.bench && !options.digest) {
        const std::string first =
            options.kind == OutputKind::PngFrames ? options.pattern.format(range.first) : options.output;
        if (!checkOutputWritable(first, problem))
            return fail(2, problem);
    }
    installSignalHandlers();

    // The player's start-up without screen or device; the music is decoded instead of
    // played. SDL_image and SDL's surface conversion need no initialised video system.
    Demo demo;
    const DataPaths data = locateDataFiles(!options.noAudio);
    const char* const musicFile = data.music.c_str();

    // The spectrum the scenes read comes from the decoded file at each frame's time.
    OfflineSpectrum music;
    bool haveMusic = false;
    DemoSteps steps;
    steps.startMusic = [&] {
        if (options.noAudio)
            return;
        // A frame reads the samples before t * 44,100, and only while the timeline runs
        // (32 slots of 4 s): nothing after the last frame that can use them is decoded.
        const double lastTime = std::min(static_cast<double>(frameTime(range.end - 1, options.fps)),
                                         SCENE_SLOT_COUNT * 4.0);
        haveMusic = music.open(musicFile, std::llround(lastTime * SAMPLE_RATE));
        if (!haveMusic && !music.problem().empty())
            reportNotice(std::string(musicFile) + ": " + music.problem() + "; the spectrum stays silent" +
                         (options.kind == OutputKind::Video ? " and the video has no sound" : ""));
    };
    if (demo.bringUp(data.media, steps) != BringUp::Ready)
        return 1;
    std::vector<float> bins(FSOUND_SPECTRUM_SIZE, 0.0f);

    std::unique_ptr<FrameSink> sink;
    if (options.kind == OutputKind::PngFrames) {
        sink = makePngSink(options);
    } else if (options.kind == OutputKind::Video) {
        VideoSound sound;
        // The soundtrack is the file the spectrum was taken from; ffmpeg decodes it again.
        if (haveMusic) {
            sound.path = musicFile;
            sound.start = frameTime(range.first, options.fps);
            sound.duration = static_cast<double>((range.end - range.first) * options.fps.den) /
                             static_cast<double>(options.fps.num);
        }
        sink = makeVideoSink(options, ffmpegPath, sound, problem);
        if (!sink)
            return fail(1, problem);
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    Progress progress(!options.quiet, range.end);
    SceneTiming timing;
    SceneDigest digest;
    std::int64_t written = 0;
    std::int64_t k = 0;
    for (; k < range.end && !interrupted; ++k) {
        const float t = frameTime(k, options.fps);
        if (haveMusic)
            music.spectrumAt(std::llround(static_cast<double>(t) * SAMPLE_RATE), bins.data());
        setSpectrumOverride(bins.data());

        const Clock::time_point before = Clock::now();
        demo.renderFrame(t);
        const double cost = std::chrono::duration<double>(Clock::now() - before).count();

        if (k >= range.first) {
            timing.add(sceneForSlot(sceneSlot(t)), cost);
            if (options.digest)
                digest.add(sceneForSlot(sceneSlot(t)), demo.screen());
            if (sink) {
                if (!sink->write(k, demo.screen(), problem)) {
                    progress.finish();
                    sink->abandon();
                    return fail(1, problem);
                }
                ++written;
            }
        }
        progress.update(k, t);
    }
    progress.finish();
    setSpectrumOverride(nullptr);

    if (interrupted) {
        if (sink)
            sink->abandon();
        return fail(130, "interrupted at frame " + std::to_string(k) + "; unfinished output removed");
    }
    if (sink && !sink->finish(problem))
        return fail(1, problem);

    const double wall = std::chrono::duration<double>(Clock::now() - started).count();
    const double demoSeconds =
        static_cast<double>(range.end * options.fps.den) / static_cast<double>(options.fps.num);
    if (options.bench)
        timing.print(stdout, options.fps);
    if (options.digest)
        digest.print(stdout);
    std::printf("demo-capture: %lld frames rendered, %lld written, %.2f s wall time, %.2fx real time\n",
                static_cast<long long>(range.end), static_cast<long long>(written), wall,
                wall > 0.0 ? demoSeconds / wall : 0.0);
    return 0;
}
