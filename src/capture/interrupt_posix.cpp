/*
 * Keeps the first of three signals in an atomic that the frame loop can poll, and can end the
 * process by that signal after cleanup.
 */
#include "capture/interrupt.h"

#include "capture/ffmpeg_pipe.h"

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free flag");

void onInterrupt(int signal)
{
    int none = 0;
    // The swap succeeds only while the value is 0, so a SIGTERM after a SIGINT leaves SIGINT
    // stored.
    received.compare_exchange_strong(none, signal);
    killRunningChild();
}

} // namespace

void installInterruptHandlers()
{
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

int interruptSignal()
{
    return received.load();
}

int endBySignal(int signal)
{
    std::fflush(stdout);
    std::fflush(stderr);
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    // While blocked, the raised signal would only stay pending and the process would run on to the
    // return.
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    return 128 + signal;
}
