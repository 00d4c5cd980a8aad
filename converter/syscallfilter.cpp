#include "syscallfilter.h"

#include <fcntl.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

namespace nconvert {

namespace {

// The calls a conversion makes, with those the C library makes on its behalf (several have a
// newer and an older name; a name the machine does not know is skipped).
// clang-format off
const char* const kAllowedCalls[] = {
    // Files already opened or allowed by the access rules.
    "read", "write", "readv", "writev", "pread64", "pwrite64", "lseek", "_llseek", "open",
    "openat", "close", "fstat", "stat", "lstat", "newfstatat", "fstatat64", "statx",
    "getdents", "getdents64", "unlink", "unlinkat", "access", "faccessat",
    "faccessat2", "readlink", "readlinkat", "getcwd", "ftruncate", "fsync", "fdatasync", "dup",
    "dup2", "dup3", "fadvise64", "fstatfs", "fstatfs64", "statfs", "statfs64",
    // Memory.
    "brk", "mmap", "mmap2", "munmap", "mremap", "mprotect", "madvise",
    // Signals it handles itself, and ending.
    "rt_sigaction", "rt_sigprocmask", "rt_sigreturn", "sigreturn", "sigaltstack",
    "restart_syscall", "exit", "exit_group",
    // Time (the document's own clocks among it), and what the process may know about itself.
    "clock_gettime", "clock_getres", "gettimeofday", "time", "times", "nanosleep",
    "clock_nanosleep", "getpid", "gettid", "getuid", "geteuid", "getgid", "getegid", "getrusage",
    "sysinfo", "uname", "getrandom", "sched_yield", "sched_getaffinity", "futex",
};
// clang-format on

#ifdef __SANITIZE_ADDRESS__
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif

// Allowed only when argument 0 is this process: signals to itself (abort, raise).
const char* const kCallsOnItself[] = {"kill", "tgkill", "tkill"};

class Filter {
public:
    explicit Filter(RefusedCallAction action)
        : context_(seccomp_init(action == RefusedCallAction::Kill ? SCMP_ACT_KILL_PROCESS
                                                                  : SCMP_ACT_ERRNO(ENOSYS))) {}
    ~Filter() { seccomp_release(context_); }
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    // Allows the call when every condition on its arguments holds.
    void Allow(const char* name, std::initializer_list<scmp_arg_cmp> conditions = {}) {
        const int number = seccomp_syscall_resolve_name(name);
        if (context_ == nullptr || number == __NR_SCMP_ERROR || number < 0) {
            return;
        }
        if (seccomp_rule_add_array(context_, SCMP_ACT_ALLOW, number, unsigned(conditions.size()),
                                   conditions.begin()) != 0) {
            failed_ = name;
        }
    }
    std::string Load() {
        if (context_ == nullptr) {
            return "cannot make the system call filter";
        }
        if (failed_ != nullptr) {
            return std::string("cannot allow the system call ") + failed_;
        }
        const int code = seccomp_load(context_);
        return code == 0 ? std::string()
                         : "cannot enforce the system call filter: " + std::string(strerror(-code));
    }

private:
    scmp_filter_ctx context_;
    const char* failed_ = nullptr;
};

}  // namespace

std::string RestrictSystemCalls(RefusedCallAction action) {
    Filter filter(action);
    for (const char* name : kAllowedCalls) {
        filter.Allow(name);
    }
    // A build with the sanitizers: they test whether memory can be read by writing it into a
    // pipe of their own, and would take every object for a bad one without it.
    if (kSanitizerBuild) {
        filter.Allow("pipe");
        filter.Allow("pipe2");
    }
    const scmp_datum_t self = scmp_datum_t(::getpid());
    for (const char* name : kCallsOnItself) {
        filter.Allow(name, {SCMP_A0(SCMP_CMP_EQ, self)});
    }
    // Its own limits may be read, never changed, and no other process's.
    filter.Allow("prlimit64", {SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A2(SCMP_CMP_EQ, 0)});
    filter.Allow("getrlimit");
    // Its descriptors' own flags; not their owner, signals, leases or locks, with which a
    // document could signal or stall whoever opens its input next.
    for (const int command : {F_GETFD, F_SETFD, F_GETFL, F_SETFL, F_DUPFD, F_DUPFD_CLOEXEC}) {
        filter.Allow("fcntl", {SCMP_A1(SCMP_CMP_EQ, scmp_datum_t(command))});
        filter.Allow("fcntl64", {SCMP_A1(SCMP_CMP_EQ, scmp_datum_t(command))});
    }
    // Whether a descriptor is a terminal, which the C library asks of its streams.
    filter.Allow("ioctl", {SCMP_A1(SCMP_CMP_EQ, TCGETS)});
    return filter.Load();
}

}  // namespace nconvert
