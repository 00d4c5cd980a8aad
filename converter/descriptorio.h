#pragma once

#include <string>

namespace nconvert {

// Writes all of text to descriptor, going on after interruptions; stops at the first error
// (a reader that has gone), which the caller learns of in its own way.
void WriteAll(int descriptor, const std::string& text);

}  // namespace nconvert
