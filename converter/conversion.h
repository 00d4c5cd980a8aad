#pragma once

#include <string>

namespace nconvert {

// Converts one PostScript file into one PDF. Returns the exit code; on failure one line naming
// the input and the reason has been written to standard error and no new file is left behind.
// A conversion that succeeded writes one line for each warning there instead.
// Paths mean what the system makes of them: links and ".." are followed as it follows them.
int ConvertFile(const std::string& input, const std::string& output);

}  // namespace nconvert
