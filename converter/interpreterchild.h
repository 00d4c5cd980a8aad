#pragma once

#include <string>
#include <vector>

#include "engineprotocol.h"

#include "documentheader.h"
#include "limits.h"

namespace nconvert {

// One conversion as the interpreter's process sees it.
struct InterpreterJob {
    int inputDescriptor = -1;
    // The output folder, held open; the process works in it, so the PDF's name is a plain one.
    int folderDescriptor = -1;
    std::string partialName;
    // The partial PDF itself, open: the walls allow this file, whatever its name names later.
    int partialDescriptor = -1;
    std::string privateTemp;
    Limits limits;
    DocumentHeader header;
};

// The reason for a failure, or the warnings of a success, as a job's result tells them.
using InterpreterOutcome = JobOutcome;

// Runs the interpreter on the job in a process of its own, so that the limits, a crash or a
// hostile input end that process only and this one still cleans up. The interpreter reads names
// of its own kind ("|cmd", "%pipe%", "@file") out of paths, so it is shown none of the user's:
// the input arrives as an open descriptor and the output as a plain name in the working folder.
InterpreterOutcome RunInterpreterProcess(const InterpreterJob& job);

}  // namespace nconvert
