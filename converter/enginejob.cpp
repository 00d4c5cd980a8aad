#include "enginejob.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "conversion.h"
#include "descriptorio.h"
#include "interpreter.h"
#include "reasons.h"
#include "stopsignals.h"

namespace nconvert {

namespace {

// The reason the job cannot be converted as given, or empty.
Reason MalformedReason(const JobRequest& request) {
    if (request.output.empty()) {
        return {ReasonKind::EmptyName, "the output name is empty", {}};
    }
    if (request.input.empty()) {
        return {ReasonKind::EmptyName, "the input name is empty", {}};
    }
    return {};
}

JobOutcome Convert(const JobRequest& request, int outcomeDescriptor) {
    bool told = false;
    const auto tell = [&](bool paintsInCmyk) {
        if (!told) {
            told = true;
            const char word = paintsInCmyk ? kPaintsInCmyk : kNothingToTell;
            WriteAll(outcomeDescriptor, std::string(1, word));
        }
    };
    const Reason malformed = MalformedReason(request);
    const JobOutcome outcome =
        malformed.empty()
            ? ConvertToPdf(request.input, request.output,
                           [&](const DocumentHeader& header) { tell(header.paintsInCmyk); })
            : JobOutcome{malformed, {}};
    tell(false);
    return outcome;
}

[[noreturn]] void RunJob(const JobRequest& request, const JobProcessSetting& setting,
                         int outcomeDescriptor, pid_t engine) {
    // Should the engine be killed, the job stops and cleans up as on any stop signal. Had it
    // gone before this was set, nothing would tell: hence the check after it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != engine) {
        ::_exit(1);
    }
    ::sigprocmask(SIG_SETMASK, &setting.signalMask, nullptr);
    // The job holds on to what the conversion needs and nothing of the engine's: neither the
    // protocol's streams nor another job's pipe is within a document's reach.
    std::vector<int> keep = StartedInterpreterDescriptors();
    keep.push_back(outcomeDescriptor);
    if (!KeepOnlyDescriptors(keep, true)) {
        ::_exit(1);
    }
    const JobOutcome outcome = Convert(request, outcomeDescriptor);
    WriteAll(outcomeDescriptor, EncodeOutcome(outcome));
    ::close(outcomeDescriptor);
    // Everything is cleaned up; a stop signal ends the process as it asked, so that the engine
    // sees how it ended. Never exit(): the engine's own clean-up is not this process's to run.
    EndByReceivedStopSignal();
    ::_exit(outcome.exitCode());
}

Reason DescribeEnd(int status) {
    if (WIFSIGNALED(status)) {
        return {ReasonKind::EndedFromOutside,
                "the conversion process was ended by " + SignalText(WTERMSIG(status)),
                {}};
    }
    return {ReasonKind::ConverterFailed,
            "the conversion process ended with code " + std::to_string(WEXITSTATUS(status)) +
                " without a result",
            {}};
}

}  // namespace

bool StartJobProcess(const JobRequest& request, const JobProcessSetting& setting, RunningJob& job) {
    job = RunningJob{};
    job.id = request.id;
    int outcome[2];
    if (::pipe2(outcome, O_CLOEXEC) != 0) {
        job.failure = CannotStartConversion(errno);
        return false;
    }
    const pid_t engine = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(outcome[0]);
        RunJob(request, setting, outcome[1], engine);
    }
    const int forkError = errno;
    ::close(outcome[1]);
    if (child < 0) {
        ::close(outcome[0]);
        job.failure = CannotStartConversion(forkError);
        return false;
    }
    job.process = child;
    job.outcomeDescriptor = outcome[0];
    return true;
}

JobOutcome FinishJobProcess(RunningJob& job) {
    ::close(job.outcomeDescriptor);
    job.outcomeDescriptor = -1;
    int status = 0;
    while (::waitpid(job.process, &status, 0) < 0 && errno == EINTR) {
    }
    JobOutcome outcome;
    if (job.received.empty() || !DecodeOutcome(std::string_view(job.received).substr(1), outcome)) {
        outcome = {DescribeEnd(status), {}};
    }
    return outcome;
}

}  // namespace nconvert
