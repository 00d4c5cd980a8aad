#include "convert/plainreasons.h"

#include <QList>
#include <QRegularExpression>

namespace {

struct PlainWords {
    // Matched against the whole reason; %1 in the words takes the pattern's first group.
    const char* pattern;
    const char* words;
};

// The first row that matches wins, so specific rows come before the general ones below them.
const PlainWords kPlainReasons[] = {
    // Errors of the PostScript interpreter, "/name in operator".
    {R"(/syntaxerror\b.*)", "not PostScript, or damaged (syntax error)"},
    {R"(/undefined in .*)", "not PostScript, or damaged (unknown command)"},
    {R"(/invalidfileaccess\b.*)", "it tried to read or write other files, which is not allowed"},
    {R"(/VMerror\b.*)", "it needs more memory than the converter has"},
    {R"(/(\w+)\b.*)", "the PostScript program stopped with an error (%1)"},
    // The input file.
    {R"(the file is empty)", "the file is empty"},
    {R"(is not a regular file)", "it is not a file but a folder, device or pipe"},
    {R"(cannot read the file: No such file or directory)", "the file no longer exists"},
    {R"(cannot read the file: Permission denied)", "no permission to read the file"},
    {R"(cannot read the file: .*)", "the file cannot be read"},
    // The output folder and the PDF.
    {R"(cannot write into (.+): Permission denied)", "no permission to write in %1"},
    {R"(cannot write into (.+): No such file or directory)", "the folder %1 does not exist"},
    {R"(cannot write into (.+): Read-only file system)", "%1 is on a read-only disk"},
    {R"(cannot write .*: No space left on device)", "the disk is full"},
    {R"(cannot write .*: Disk quota exceeded)", "your disk quota is used up"},
    {R"(cannot write into (.+): .*)", "cannot write in %1"},
    {R"(cannot write .+: it names a folder, not a file)", "a folder has the name its PDF needs"},
    {R"(the output folder (.+) was moved or removed during the conversion)",
     "the folder %1 was moved or removed while the file was converted"},
    {R"(the output would replace the input itself)", "its PDF would replace the file itself"},
    {R"(the PDF was left incomplete|the PDF is empty)", "the PDF came out incomplete"},
    {R"(the PDF was written, but the folder could not be saved to disk: .*)",
     "the PDF was written but may not be safely on disk"},
    // The limits one conversion keeps to.
    {R"(stopped after (\d+) s of processing time)", "it took too long (more than %1 s)"},
    {R"(stopped: it needed more than (\d+) MB of memory)",
     "it needed too much memory (more than %1 MB)"},
    {R"(stopped: a file it wrote reached the (\d+) MB limit)", "its PDF grew too large (%1 MB)"},
    // The converter itself.
    {R"(the interpreter was ended by signal .*|stopped by signal .*)",
     "the conversion was ended from outside"},
    {R"(cannot start the conversion: .*|cannot start the PostScript interpreter)",
     "the converter could not start"},
    {R"(cannot make a temporary folder)", "the converter could not make its temporary folder"},
    // The walls around a conversion.
    {R"(this system cannot wall the conversion off from other files .*)",
     "this computer cannot wall the conversion off from your other files, and "
     "NCONVERT_REQUIRE_CONFINEMENT=1 forbids converting without that"},
    {R"(cannot confine the conversion: .*)",
     "the converter could not wall the conversion off from your other files"},
    {R"(the interpreter (failed|stopped) with code \d+)", "the converter failed"},
};

struct CompiledRow {
    QRegularExpression pattern;
    QString words;
};

// The table's patterns, compiled once: a run with many failures asks for each of them.
const QList<CompiledRow>& CompiledReasons() {
    static const QList<CompiledRow> rows = [] {
        QList<CompiledRow> compiled;
        for (const PlainWords& row : kPlainReasons) {
            compiled.append({QRegularExpression(QRegularExpression::anchoredPattern(
                                                    QString::fromUtf8(row.pattern)),
                                                QRegularExpression::DotMatchesEverythingOption),
                             QString::fromUtf8(row.words)});
        }
        return compiled;
    }();
    return rows;
}

}  // namespace

QString PlainReason(const QString& converterReason) {
    for (const CompiledRow& row : CompiledReasons()) {
        const QRegularExpressionMatch match = row.pattern.match(converterReason);
        if (match.hasMatch()) {
            return row.words.contains(QStringLiteral("%1")) ? row.words.arg(match.captured(1))
                                                            : row.words;
        }
    }
    return converterReason;
}
