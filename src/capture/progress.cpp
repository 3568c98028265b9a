#include "capture/progress.h"

#include <cstdio>
#include <unistd.h>

namespace {
constexpr double TERMINAL_INTERVAL = 0.25; // seconds between redraws in place
constexpr double LOG_INTERVAL = 5.0;       // seconds between lines when stderr is not a terminal
} // namespace

Progress::Progress(bool enabled, std::int64_t frames)
    : enabled(enabled), terminal(::isatty(STDERR_FILENO) != 0), frames(frames), started(Clock::now()),
      lastShown(started)
{
}

void Progress::update(std::int64_t k, float t)
{
    if (!enabled)
        return;
    const Clock::time_point now = Clock::now();
    const double sinceShown = std::chrono::duration<double>(now - lastShown).count();
    if (sinceShown < (terminal ? TERMINAL_INTERVAL : LOG_INTERVAL))
        return;
    lastShown = now;

    const double elapsed = std::chrono::duration<double>(now - started).count();
    const std::int64_t done = k + 1;
    const double perSecond = elapsed > 0.0 ? static_cast<double>(done) / elapsed : 0.0;
    const double left = perSecond > 0.0 ? static_cast<double>(frames - done) / perSecond : 0.0;
    const long leftSeconds = static_cast<long>(left + 0.5);
    std::fprintf(stderr, "%sframe %lld/%lld  t %.3f s  %.1f fps  %ld:%02ld left%s", terminal ? "\r" : "",
                 static_cast<long long>(k), static_cast<long long>(frames - 1), static_cast<double>(t), perSecond,
                 leftSeconds / 60, leftSeconds % 60, terminal ? "\033[K" : "\n");
    std::fflush(stderr);
    lineOpen = terminal;
}

void Progress::finish()
{
    if (lineOpen)
        std::fputs("\n", stderr);
    lineOpen = false;
}
