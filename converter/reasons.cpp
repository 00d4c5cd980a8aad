#include "reasons.h"

#include <cstdio>
#include <cstring>

namespace nconvert {

int ReportFailure(const std::string& input, const std::string& reason) {
    std::fprintf(stderr, "nconvert: %s: %s\n", input.c_str(), reason.c_str());
    return 1;
}

void ReportWarning(const std::string& input, const std::string& warning) {
    std::fprintf(stderr, "nconvert: %s: warning: %s\n", input.c_str(), warning.c_str());
}

std::string SystemErrorText(int error) {
    return std::strerror(error);
}

std::string SignalText(int signal) {
    const char* abbreviation = ::sigabbrev_np(signal);
    const char* description = ::strsignal(signal);
    std::string text = "signal " + std::to_string(signal);
    if (abbreviation != nullptr) {
        text += std::string(" (SIG") + abbreviation;
        text += description != nullptr ? std::string(": ") + description + ")" : ")";
    }
    return text;
}

}  // namespace nconvert
