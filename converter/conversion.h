#pragma once

#include <string>
#include <vector>

namespace nconvert {

// Every step of one conversion. Returns the reason for a failure, or an empty string when the
// new PDF is in place; warnings then receives what the user should know about it. Whatever it
// made on the way (the partial file, the temporary folder) is gone when it returns.
std::string ConvertToPdf(const std::string& inputPath, const std::string& outputPath,
                         std::vector<std::string>& warnings);

// Converts one PostScript file into one PDF. Returns the exit code; on failure one line naming
// the input and the reason has been written to standard error and no new file is left behind.
// A conversion that succeeded writes one line for each warning there instead.
// Paths mean what the system makes of them: links and ".." are followed as it follows them.
int ConvertFile(const std::string& input, const std::string& output);

}  // namespace nconvert
