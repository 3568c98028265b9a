// vook-capture: the demo rendered offline at a fixed frame rate into PNG frames or a video,
// with the player's start-up and the same renderScene, but no display, OpenGL or audio device.
// main runs the steps in order (read the command line, check the files, bring up the demo, make
// the sink, render the frames); each says whether to go on, and finish turns the first that
// does not into the exit status.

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

// How a step ends.
enum class Step {
    Next,    // done: go on with the next step
    Help,    // the help text was printed: exit 0
    Refused, // bad arguments, no data, an output that cannot be written: exit 2
    Failed,  // the font, the encoder or a write failed (or a signal stopped it): exit 1
};

using Clock = std::chrono::steady_clock;

// What the steps share.
struct Capture {
    std::string program;
    CaptureOptions options;
    FrameRange range;
    DataPaths data;
    std::string ffmpegPath;
    std::unique_ptr<Demo> demo;
    OfflineSpectrum music;
    bool haveMusic = false;
    std::vector<float> bins = std::vector<float>(FSOUND_SPECTRUM_SIZE, 0.0f);
    std::unique_ptr<FrameSink> sink;
    std::unique_ptr<Progress> progress;
    std::int64_t frame = 0; // the frame being rendered
    std::int64_t written = 0;
    SceneTiming timing;
    SceneDigest digest;
    Clock::time_point started;
    std::string problem; // why a step refused or failed; empty when the user was told already
};

Step stop(Capture& capture, Step step, const std::string& problem)
{
    capture.problem = problem;
    return step;
}

Step readCommandLine(Capture& capture, int argc, char** argv)
{
    std::string problem;
    switch (parseCaptureOptions(argc, argv, capture.options, problem)) {
    case OptionsResult::Help:
        std::fputs(captureHelp(capture.program).c_str(), stdout);
        return Step::Help;
    case OptionsResult::Error:
        return stop(capture, Step::Refused, problem);
    case OptionsResult::Run:
        break;
    }
    std::string notice;
    if (!checkCaptureSpan(capture.options, TIMELINE_SECONDS, capture.range, problem, notice))
        return stop(capture, Step::Refused, problem);
    if (!notice.empty())
        reportNotice(notice);
    return Step::Next;
}

// Everything that can be checked before the long start-up: the data, ffmpeg, the outputs.
Step checkFiles(Capture& capture)
{
    const CaptureOptions& options = capture.options;
    const bool withMusic = !options.noAudio;
    capture.data = findDataFiles(withMusic);
    if (!capture.data.mediaFound && !capture.data.musicFound && !options.allowMissingMedia)
        return stop(capture, Step::Refused,
                    std::string(withMusic ? "found neither the demo's pictures (media/) nor its music (demo.mp3)"
                                          : "found none of the demo's pictures (media/)") +
                        " in " + describePlaces(capture.data.places, "or") +
                        "; run it where they are, or add --allow-missing-media to capture without them");
    reportMissingData(capture.data, withMusic);

    if (options.kind == OutputKind::Video) {
        capture.ffmpegPath = findOnPath("ffmpeg");
        if (capture.ffmpegPath.empty())
            return stop(capture, Step::Failed,
                        "cannot make the video '" + options.output +
                            "': ffmpeg was not found on PATH (Debian: apt-get install ffmpeg)");
    }
    if (options.bench || options.digest)
        return Step::Next;
    std::string problem;
    if (!checkOutputWritable(options, capture.range, problem))
        return stop(capture, Step::Refused, problem);
    const std::string existing = options.force ? std::string() : firstExistingOutput(options, capture.range);
    if (!existing.empty())
        return stop(capture, Step::Refused,
                    "'" + existing + "' exists; add --force (or -y) to overwrite it" +
                        (options.pattern.numbered() ? " and the other frames" : ""));
    return Step::Next;
}

// The player's start-up without screen or device; the music is decoded instead of played.
// SDL_image and SDL's surface conversion need no initialised video system.
Step bringUp(Capture& capture)
{
    installInterruptHandlers();
    const CaptureOptions& options = capture.options;
    DemoSteps steps;
    steps.keepLoading = [] { return interruptSignal() == 0; };
    steps.startMusic = [&capture, &options] {
        if (options.noAudio)
            return;
        // A frame reads the samples before t * 44,100, and only while the timeline runs:
        // nothing after the last frame that can use them is decoded.
        const double lastTime =
            std::min(static_cast<double>(frameTime(capture.range.end - 1, options.fps)), TIMELINE_SECONDS);
        const std::string& file = capture.data.music;
        capture.haveMusic = capture.music.open(file.c_str(), std::llround(lastTime * SAMPLE_RATE));
        if (!capture.haveMusic && !capture.music.problem().empty())
            reportNotice(file + ": " + capture.music.problem() + "; the spectrum stays silent" +
                         (options.kind == OutputKind::Video ? " and the video has no sound" : ""));
    };
    switch (bringUpDemo(capture.data.media, capture.demo, steps)) {
    case BringUp::Ready:
        return Step::Next;
    case BringUp::Stopped: // a signal: finish ends the program by it
    case BringUp::Failed:  // "No characters in font" was shown
        break;
    }
    return Step::Failed;
}

