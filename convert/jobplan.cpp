/*
 * Builds one job's PDF path and the converter's call for it, both as one quoted text and as the
 * argument list the process is started with.
 */
#include "convert/jobplan.h"

#include "shell/pathhelpers.h"

namespace jobplan {

QString OutputPath(const QString& input, Destination destination, const QString& outputFolder) {
    const QString pdfName =
        paths::NameWithoutExtension(paths::FileNameOf(input)) + QStringLiteral(".pdf");
    const QString folder =
        destination == Destination::OutputFolder ? outputFolder : paths::FolderOf(input);
    // Backslashes are normalised after joining, so they are replaced in the folder part as well as
    // in the name.
    return paths::NormalizeBackslashes(paths::JoinPath(folder, pdfName));
}

QString CommandLineText(const QString& converter, const QString& output, const QString& input) {
    const QChar quote = u'"';
    // The options come in the same order as in ConverterArguments, so both forms describe one
    // call.
    return quote + converter + quote + QStringLiteral(" -multi -out pdf -o ") + quote + output +
           quote + u' ' + quote + input + quote;
}

QStringList ConverterArguments(const QString& output, const QString& input) {
    return {QStringLiteral("-multi"),
            QStringLiteral("-out"),
            QStringLiteral("pdf"),
            QStringLiteral("-o"),
            output,
            input};
}

}  // namespace jobplan
