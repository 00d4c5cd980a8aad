#include "interpreterchild.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "buildswitches.h"
#include "confinement.h"
#include "descriptorio.h"
#include "disktrouble.h"
#include "interpreter.h"
#include "interpreterpaths.h"
#include "reasons.h"
#include "stopsignals.h"
#include "warnings.h"

namespace nconvert {

namespace {

constexpr size_t kMaxReasonLength = 1000;
// Room for the warnings of a conversion, each one short line.
constexpr size_t kMaxReportLength = 16 * 1024;

Reason MemoryReason(const Limits& limits) {
    const std::string megabytes = std::to_string(limits.memoryMegabytes);
    return {ReasonKind::MemoryLimit, "stopped: it needed more than " + megabytes + " MB of memory",
            megabytes};
}

// The conversion proper, in the interpreter's process, which works in the output folder.
InterpreterOutcome ConvertHere(const InterpreterJob& job) {
    const std::string output = "./" + job.partialName;
    const ConfinementPlan confinement{job.inputDescriptor, job.partialDescriptor, job.privateTemp};
    const InterpreterRun run = RunInterpreter(
        "/dev/fd/" + std::to_string(job.inputDescriptor), output,
        {job.limits.memoryMegabytes, job.header.encapsulated, DefaultPageSize(job.header),
         [&confinement] {
             Reason reason = ConfineConversion(confinement);
             // The interpreter writes the PDF by its name; the document needs no
             // descriptor of it.
             ::close(confinement.outputDescriptor);
             return reason;
         },
         // RunChild ends the process with the report.
         true});
    if (run.outOfMemory) {
        return {MemoryReason(job.limits), {}};
    }
    if (!run.failure.empty()) {
        return {run.temporaryFolderFull ? TemporaryFolderFullReason(job.privateTemp) : run.failure,
                {}};
    }
    // The PDF writer turns a program that outputs nothing (blank space, NUL bytes) into one
    // blank page. A program that only draws, without showpage, gets its drawing as a page too;
    // that one is kept.
    if (run.pageCount <= 0 && !PdfHasMarks(output)) {
        return {{ReasonKind::DrawsNoPages, "the file draws no pages", {}}, {}};
    }
    InterpreterOutcome outcome{{}, run.warnings};
    // An EPS figure is one picture, whatever its header says about pages.
    const int statedPages = job.header.encapsulated ? -1 : job.header.statedPages;
    const int convertedPages = std::max(run.pageCount, 1);
    if (statedPages >= 0 && run.pageCount >= 0 && convertedPages != statedPages) {
        outcome.warnings.push_back(PageCountWarning(statedPages, convertedPages));
    }
    return outcome;
}

// Works in the output folder from here on, and lets go of every descriptor the document has
// no business with: the caller's pipes and error output, the folder. What stays is the input,
// the PDF (until the walls are up), the pipe of this process's report and what the started
// interpreter holds. Where a test has taken the walls down, nothing is let go of.
InterpreterOutcome EnterOutputFolder(const InterpreterJob& job, int report) {
    if (::fchdir(job.folderDescriptor) != 0) {
        return {{ReasonKind::OutputFolderUnwritable,
                 "cannot enter the output folder: " + SystemErrorText(errno), "the output folder"},
                {}};
    }
    if (!CurrentBuildSwitches().confine) {
        return {};
    }
    std::vector<int> keep = StartedInterpreterDescriptors();
    keep.insert(keep.end(), {job.inputDescriptor, job.partialDescriptor, report});
    if (!KeepOnlyDescriptors(keep, false)) {
        return {{ReasonKind::WallsFailed,
                 "cannot confine the conversion: cannot let go of the descriptors it inherited",
                 {}},
                {}};
    }
    return {};
}

std::string ReadAll(int descriptor) {
    std::string text;
    char buffer[512];
    while (text.size() < kMaxReportLength) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        text.append(buffer, size_t(got));
    }
    return text.substr(0, kMaxReportLength);
}

// The interpreter's process: limits first, then the conversion. Its report is the reason for a
// failure, or the warnings of a success, one a line.
[[noreturn]] void RunChild(const InterpreterJob& job, int report, pid_t parent) {
    // Dies with nconvert, so no interpreter is ever left running on its own. Had nconvert
    // already gone before this was set, nothing would tell us: hence the check after it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) {
        ::_exit(1);
    }
    RestoreStopSignals();
    ::signal(SIGXCPU, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    for (const char* variable : kTemporaryFolderVariables) {
        ::setenv(variable, job.privateTemp.c_str(), 1);
    }
    ApplyLimits(job.limits);
    InterpreterOutcome outcome;
    try {
        outcome = EnterOutputFolder(job, report);
        if (outcome.failure.empty()) {
            outcome = ConvertHere(job);
        }
    } catch (const std::bad_alloc&) {
        outcome = {MemoryReason(job.limits), {}};
    }
    // Both come from what the document printed; bounded, the report always fits the pipe.
    outcome.failure.text = outcome.failure.text.substr(0, kMaxReasonLength);
    outcome.failure.subject = outcome.failure.subject.substr(0, kMaxReasonLength);
    WriteAll(report, EncodeOutcome(outcome));
    ::_exit(outcome.exitCode());
}

double ProcessorSeconds(const rusage& usage) {
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Why the interpreter's process ended as it did, when it could not tell by itself.
Reason DescribeEnd(int status, const rusage& usage, const Limits& limits) {
    if (WIFEXITED(status)) {
        return {ReasonKind::ConverterFailed,
                "the interpreter failed with code " + std::to_string(WEXITSTATUS(status)),
                {}};
    }
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // Past the soft processor limit comes SIGXCPU; past the hard one, SIGKILL.
    if (signal == SIGXCPU ||
        (signal == SIGKILL && ProcessorSeconds(usage) >= double(limits.cpuSeconds))) {
        const std::string seconds = std::to_string(limits.cpuSeconds);
        return {ReasonKind::TimeLimit, "stopped after " + seconds + " s of processing time",
                seconds};
    }
    if (signal == SIGXFSZ) {
        const std::string megabytes = std::to_string(limits.fileMegabytes);
        return {ReasonKind::FileSizeLimit,
                "stopped: a file it wrote reached the " + megabytes + " MB limit", megabytes};
    }
    return {ReasonKind::EndedFromOutside, "the interpreter was ended by " + SignalText(signal), {}};
}

}  // namespace

InterpreterOutcome RunInterpreterProcess(const InterpreterJob& job) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return {CannotStartConversion(errno), {}};
    }
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        RunChild(job, report[1], parent);
    }
    const int forkError = errno;
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        return {CannotStartConversion(forkError), {}};
    }
    SetInterpreterProcess(child);
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    SetInterpreterProcess(0);
    const std::string childReport = ReadAll(report[0]);
    ::close(report[0]);
    if (const int signal = ReceivedStopSignal()) {
        return {StopReason(signal), {}};
    }
    // The process tells how it ended unless it was ended before it could, or it says
    // something else than its exit does.
    InterpreterOutcome outcome;
    const bool exited = WIFEXITED(status);
    if (!DecodeOutcome(childReport, outcome) || !exited ||
        outcome.exitCode() != WEXITSTATUS(status)) {
        outcome = {DescribeEnd(status, usage, job.limits), {}};
    }
    return outcome;
}

}  // namespace nconvert
