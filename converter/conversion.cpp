#include "conversion.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "descriptorio.h"
#include "disktrouble.h"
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

namespace {

// Every step depends on the ones before it.
Reason Convert(const std::string& inputPath, const std::string& outputPath,
               const HeaderWatcher& headerRead, std::vector<std::string>& warnings) {
    const InputFile input(inputPath);
    if (!input.failure().empty()) {
        return input.failure();
    }
    OutputTarget output(outputPath);
    if (!output.failure().empty()) {
        return output.failure();
    }
    if (output.Names(input.info())) {
        return {ReasonKind::OutputIsInput, "the output would replace the input itself", {}};
    }
    if (!output.CreatePartial()) {
        return output.failure();
    }
    const PrivateTempFolder temp;
    if (temp.path().empty()) {
        return {ReasonKind::NoTemporaryFolder, "cannot make a temporary folder", {}};
    }
    if (const int signal = ReceivedStopSignal()) {
        return StopReason(signal);
    }

    const DocumentHeader header = ReadDocumentHeader(input.descriptor());
    if (headerRead) {
        headerRead(header);
    }
    InterpreterOutcome outcome = RunInterpreterProcess(
        {input.descriptor(), output.folderDescriptor(), output.partialName(),
         output.partialDescriptor(), temp.path(), LimitsFromEnvironment(), header});
    Reason reason = outcome.failure;
    if (reason.empty()) {
        reason = VerifyWrittenPdf(output.partialDescriptor());
    } else if (reason.kind == ReasonKind::ProgramError && reason.subject == "ioerror") {
        // The interpreter saw a write fail; a full disk under the PDF is the likeliest cause.
        reason = ExplainWriteFailure(output.partialDescriptor(), reason);
    }
    if (const int signal = ReceivedStopSignal()) {
        return StopReason(signal);
    }
    // What the disks did explains what the interpreter made of it.
    if (Reason change = InputChange(input.descriptor(), input.info()); !change.empty()) {
        return change;
    }
    reason = ExplainDocumentFailure(reason, input.descriptor());
    // A folder that went away explains whatever went wrong with the writing after it.
    if (Reason change = output.FolderChange(); !change.empty()) {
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

bool ResultWantedOnStdout() {
    const char* wanted = std::getenv(kResultOnStdoutVariable);
    return wanted != nullptr && std::string(wanted) == "1";
}

}  // namespace

JobOutcome ConvertToPdf(const std::string& inputPath, const std::string& outputPath,
                        const HeaderWatcher& headerRead) {
    JobOutcome outcome;
    outcome.failure = Convert(inputPath, outputPath, headerRead, outcome.warnings);
    return outcome;
}

int ConvertFile(const std::string& input, const std::string& output) {
    const JobOutcome outcome = ConvertToPdf(input, output);
    if (!outcome.converted()) {
        ReportFailure(input, outcome.failure.text);
    }
    for (const std::string& warning : outcome.warnings) {
        ReportWarning(input, warning);
    }
    if (ResultWantedOnStdout()) {
        WriteAll(STDOUT_FILENO, EncodeOutcome(outcome));
    }
    // Everything is cleaned up by now; a stop signal still ends nconvert as it asked.
    EndByReceivedStopSignal();
    return outcome.exitCode();
}

}  // namespace nconvert
