#pragma once

namespace nconvert {

// What one conversion may use. Each default sits far above what real documents need; the
// environment may lower a limit for one run, never raise it. Only nconvert reads these.
inline constexpr long kDefaultCpuSeconds = 600;
inline constexpr char kCpuLimitVariable[] = "NCONVERT_CPU_SECONDS";
inline constexpr long kDefaultMemoryMegabytes = 2048;
inline constexpr char kMemoryLimitVariable[] = "NCONVERT_MEMORY_MB";
inline constexpr long kDefaultFileMegabytes = 4096;
inline constexpr char kFileLimitVariable[] = "NCONVERT_FILE_MB";

struct Limits {
    long cpuSeconds = kDefaultCpuSeconds;
    long memoryMegabytes = kDefaultMemoryMegabytes;
    long fileMegabytes = kDefaultFileMegabytes;
};

Limits LimitsFromEnvironment();

// Applied by the interpreter's process to itself, before the interpreter starts.
void ApplyLimits(const Limits& limits);

}  // namespace nconvert
