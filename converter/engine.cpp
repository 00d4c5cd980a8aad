#include "engine.h"

#include <malloc.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <vector>

#include "descriptorio.h"
#include "enginejob.h"
#include "engineprotocol.h"
#include "interpreter.h"
#include "interpreterchild.h"
#include "limits.h"
#include "privatetemp.h"
#include "stopsignals.h"

namespace nconvert {

namespace {

// What a job's process may tell: an outcome is a few short lines.
constexpr size_t kMaxOutcomeBytes = 1024 * 1024;

class Engine {
public:
    Engine(int jobs, const JobProcessSetting& setting) : jobs_(jobs), setting_(setting) {}
    // Until the input has ended, or a stop signal came, and every job is answered. Returns the
    // exit code.
    int Run();

private:
    void StartWaitingJobs();
    void HearFromJob(const RunningJob& job);
    void WaitForEvents();
    void ReadRequests();
    void ReadOutcome(RunningJob& job);
    void Stop(int signal);
    void Answer(const std::string& id, const JobOutcome& outcome);

    const int jobs_;
    const JobProcessSetting& setting_;
    RequestReader reader_;
    std::deque<JobRequest> waiting_;
    std::deque<RunningJob> running_;
    bool inputEnded_ = false;
    bool malformed_ = false;
    int stopSignal_ = 0;
    bool cmykWarmed_ = false;  // tried, whether or not it worked
};

int Engine::Run() {
    while (true) {
        if (const int signal = ReceivedStopSignal(); signal != 0 && stopSignal_ == 0) {
            Stop(signal);
        }
        if (stopSignal_ == 0) {
            StartWaitingJobs();
        }
        const bool nothingMore = stopSignal_ != 0 || (inputEnded_ && waiting_.empty());
        if (running_.empty() && nothingMore) {
            break;
        }
        WaitForEvents();
    }
    for (const JobRequest& request : waiting_) {
        Answer(request.id, {StopReason(stopSignal_), {}});
    }
    return malformed_ ? 2 : 0;
}

void Engine::StartWaitingJobs() {
    while (!waiting_.empty() && running_.size() < size_t(jobs_)) {
        const JobRequest request = std::move(waiting_.front());
        waiting_.pop_front();
        RunningJob job;
        if (StartJobProcess(request, setting_, job)) {
            running_.push_back(std::move(job));
        } else {
            Answer(request.id, {job.failure, {}});
        }
    }
}

// CMYK's colour transforms take as long to build as a few small jobs take in all, and a copy
// would build them again for every document that paints in CMYK. Built here once, every later
// copy has them. Only once a document says it paints in CMYK, so that a batch without any
// never pays for them; the job that said so runs meanwhile.
void Engine::HearFromJob(const RunningJob& job) {
    if (!cmykWarmed_ && !job.received.empty() && job.received[0] == kPaintsInCmyk) {
        cmykWarmed_ = true;
        WarmColourTransforms(ColourFamily::Cmyk);
    }
}

// Sleeps until a request, an outcome or a stop signal arrives. Stop signals are blocked
// everywhere else, so that one arriving just before the wait still ends it.
void Engine::WaitForEvents() {
    std::vector<pollfd> watched;
    const bool reading = !inputEnded_ && stopSignal_ == 0;
    if (reading) {
        watched.push_back({STDIN_FILENO, POLLIN, 0});
    }
    for (const RunningJob& job : running_) {
        watched.push_back({job.outcomeDescriptor, POLLIN, 0});
    }
    if (::ppoll(watched.data(), watched.size(), nullptr, &setting_.signalMask) <= 0) {
        return;
    }
    size_t at = 0;
    if (reading && watched[at++].revents != 0) {
        ReadRequests();
    }
    // Jobs that end leave the list, so each is found by its descriptor.
    for (; at < watched.size(); ++at) {
        for (RunningJob& job : running_) {
            if (job.outcomeDescriptor == watched[at].fd && watched[at].revents != 0) {
                ReadOutcome(job);
                break;
            }
        }
    }
}

void Engine::ReadRequests() {
    char buffer[64 * 1024];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (got > 0 && !reader_.Append(buffer, size_t(got))) {
        std::fprintf(stderr, "nconvert: a request holds a field too long to be a path\n");
        malformed_ = true;
    }
    if (got <= 0 || malformed_) {
        inputEnded_ = true;
        if (got == 0 && reader_.HasPartialRequest()) {
            std::fprintf(stderr, "nconvert: the input ended in the middle of a request\n");
            malformed_ = true;
        }
    }
    JobRequest request;
    while (reader_.Next(request)) {
        waiting_.push_back(std::move(request));
    }
}

void Engine::ReadOutcome(RunningJob& job) {
    char buffer[4096];
    const ssize_t got = ::read(job.outcomeDescriptor, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (got > 0) {
        if (job.received.size() < kMaxOutcomeBytes) {
            job.received.append(buffer, size_t(got));
        }
        HearFromJob(job);
        return;
    }
    const JobOutcome outcome = FinishJobProcess(job);
    const std::string id = job.id;
    for (auto it = running_.begin(); it != running_.end(); ++it) {
        if (&*it == &job) {
            running_.erase(it);
            break;
        }
    }
    Answer(id, outcome);
}

// Each job stops the way the single-file command line stops on the same signal: its
// interpreter ends, its partial file and temporary folder go, and it answers why.
void Engine::Stop(int signal) {
    stopSignal_ = signal;
    for (const RunningJob& job : running_) {
        ::kill(job.process, signal);
    }
}

void Engine::Answer(const std::string& id, const JobOutcome& outcome) {
    WriteAll(STDOUT_FILENO, EncodeResult(id, outcome));
}

// A descriptor the caller left open is none of the jobs' business; whatever the interpreter
// opens while it starts is then all that job processes inherit besides their own.
void CloseInheritedDescriptors() {
    ::close_range(STDERR_FILENO + 1, ~0U, 0);
}

int Serve(int jobs, const sigset_t& signalMask) {
    const Limits limits = LimitsFromEnvironment();
    // Named to the interpreter as its temporary folder while it starts; each job then gets one
    // of its own in its place.
    const PrivateTempFolder startupTemp;
    if (startupTemp.path().empty() ||
        !StartInterpreter(limits.memoryMegabytes, startupTemp.path())) {
        std::fprintf(stderr, "nconvert: cannot start the PostScript interpreter\n");
        return 1;
    }
    // Cheap, and nearly every document paints in one of these.
    WarmColourTransforms(ColourFamily::GrayAndRgb);
    const JobProcessSetting setting{signalMask};
    WriteAll(STDOUT_FILENO, EncodeGreeting(jobs));
    const int exitCode = Engine(jobs, setting).Run();
    StopInterpreter();
    return exitCode;
}

// Each copy grows the heap it inherits by tens of megabytes and gives it back when it ends. The
// C library would grow it a little at a time and give back what it can whenever it shrinks;
// asked for the growth in large steps and to keep what it has, it spares each copy hundreds of
// calls to the kernel. Pages asked for but never touched cost no memory.
void GrowHeapInLargeSteps() {
    ::mallopt(M_TOP_PAD, 64 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

}  // namespace

int DefaultJobCount() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        return CPU_COUNT(&allowed);
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int(online) : 1;
}

int RunEngine(int jobs) {
    CloseInheritedDescriptors();
    GrowHeapInLargeSteps();
    const sigset_t original = BlockStopSignals();
    CatchStopSignals();
    const int exitCode = Serve(jobs, original);
    ::sigprocmask(SIG_SETMASK, &original, nullptr);
    // Everything is answered and cleaned up; a stop signal ends the engine as it asked.
    EndByReceivedStopSignal();
    return exitCode;
}

}  // namespace nconvert
