// SIGINT, SIGTERM and SIGHUP as the user's request to end the run, as closing the
// window is. The handlers only note the signal (async-signal-safe); the
// machine looks at the note in its waits and ticks and ends the run on the
// program's own thread, so the trace and the terminal are complete.
#pragma once

namespace machine {

// Installs the handlers; safe to call more than once.
void watchStopSignals();
// The signal that asked the run to end, or 0.
int stopSignal();

}  // namespace machine
