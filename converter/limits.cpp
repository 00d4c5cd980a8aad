#include "limits.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "processstatus.h"

namespace nconvert {

namespace {

// A value that is not a whole number from 1 up to the default leaves the default in force.
long LoweredLimit(const char* variable, long defaultValue) {
    const char* value = std::getenv(variable);
    if (value == nullptr) {
        return defaultValue;
    }
    char* end = nullptr;
    const long number = std::strtol(value, &end, 10);
    if (end == value || *end != '\0' || number <= 0 || number > defaultValue) {
        return defaultValue;
    }
    return number;
}

// The data this process already holds when the limit is set: the converter itself, before the
// interpreter has allocated anything. The memory limit counts on top of it, which keeps it
// meaningful also in builds whose runtime reserves much address space up front.
rlim_t CurrentDataBytes() {
    return rlim_t(ProcessStatusNumber("VmData")) * 1024;
}

void SetLimit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit limit{soft, hard};
    ::setrlimit(resource, &limit);
}

}  // namespace

Limits LimitsFromEnvironment() {
    Limits limits;
    limits.cpuSeconds = LoweredLimit(kCpuLimitVariable, kDefaultCpuSeconds);
    limits.memoryMegabytes = LoweredLimit(kMemoryLimitVariable, kDefaultMemoryMegabytes);
    limits.fileMegabytes = LoweredLimit(kFileLimitVariable, kDefaultFileMegabytes);
    return limits;
}

void ApplyLimits(const Limits& limits) {
    constexpr rlim_t kMegabyte = 1024 * 1024;
    // The hard limit a little above the soft one: past the soft one the process is told
    // (SIGXCPU) and stops; the hard one ends it should it carry on regardless.
    SetLimit(RLIMIT_CPU, rlim_t(limits.cpuSeconds), rlim_t(limits.cpuSeconds + 2));
    SetLimit(RLIMIT_CORE, 0, 0);
    // The interpreter keeps its own allocations under the memory limit and reports going past
    // it; the process as a whole, with what the libraries allocate beside it, gets twice that.
    const rlim_t data = CurrentDataBytes() + 2 * rlim_t(limits.memoryMegabytes) * kMegabyte;
    SetLimit(RLIMIT_DATA, data, data);
    // Every file the interpreter writes, the PDF and its own temporary files alike.
    const rlim_t fileBytes = rlim_t(limits.fileMegabytes) * kMegabyte;
    SetLimit(RLIMIT_FSIZE, fileBytes, fileBytes);
}

}  // namespace nconvert
