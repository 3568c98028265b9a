#include "capture/interrupt.h"

#include "capture/ffmpeg_pipe.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

std::atomic<int> received{0};

// Runs on a thread of its own that the system starts for each console event. Ctrl-C and
// Ctrl-Break are handled: the frame loop sees them. Closing the console, logging off and
// shutting down end the process when the handler returns, so the handler waits there, a
// few seconds at most, for the main thread to remove the unfinished output and exit.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    const int signal = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
    int none = 0;
    received.compare_exchange_strong(none, signal);
    killRunningChild();
    if (signal == SIGTERM)
        Sleep(4000);
    return TRUE;
}

} // namespace

void installInterruptHandlers()
{
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

int interruptSignal()
{
    return received.load();
}

// Windows has no signals to end by: the program ends with the status a console program
// stopped by Ctrl-C has (STATUS_CONTROL_C_EXIT), whatever the event was.
int endBySignal(int)
{
    std::fflush(stdout);
    std::fflush(stderr);
    ExitProcess(STATUS_CONTROL_C_EXIT);
    return static_cast<int>(STATUS_CONTROL_C_EXIT);
}
