/*
 * A handler for SIGTERM, SIGHUP and SIGINT records the signal and kills the interpreter process
 * registered through SetInterpreterProcess. After cleaning up, nconvert re-raises the recorded
 * signal. CatchStopSignals runs first and marks in caught each handler it installed, so
 * RestoreStopSignals resets only those.
 */
#include "stopsignals.h"

#include <signal.h>

namespace nconvert {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Both are written in the handler, hence volatile sig_atomic_t.
volatile sig_atomic_t stopSignal = 0;
volatile sig_atomic_t interpreterProcess = 0;
// Indexed in step with kStopSignals.
bool caught[sizeof kStopSignals / sizeof kStopSignals[0]] = {};

void OnStopSignal(int signal) {
    stopSignal = signal;
    if (interpreterProcess > 0) {
        ::kill(interpreterProcess, SIGKILL);
    }
}

}  // namespace

void CatchStopSignals() {
    int index = 0;
    for (int signal : kStopSignals) {
        struct sigaction previous {};
        ::sigaction(signal, nullptr, &previous);
        if (previous.sa_handler != SIG_IGN) {
            struct sigaction action {};
            action.sa_handler = OnStopSignal;
            ::sigemptyset(&action.sa_mask);
            // No SA_RESTART: a wait for the interpreter returns, and the clean-up follows.
            action.sa_flags = 0;
            ::sigaction(signal, &action, nullptr);
            caught[index] = true;
        }
        ++index;
    }
}

sigset_t BlockStopSignals() {
    sigset_t stops;
    sigset_t earlier;
    ::sigemptyset(&stops);
    for (const int signal : kStopSignals) {
        ::sigaddset(&stops, signal);
    }
    ::sigprocmask(SIG_BLOCK, &stops, &earlier);
    return earlier;
}

int ReceivedStopSignal() {
    return stopSignal;
}

void SetInterpreterProcess(pid_t process) {
    interpreterProcess = process;
    // Covers a signal that arrived before the process was known, when the handler found no process
    // to kill.
    if (process > 0 && stopSignal != 0) {
        ::kill(process, SIGKILL);
    }
}

void RestoreStopSignals() {
    int index = 0;
    for (int signal : kStopSignals) {
        if (caught[index++]) {
            ::signal(signal, SIG_DFL);
        }
    }
}

void EndByReceivedStopSignal() {
    // Once the default action is restored, raising the signal ends nconvert by it.
    const int signal = stopSignal;
    if (signal == 0) {
        return;
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace nconvert
