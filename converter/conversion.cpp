#include "conversion.h"

#include <string>
#include <vector>

#include "documentheader.h"
#include "inputfile.h"
#include "interpreterchild.h"
#include "limits.h"
#include "outputtarget.h"
#include "pdfcheck.h"
#include "privatetemp.h"
#include "reasons.h"
#include "stopsignals.h"

namespace nconvert {

// Every step depends on the ones before it.
std::string ConvertToPdf(const std::string& inputPath, const std::string& outputPath,
                         std::vector<std::string>& warnings) {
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

    InterpreterOutcome outcome =
        RunInterpreterProcess({input.descriptor(), output.folderDescriptor(), output.partialName(),
                               output.partialDescriptor(), temp.path(), LimitsFromEnvironment(),
                               ReadDocumentHeader(input.descriptor())});
    std::string reason = outcome.failure;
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
    if (!reason.empty()) {
        return reason;
    }
    reason = output.Commit();
    if (reason.empty()) {
        warnings = std::move(outcome.warnings);
    }
    return reason;
}

int ConvertFile(const std::string& input, const std::string& output) {
    std::vector<std::string> warnings;
    const std::string reason = ConvertToPdf(input, output, warnings);
    const int exitCode = reason.empty() ? 0 : ReportFailure(input, reason);
    for (const std::string& warning : warnings) {
        ReportWarning(input, warning);
    }
    // Everything is cleaned up by now; a stop signal still ends nconvert as it asked.
    EndByReceivedStopSignal();
    return exitCode;
}

}  // namespace nconvert
