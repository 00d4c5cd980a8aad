#include "convert/runreport.h"

QString RunReport::message() const {
    QString text = QStringLiteral("Done.");
    if (!failures.isEmpty()) {
        text += QStringLiteral("\r\r%1 of %2 files could not be converted.")
                    .arg(failures.size())
                    .arg(jobCount);
    }
    if (!warned.isEmpty()) {
        text +=
            warned.size() == 1
                ? QStringLiteral("\r\r1 file was converted with warnings.")
                : QStringLiteral("\r\r%1 files were converted with warnings.").arg(warned.size());
    }
    if (!replacements.isEmpty()) {
        text +=
            replacements.size() == 1
                ? QStringLiteral(
                      "\r\r1 PDF was replaced by the PDF of a later file with the same name.")
                : QStringLiteral(
                      "\r\r%1 PDFs were replaced by the PDFs of later files with the same name.")
                      .arg(replacements.size());
    }
    if (!allWell()) {
        text += QStringLiteral("\r\rShow Details lists each file.");
    }
    return text;
}

QString RunReport::details() const {
    QStringList paragraphs;
    for (const FailedJob& failure : failures) {
        paragraphs
            << QStringLiteral("Not converted: %1\n    %2").arg(failure.input, failure.reason);
    }
    for (const WarnedJob& job : warned) {
        paragraphs << QStringLiteral("Converted with warnings: %1\n    %2")
                          .arg(job.input, job.warnings.join(QStringLiteral("\n    ")));
    }
    for (const Replacement& replacement : replacements) {
        paragraphs << QStringLiteral("Replaced: %1\n    first from %2\n    then from %3")
                          .arg(replacement.output, replacement.earlierInput,
                               replacement.laterInput);
    }
    return paragraphs.join(QStringLiteral("\n\n"));
}
