#pragma once

#include <string>

namespace nconvert {

inline constexpr long kDefaultCpuSeconds = 600;
// Lowers the processor-time limit for one input (never raises it); read by nconvert only.
inline constexpr char kCpuLimitVariable[] = "NCONVERT_CPU_SECONDS";

// Converts one PostScript file into one PDF. Returns the exit code; on failure one line naming
// the input and the reason has been written to standard error and no new file is left behind.
int ConvertFile(const std::string& input, const std::string& output);

}  // namespace nconvert