Step makeSink(Capture& capture)
{
    const CaptureOptions& options = capture.options;
    if (options.kind == OutputKind::PngFrames) {
        capture.sink = makePngSink(options);
    } else if (options.kind == OutputKind::Video) {
        VideoSound sound;
        // The soundtrack is the file the spectrum was taken from; ffmpeg decodes it again.
        if (capture.haveMusic) {
            sound.path = capture.data.music.c_str();
            sound.start = frameTime(capture.range.first, options.fps);
            sound.duration = static_cast<double>((capture.range.end - capture.range.first) * options.fps.den) /
                             static_cast<double>(options.fps.num);
        }
        std::string problem;
        capture.sink = makeVideoSink(options, capture.ffmpegPath, sound, problem);
        if (!capture.sink)
            return stop(capture, Step::Failed, problem);
    }
    return Step::Next;
}

// One frame into the demo's screen canvas: the spectrum at its time, then the scenes. Returns
// the canvas; cost receives the seconds the scenes took.
const Bitmap& drawFrame(Capture& capture, float t, double& cost)
{
    if (capture.haveMusic)
        capture.music.spectrumAt(std::llround(static_cast<double>(t) * SAMPLE_RATE), capture.bins.data());
    const Clock::time_point before = Clock::now();
    renderFrame(*capture.demo, t, capture.bins.data());
    cost = std::chrono::duration<double>(Clock::now() - before).count();
    return capture.demo->screen();
}

// Every frame from 0 on is drawn, those of the range written; then the output is completed.
Step renderFrames(Capture& capture)
{
    const CaptureOptions& options = capture.options;
    const FrameRange& range = capture.range;
    capture.started = Clock::now();
    capture.progress = std::make_unique<Progress>(!options.quiet, range.first, range.end);
    std::string problem;
    for (capture.frame = 0; capture.frame < range.end; ++capture.frame) {
        const std::int64_t k = capture.frame;
        if (interruptSignal() != 0)
            return Step::Failed;
        const float t = frameTime(k, options.fps);
        double cost = 0.0;
        const Bitmap& screen = drawFrame(capture, t, cost);
        if (k >= range.first) {
            capture.timing.add(sceneForSlot(sceneSlot(t)), cost);
            if (options.digest)
                capture.digest.add(sceneForSlot(sceneSlot(t)), screen);
            // A write fails at once when a signal has killed the encoder.
            if (capture.sink && !capture.sink->write(k, screen, problem))
                return stop(capture, Step::Failed, problem);
            capture.written += capture.sink ? 1 : 0;
        }
        capture.progress->update(k, t);
    }
    capture.progress->finish();

    // ffmpeg finishes the video after the last frame: a signal meanwhile still stops it.
    if (interruptSignal() != 0)
        return Step::Failed;
    if (capture.sink && !capture.sink->finish(problem))
        return stop(capture, Step::Failed, problem);
    return Step::Next;
}

void printSummary(const Capture& capture)
{
    const CaptureOptions& options = capture.options;
    const std::int64_t end = capture.range.end;
    const double wall = std::chrono::duration<double>(Clock::now() - capture.started).count();
    const double demoSeconds = static_cast<double>(end * options.fps.den) / static_cast<double>(options.fps.num);
    if (options.bench)
        capture.timing.print(stdout, options.fps);
    if (options.digest)
        capture.digest.print(stdout);
    std::printf("%s: %lld frames rendered, %lld written, %.2f s wall time, %.2fx real time\n", capture.program.c_str(),
                static_cast<long long>(end), static_cast<long long>(capture.written), wall,
                wall > 0.0 ? demoSeconds / wall : 0.0);
}

// The one place a capture ends. After a signal the encoder is stopped and the unfinished
// output removed, then the program ends by that signal; after a failure the output is removed
// and the problem said.
int finish(Capture& capture, Step step)
{
    if (step == Step::Next) {
        printSummary(capture);
        return 0;
    }
    if (step == Step::Help)
        return 0;
    if (capture.progress)
        capture.progress->finish();
    if (capture.sink)
        capture.sink->abandon();
    if (interruptSignal() != 0) {
        if (capture.sink)
            reportNotice("interrupted at frame " + std::to_string(capture.frame) + "; unfinished output removed");
        return endBySignal(interruptSignal());
    }
    if (!capture.problem.empty())
        reportNotice(capture.problem);
    return step == Step::Refused ? 2 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    setProgramName(argc > 0 ? argv[0] : "vook-capture");
    Capture capture;
    capture.program = programName().empty() ? std::string("vook-capture") : programName();
    Step step = readCommandLine(capture, argc, argv);
    if (step == Step::Next)
        step = checkFiles(capture);
    if (step == Step::Next)
        step = bringUp(capture);
    if (step == Step::Next)
        step = makeSink(capture);
    if (step == Step::Next)
        step = renderFrames(capture);
    return finish(capture, step);
}
