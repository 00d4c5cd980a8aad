#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "engineprotocol.h"

namespace nconvert {

// One job of the batch engine, converting in a process of its own.
struct RunningJob {
    std::string id;
    pid_t process = -1;
    // Where the job's process tells its outcome; it reads as ended when the process is gone.
    int outcomeDescriptor = -1;
    // What the process has told so far: its word on the document (kPaintsInCmyk or
    // kNothingToTell), then its outcome.
    std::string received;
    // Why no process could be made.
    Reason failure;
};

// The first byte a job's process tells the engine, as soon as it has read the document's
// header: whether the document says it paints in CMYK.
inline constexpr char kPaintsInCmyk = 'C';
inline constexpr char kNothingToTell = '-';

// What the job processes inherit from the engine besides the job itself.
struct JobProcessSetting {
    // The signal mask the job process runs with (the engine blocks its stop signals).
    sigset_t signalMask;
};

// Starts converting request in a copy of this process, which does every step of the
// single-file conversion and then tells its outcome. False, with job.failure holding the
// reason, when no process could be made.
bool StartJobProcess(const JobRequest& request, const JobProcessSetting& setting, RunningJob& job);

// Waits for the job's process, once its outcome descriptor has ended, and closes that.
JobOutcome FinishJobProcess(RunningJob& job);

}  // namespace nconvert
