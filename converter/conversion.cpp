#include "conversion.h"

#include "inputfile.h"
#include "interpreterchild.h"
#include "limits.h"
#include "outputtarget.h"
#include "pdfcheck.h"
#include "privatetemp.h"
#include "reasons.h"
#include "stopsignals.h"

namespace nconvert {

namespace {

// Every step of one conversion, each of which a later step may rely on. Returns the reason
// for a failure, or an empty string when the new PDF is in place. Whatever it made on the way
// (the partial file, the temporary folder) is gone when it returns.
std::string Convert(const std::string& inputPath, const std::string& outputPath) {
    const InputFile input(inputPath);
    if (!input.failure().empty()) {
        return input.failure();
    }
    OutputTarget output(outputPath);
    if (!output.failure().empty()) {
        return output.failure();
    }
    if (output.Names(input.info())) {
        return "the output would replace the input itself";
    }
    if (!output.CreatePartial()) {
        return output.failure();
    }
    const PrivateTempFolder temp;
    if (temp.path().empty()) {
        return "cannot make a temporary folder";
    }
    if (const int signal = ReceivedStopSignal()) {
        return StopReason(signal);
    }

    std::string reason =
        RunInterpreterProcess({input.descriptor(), output.folderDescriptor(), output.partialName(),
                               temp.path(), LimitsFromEnvironment()});
    if (reason.empty()) {
        reason = VerifyWrittenPdf(output.partialDescriptor());
    } else if (reason.find("ioerror") != std::string::npos) {
        // The interpreter saw a write fail; a full disk under the PDF is the likeliest cause.
        reason = ExplainWriteFailure(output.partialDescriptor(), reason);
    }
    if (const int signal = ReceivedStopSignal()) {
        return StopReason(signal);
    }
    // A folder that went away explains whatever went wrong with the writing after it.
    if (std::string change = output.FolderChange(); !change.empty()) {
        return change;
    }
    return reason.empty() ? output.Commit() : reason;
}

}  // namespace

int ConvertFile(const std::string& input, const std::string& output) {
    const std::string reason = Convert(input, output);
    const int exitCode = reason.empty() ? 0 : ReportFailure(input, reason);
    // Everything is cleaned up by now; a stop signal still ends nconvert as it asked.
    EndByReceivedStopSignal();
    return exitCode;
}

}  // namespace nconvert
