// vook-capture: the demo rendered offline at a fixed frame rate into PNG frames or a video,
// with the player's start-up and the same renderScene, but no display, OpenGL or audio device.

#include "audio/fsound.h"
#include "audio/offline_spectrum.h"
#include "base/report.h"
#include "capture/capture_help.h"
#include "capture/capture_options.h"
#include "capture/ffmpeg_command.h"
#include "capture/ffmpeg_pipe.h"
#include "capture/frame_sink.h"
#include "capture/interrupt.h"
#include "capture/output_paths.h"
#include "capture/png_sink.h"
#include "capture/progress.h"
#include "capture/scene_digest.h"
#include "capture/scene_timing.h"
#include "capture/video_sink.h"
#include "runtime/data_files.h"
#include "runtime/demo.h"
#include "runtime/scenes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double SAMPLE_RATE = 44100.0;
constexpr double TIMELINE_SECONDS = SCENE_SLOT_COUNT * 4.0; // 32 slots of 4 s

int fail(int status, const std::string& problem)
{
    reportNotice(problem);
    return status;
}

// After a signal: the encoder is stopped and the unfinished output removed, then the program
// ends by that signal.
int endInterrupted(FrameSink* sink, Progress& progress, std::int64_t k)
{
    progress.finish();
    if (sink != nullptr)
        sink->abandon();
    reportNotice("interrupted at frame " + std::to_string(k) + "; unfinished output removed");
    return endBySignal(interruptSignal());
}

} // namespace

int main(int argc, char** argv)
{
    setProgramName(argc > 0 ? argv[0] : "vook-capture");
    const std::string program = programName().empty() ? std::string("vook-capture") : programName();
    CaptureOptions options;
    std::string problem;
    switch (parseCaptureOptions(argc, argv, options, problem)) {
    case CaptureParse::Help:
        std::fputs(captureHelp(program).c_str(), stdout);
        return 0;
    case CaptureParse::Error:
        return fail(2, problem);
    case CaptureParse::Run:
        break;
    }
    FrameRange range;
    if (!checkCaptureSpan(options, TIMELINE_SECONDS, range, problem))
        return fail(2, problem);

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
        const std::string existing = options.force ? std::string() : firstExistingOutput(options, range);
        if (!existing.empty())
            return fail(2, "'" + existing + "' exists; add --force (or -y) to overwrite it" +
                               (options.kind == OutputKind::PngFrames ? " and the other frames" : ""));
    }
    installInterruptHandlers();

    // The player's start-up without screen or device; the music is decoded instead of
    // played. SDL_image and SDL's surface conversion need no initialised video system.
    std::unique_ptr<Demo> demo;
    const DataPaths data = locateDataFiles(!options.noAudio);
    const char* const musicFile = data.music.c_str();

    // The spectrum the scenes read comes from the decoded file at each frame's time.
    OfflineSpectrum music;
    bool haveMusic = false;
    DemoSteps steps;
    steps.keepLoading = [] { return interruptSignal() == 0; };
    steps.startMusic = [&] {
        if (options.noAudio)
            return;
        // A frame reads the samples before t * 44,100, and only while the timeline runs:
        // nothing after the last frame that can use them is decoded.
        const double lastTime = std::min(static_cast<double>(frameTime(range.end - 1, options.fps)), TIMELINE_SECONDS);
        haveMusic = music.open(musicFile, std::llround(lastTime * SAMPLE_RATE));
        if (!haveMusic && !music.problem().empty())
            reportNotice(std::string(musicFile) + ": " + music.problem() + "; the spectrum stays silent" +
                         (options.kind == OutputKind::Video ? " and the video has no sound" : ""));
    };
    switch (bringUpDemo(data.media, demo, steps)) {
    case BringUp::Ready:
        break;
    case BringUp::Stopped:
        return endBySignal(interruptSignal());
    case BringUp::Failed:
        return 1;
    }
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
            return interruptSignal() != 0 ? endBySignal(interruptSignal()) : fail(1, problem);
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    Progress progress(!options.quiet, range.first, range.end);
    SceneTiming timing;
    SceneDigest digest;
    std::int64_t written = 0;
    for (std::int64_t k = 0; k < range.end; ++k) {
        if (interruptSignal() != 0)
            return endInterrupted(sink.get(), progress, k);
        const float t = frameTime(k, options.fps);
        if (haveMusic)
            music.spectrumAt(std::llround(static_cast<double>(t) * SAMPLE_RATE), bins.data());

        const Clock::time_point before = Clock::now();
        renderFrame(*demo, t, bins.data());
        const double cost = std::chrono::duration<double>(Clock::now() - before).count();

        if (k >= range.first) {
            timing.add(sceneForSlot(sceneSlot(t)), cost);
            if (options.digest)
                digest.add(sceneForSlot(sceneSlot(t)), demo->screen());
            if (sink) {
                // A write fails at once when a signal has killed the encoder.
                if (!sink->write(k, demo->screen(), problem)) {
                    if (interruptSignal() != 0)
                        return endInterrupted(sink.get(), progress, k);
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

    // ffmpeg finishes the video after the last frame: a signal meanwhile still stops it.
    if (interruptSignal() != 0)
        return endInterrupted(sink.get(), progress, range.end);
    if (sink && !sink->finish(problem))
        return interruptSignal() != 0 ? endInterrupted(sink.get(), progress, range.end) : fail(1, problem);

    const double wall = std::chrono::duration<double>(Clock::now() - started).count();
    const double demoSeconds =
        static_cast<double>(range.end * options.fps.den) / static_cast<double>(options.fps.num);
    if (options.bench)
        timing.print(stdout, options.fps);
    if (options.digest)
        digest.print(stdout);
    std::printf("%s: %lld frames rendered, %lld written, %.2f s wall time, %.2fx real time\n", program.c_str(),
                static_cast<long long>(range.end), static_cast<long long>(written), wall,
                wall > 0.0 ? demoSeconds / wall : 0.0);
    return 0;
}
