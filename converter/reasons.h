#pragma once

#include <string>

namespace nconvert {

// Prints the one line a failure is reported with, "nconvert: INPUT: reason", and returns the
// exit code of a failed conversion.
int ReportFailure(const std::string& input, const std::string& reason);

// Prints "nconvert: INPUT: warning: text", one line for each warning of a conversion that
// succeeded.
void ReportWarning(const std::string& input, const std::string& warning);

// The system's own text for an error number.
std::string SystemErrorText(int error);

// "signal 9 (SIGKILL: Killed)": the number, the name and what it means.
std::string SignalText(int signal);

}  // namespace nconvert
