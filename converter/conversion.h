#pragma once

#include <functional>
#include <string>

#include "documentheader.h"

#include "engineprotocol.h"

namespace nconvert {

// Every step of one conversion. Returns the reason for a failure, or, once the new PDF is in
// place, what the user should know about it. Whatever it made on the way (the partial file,
// the temporary folder) is gone when it returns. headerRead, when given, is told the input's
// header before the interpreter starts on it.
using HeaderWatcher = std::function<void(const DocumentHeader&)>;
JobOutcome ConvertToPdf(const std::string& inputPath, const std::string& outputPath,
                        const HeaderWatcher& headerRead = {});

// Converts one PostScript file into one PDF. Returns the exit code; on failure one line naming
// the input and the reason has been written to standard error and no new file is left behind.
// A conversion that succeeded writes one line for each warning there instead. When asked by
// its environment (kResultOnStdoutVariable), it also writes the outcome's fields to standard
// output, for a program that wants the reason's kind rather than its words.
// Paths mean what the system makes of them: links and ".." are followed as it follows them.
int ConvertFile(const std::string& input, const std::string& output);

}  // namespace nconvert
