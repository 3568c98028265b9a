#pragma once
// Ctrl-C (SIGINT), a termination request (SIGTERM) and a closed terminal (SIGHUP) end a
// capture early: the handler notes the signal for the frame loop and kills a running encoder
// at once (killRunningChild), so nothing waits on output that is thrown away. Once the
// unfinished output is removed, the program ends by that same signal, so its parent sees why:
// a shell reports 128 + the signal (130, 143, 129) and a script's loop stops as on Ctrl-C.

// Installs the handlers, and ignores SIGPIPE: a write to a stopped encoder fails with EPIPE.
void installInterruptHandlers();

// The signal received so far, 0 when none.
int interruptSignal();

// Ends the program by signal, with its default action; returns 128 + signal should that not
// end it.
int endBySignal(int signal);
