#pragma once

#include <signal.h>
#include <sys/types.h>

namespace nconvert {

// SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) do not end nconvert at once:
// they end the interpreter's process, and the conversion then fails and cleans up the normal
// way. A signal that was ignored when nconvert started stays ignored (as under nohup).
void CatchStopSignals();

// Blocks every stop signal nconvert catches and returns the signal mask from before.
sigset_t BlockStopSignals();

// The stop signal received so far, or 0.
int ReceivedStopSignal();

// The interpreter's process, to be ended when a stop signal arrives; 0 when there is none.
// Ends it at once if a stop signal has already arrived.
void SetInterpreterProcess(pid_t process);

// In the interpreter's process: the default action for every stop signal nconvert catches.
void RestoreStopSignals();

// After the clean-up: ends nconvert by the signal it received, so that its caller (a shell
// loop, for one) sees how it ended. Returns only when no stop signal has arrived.
void EndByReceivedStopSignal();

}  // namespace nconvert
