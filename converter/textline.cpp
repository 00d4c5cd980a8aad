/*
 * Helpers that strip spaces, tabs and line ends from a line and test whether a line begins with a
 * prefix.
 */
#include "textline.h"

#include <cstring>

namespace nconvert {

namespace {

constexpr char kSpaceAround[] = " \t\r\n";

}  // namespace

std::string Trimmed(const std::string& line) {
    const auto first = line.find_first_not_of(kSpaceAround);
    if (first == std::string::npos) {
        return {};
    }
    // For "  ab " the first non-space is at 2 and the last at 3, giving substr(2, 2), which is
    // "ab".
    return line.substr(first, line.find_last_not_of(kSpaceAround) - first + 1);
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace nconvert
