#include "runtime/player.h"

#include "audio/fsound.h"
#include "base/report.h"
#include "runtime/clock.h"
#include "runtime/credits.h"
#include "runtime/data_files.h"
#include "runtime/demo.h"
#include "runtime/frame_log.h"
#include "runtime/music.h"
#include "runtime/options.h"
#include "runtime/player_controls.h"
#include "runtime/presenter.h"
#include "runtime/screen.h"
#include "runtime/seek.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// How long a quit request waits for the picture being decoded; a picture at the budget's limit
// can take seconds, and the player must end within half a second.
constexpr std::uint32_t STOP_GRACE_MS = 150;
// On the black screen after the timeline, and while paused, the player waits this long for an
// event before it shows its picture again, instead of drawing as fast as it can.
constexpr std::uint32_t IDLE_WAIT_MS = 100;

// Every line the player prints starts with its name, message boxes included.
void nameEveryLine(const std::string& program)
{
    setReportSink([program](const Report& report) {
        if (report.kind == ReportKind::MessageBox)
            std::fprintf(stderr, "%s: %s: %s\n", program.c_str(), report.caption.c_str(), report.text.c_str());
        else
            std::fprintf(stderr, "%s: %s\n", program.c_str(), report.text.c_str());
        std::fflush(stderr);
    });
}

// Whether the commands ask to quit; the others are left for the caller.
bool wantsQuit(const std::vector<PlayerCommand>& commands)
{
    for (const PlayerCommand& command : commands)
        if (command.action == PlayerAction::Quit)
            return true;
    return false;
}

// Loads the pictures and creates the swarm on a second thread while this one keeps draining
// the window's events, so that Escape, closing the window, SIGINT and SIGTERM (SDL turns both
// into a quit event) are seen at once. The loader is asked to stop before its next file; when
// it is still decoding after STOP_GRACE_MS, the player ends without waiting for it (it holds
// nothing that needs saving or closing).
// Every other command seen meanwhile (a tiling window manager resizes the window as soon as
// it appears) is kept in pending for the main loop.
BringUp bringUpListening(std::unique_ptr<Demo>& demo, const std::string& media, Screen& screen,
                         std::vector<PlayerCommand>& pending)
{
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    BringUp result = BringUp::Failed;
    DemoSteps steps;
    steps.keepLoading = [&stop] { return !stop.load(); };
    std::thread loader([&] {
        result = bringUpDemo(media, demo, steps);
        done = true;
    });
    while (!done && !stop) {
        screen.poll(pending);
        if (wantsQuit(pending))
            stop = true;
        else
            Screen::delay(10);
    }
    const std::uint32_t asked = Screen::ticks();
    while (!done && Screen::ticks() - asked < STOP_GRACE_MS)
        Screen::delay(5);
    if (!done) {
        // Not Screen::close: the loader may be inside SDL's surface calls. The window goes
        // with the process.
        std::fflush(nullptr);
        std::_Exit(0);
    }
    loader.join();
    // A quit that came while the last file was loading still ends the player.
    return stop && result == BringUp::Ready ? BringUp::Stopped : result;
}

// The running demo and what the keys do to it.
class Player {
public:
    Player(const PlayerOptions& options, Screen& screen, const DataPaths& data, std::unique_ptr<Demo> demo)
        : options(options), screen(screen), data(data), demo(std::move(demo)), spectrum(data.music)
    {
    }

    // --start: the first picture is the frame there, drawn before the music and the clock start.
    void prepareStart()
    {
        if (options.start > 0.0)
            seekTo(options.start, false);
    }

    // The black start-up frame, the music, the clock; then the main loop until a quit.
    // pending: what the window asked for while the demo came up (a new size); keys pressed
    // then are not carried out, as nothing played yet.
    void run(const std::vector<PlayerCommand>& pending)
    {
        std::vector<PlayerCommand> window;
        for (const PlayerCommand& command : pending)
            if (command.action == PlayerAction::Resized || command.action == PlayerAction::Redraw ||
                command.action == PlayerAction::ToggleFullScreen)
                window.push_back(command);
        handle(window);
        // Until a first frame is drawn (--start draws one), the screen canvas is all zeros: the
        // black start-up frame.
        show();
        if (!started)
            frameLog.blackFrame();
        startMusic(data.music.c_str(), t);
        clock.restartAt(Screen::ticks(), startMs, 0);
        musicFollowsClock(clock.startTicks);
        frameLog.start(clock.startTicks);

        bool quit = false;
        std::vector<PlayerCommand> commands;
        while (!quit) {
            commands.clear();
            // Paused, or on the black screen after the timeline: wait for the user instead of
            // drawing as fast as the screen allows.
            if (paused)
                screen.wait(commands, IDLE_WAIT_MS);
            else
                screen.poll(commands);
            quit = handle(commands);
            if (paused)
                continue;
            const std::uint32_t now = Screen::ticks();
            t = clock.advance(now);
            renderFrame(*demo, t, FSOUND_DSP_GetSpectrum());
            show();
            frameLog.frame(now, t);
            FSOUND_Update();
            if (static_cast<double>(t) >= TIMELINE_SECONDS) {
                if (options.exitAtEnd)
                    quit = true;
                else if (!quit)
                    idle(commands, quit);
            }
        }
        frameLog.quit(Screen::ticks(), musicLatencyMs());
        stopMusic();
    }

private:
    void show()
    {
        presentCanvas(screen.texture(), demo->screen(), screen.layout(), screen.width(), screen.height());
        screen.swap();
    }

