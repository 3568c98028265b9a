/*
 * Each update notes when the first written frame is reached, then either returns because a line
 * was shown too recently or prints one worked out from frame counts and steady-clock times. The
 * constructor sets all three times to the same instant. finish closes a line left open on a
 * terminal, so it belongs after the last update.
 */
#include "capture/progress.h"

#include <cstdio>
#include <unistd.h>

namespace {
constexpr double TERMINAL_INTERVAL = 0.25; // seconds between redraws in place
constexpr double LOG_INTERVAL = 5.0;       // seconds between lines when stderr is not a terminal
} // namespace

Progress::Progress(bool enabled, std::int64_t first, std::int64_t end)
    : enabled(enabled), terminal(::isatty(STDERR_FILENO) != 0), first(first), end(end), started(Clock::now()),
      writingStarted(started), lastShown(started)
{
}

void Progress::update(std::int64_t k, float t)
{
    if (!enabled)
        return;
    const Clock::time_point now = Clock::now();
    // Done before the interval check, so that a skipped redraw can't lose the start of writing.
    // With first 0 this never matches and writingStarted keeps the constructor's time.
    if (k + 1 == first)
        writingStarted = now;
    const double sinceShown = std::chrono::duration<double>(now - lastShown).count();
    if (sinceShown < (terminal ? TERMINAL_INTERVAL : LOG_INTERVAL) && k + 1 != end)
        return;
    lastShown = now;

    const std::int64_t done = k + 1;
    const bool writing = done > first;
    const std::int64_t measured = writing ? done - first : done;
    const double elapsed = std::chrono::duration<double>(now - (writing ? writingStarted : started)).count();
    const double perSecond = elapsed > 0.0 ? static_cast<double>(measured) / elapsed : 0.0;
    char left[64];
    if (writing) {
        // Adding 0.5 rounds to the nearest second: 100 frames left at 8 fps are 12.5 s, shown as
        // 0:13.
        const long seconds = perSecond > 0.0 ? static_cast<long>(static_cast<double>(end - done) / perSecond + 0.5) : 0;
        std::snprintf(left, sizeof left, "%ld:%02ld left", seconds / 60, seconds % 60);
    } else {
        std::snprintf(left, sizeof left, "writing starts after %lld frames", static_cast<long long>(first));
    }
    std::fprintf(stderr, "%sframe %lld/%lld  t %.3f s  %.1f fps  %s%s", terminal ? "\r" : "",
                 static_cast<long long>(done), static_cast<long long>(end), static_cast<double>(t), perSecond, left,
                 terminal ? "\033[K" : "\n");
    std::fflush(stderr);
    lineOpen = terminal;
}

void Progress::finish()
{
    if (lineOpen)
        std::fputs("\n", stderr);
    lineOpen = false;
}
