/*
 * Turns each way a job can end, whether an engine's outcome, a single process's exit code and
 * output, or a failure the run names itself, into one JobResult.
 */
#include "convert/jobresult.h"

namespace {

QString FromConverter(const std::string& text) {
    // The converter's text is taken in the local 8-bit encoding.
    return QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
}

}  // namespace

JobResult ConverterResult(const nconvert::JobOutcome& outcome) {
    JobResult result;
    result.converted = outcome.converted();
    result.kind = outcome.failure.kind;
    result.subject = FromConverter(outcome.failure.subject);
    result.reason = FromConverter(outcome.failure.text);
    for (const std::string& warning : outcome.warnings) {
        result.warnings << FromConverter(warning);
    }
    return result;
}

JobResult RunFailure(const QString& words) {
    JobResult result;
    result.reason = words;
    return result;
}

JobResult SingleProcessResult(int exitCode, const QByteArray& standardOutput,
                              const QString& errorLine) {
    nconvert::JobOutcome outcome;
    // The decoded outcome counts only when its own exit code matches the process's; an outcome
    // claiming 0 from a process that exited with 1 falls through to the exit-code rules below.
    if (nconvert::DecodeOutcome(
            std::string_view(standardOutput.constData(), size_t(standardOutput.size())), outcome) &&
        outcome.exitCode() == exitCode) {
        return ConverterResult(outcome);
    }
    // A converter that tells no outcome (one left in the temporary folder by an earlier
    // program, say) is taken at its exit code.
    if (exitCode == 0) {
        JobResult converted;
        converted.converted = true;
        return converted;
    }
    // Exit code 3 with no error line gives "the converter ended with code 3"; kind stays None, so
    // these words are shown as they are.
    return RunFailure(errorLine.isEmpty()
                          ? QStringLiteral("the converter ended with code %1").arg(exitCode)
                          : errorLine);
}