    // After the timeline: the screen stays black; look for the user's keys every IDLE_WAIT_MS.
    void idle(std::vector<PlayerCommand>& commands, bool& quit)
    {
        commands.clear();
        screen.wait(commands, IDLE_WAIT_MS);
        quit = handle(commands);
    }

    // Carries out the commands in order; true on a quit.
    bool handle(const std::vector<PlayerCommand>& commands)
    {
        bool quit = false;
        for (const PlayerCommand& command : commands) {
            switch (command.action) {
            case PlayerAction::Quit:
                quit = true;
                break;
            case PlayerAction::TogglePause:
                togglePause();
                break;
            case PlayerAction::SeekBy:
                seekTo(static_cast<double>(t) + command.seconds, true);
                break;
            case PlayerAction::SeekTo:
                seekTo(command.seconds, true);
                break;
            case PlayerAction::ToggleFullScreen:
                screen.toggleFullScreen();
                show();
                break;
            case PlayerAction::Resized:
                screen.resize(command.width, command.height);
                show();
                break;
            case PlayerAction::Redraw:
                show();
                break;
            }
        }
        return quit;
    }

    void togglePause()
    {
        const std::uint32_t now = Screen::ticks();
        if (!paused) {
            paused = true;
            pausedLag = clock.lagMs(now);
            pauseMusic(true);
            frameLog.pause(now, t);
            return;
        }
        paused = false;
        clock.restartAt(now, clock.smoothedMs, pausedLag);
        musicFollowsClock(clock.startTicks);
        pauseMusic(false);
        frameLog.resume(now, t);
    }

    // Shows the frame vook-capture --fps 60 draws nearest to seconds (clamped to the timeline),
    // drawn on a fresh demo; the clock and the music go on from there (or wait there, paused).
    void seekTo(double seconds, bool running)
    {
        const std::int64_t frame = seekFrame(seconds);
        if (running) {
            // A fresh value over the same pictures.
            auto fresh = std::make_unique<Demo>(demo->sharedImages());
            if (!fresh->ready())
                return;
            demo = std::move(fresh);
        }
        drawUpTo(*demo, frame, spectrum);
        t = seekFrameTime(frame);
        startMs = static_cast<std::uint32_t>(std::ceil(static_cast<double>(t) * 1000.0));
        started = true;
        show();
        frameLog.seek(demo->screen(), t);
        if (!running)
            return;
        const std::uint32_t now = Screen::ticks();
        const std::uint32_t lag = paused ? pausedLag : clock.lagMs(now);
        clock.restartAt(now, startMs, lag);
        seekMusic(static_cast<double>(t));
        musicFollowsClock(clock.startTicks);
    }

    const PlayerOptions& options;
    Screen& screen;
    const DataPaths& data;
    std::unique_ptr<Demo> demo;
    SeekSpectrum spectrum;
    FrameLog frameLog;
    SmoothedClock clock;
    float t = 0.0f;                 // demo time of the frame on screen
    std::uint32_t startMs = 0;      // where the clock starts
    bool started = false;           // a frame other than the black one is on screen
    bool paused = false;
    std::uint32_t pausedLag = 0;    // the clock's lag when the pause began
};

} // namespace

int runPlayer(int argc, char** argv)
{
    setProgramName(argc > 0 ? argv[0] : "vook-demo");
    const std::string program = programName().empty() ? std::string("vook-demo") : programName();
    nameEveryLine(program);
    PlayerOptions options;
    std::string problem;
    switch (parsePlayerOptions(argc, argv, options, problem)) {
    case OptionsResult::Help:
        std::fputs(playerHelp(program).c_str(), stdout);
        return 0;
    case OptionsResult::Credits:
        std::fputs(creditsText(), stdout);
        return 0;
    case OptionsResult::Error:
        reportNotice(problem + "; try " + program + " --help");
        std::fprintf(stderr, "%s: %s\n", program.c_str(), playerUsage(program).c_str());
        return 2;
    case OptionsResult::Run:
        break;
    }

    preferSingleThreadedSoftwareGl();
    Screen screen;
    ScreenRequest request;
    request.fullScreen = !options.window;
    request.vsync = options.vsync;
    request.windowWidth = 160 * options.scale;
    request.windowHeight = 120 * options.scale;
    if (!screen.open(request))
        return 1;

    // The audio layer and the demo (its effects, pictures, font, canvases and swarm) live until
    // runPlayer returns.
    AudioLayer audio;
    std::unique_ptr<Demo> demo;
    const DataPaths data = locateDataFiles();
    std::vector<PlayerCommand> pending;
    switch (bringUpListening(demo, data.media, screen, pending)) {
    case BringUp::Ready:
        break;
    case BringUp::Stopped:
        return 0;
    case BringUp::Failed:
        return 1;
    }
    Player player(options, screen, data, std::move(demo));
    player.prepareStart();
    player.run(pending);
    return 0;
}
