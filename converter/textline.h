#pragma once

#include <string>

namespace nconvert {

// The line without the spaces, tabs and line ends around it.
std::string Trimmed(const std::string& line);

// Whether text begins with prefix.
bool StartsWith(const std::string& text, const char* prefix);

}  // namespace nconvert
