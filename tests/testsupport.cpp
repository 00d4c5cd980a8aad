/*
 * Helpers shared by the tests: running an external program with extra environment settings and
 * collecting its output, counting PDF pages with pdfinfo, writing and reading files, generating
 * PostScript input, listing a folder tree, and setting an environment variable for one scope.
 */
#include "tests/testsupport.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace testsupport {

// The program under test sits in PROGRAM_DIR; NCONVERT_UNDER_TEST can name another binary there.
QString NconvertPath() {
    return QStringLiteral(PROGRAM_DIR "/") +
           qEnvironmentVariable("NCONVERT_UNDER_TEST", QStringLiteral("nconvert"));
}

// Extra settings are "NAME=value" strings split at the first '='; the call waits without a time
// limit, and a crash is returned as exit code -1.
ProcessResult Run(const QString& program, const QStringList& arguments,
                  const QStringList& extraEnvironment, const QString& workingDirectory) {
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& setting : extraEnvironment) {
        const qsizetype equals = setting.indexOf(u'=');
        environment.insert(setting.left(equals), setting.mid(equals + 1));
    }
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(-1);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

int PdfPageCount(const QString& pdfPath) {
    const ProcessResult result = Run(QStringLiteral("pdfinfo"), {pdfPath});
    // Multiline matching finds the "Pages:" line anywhere in pdfinfo's output.
    const auto match =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(result.standardOutput));
    // Returns -1 when pdfinfo fails or prints no page count.
    return result.exitCode == 0 && match.hasMatch() ? match.captured(1).toInt() : -1;
}

void WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    // A failed open or short write ends the whole test run via qFatal.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        qFatal("cannot write test file %s", qPrintable(path));
    }
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    // A missing or unreadable file yields an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray SlowPages(int pages) {
    QByteArray text = "%!PS\n";
    for (int page = 0; page < pages; ++page) {
        // Each page runs a PostScript busy loop before drawing one line, so every page takes
        // noticeable time to convert.
        text += "0 1 4000000 { pop } for 72 72 moveto 100 100 lineto stroke showpage\n";
    }
    return text;
}

QByteArray PostScriptPages(int pages) {
    QByteArray program = "%!PS\n/Helvetica findfont 24 scalefont setfont\n";
    for (int page = 1; page <= pages; ++page) {
        // Pages are labelled "Page 1", "Page 2" and so on in 24-point Helvetica.
        program += "72 700 moveto (Page " + QByteArray::number(page) + ") show showpage\n";
    }
    return program;
}

QStringList ListTree(const QString& folder) {
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // Paths are made relative by cutting the folder and one separator, so the folder must be
        // given without a trailing slash; hidden and system entries are included.
        entries << it.next().mid(folder.size() + 1);
    }
    entries.sort();
    return entries;
}

ScopedVariable::ScopedVariable(const char* name, const QByteArray& value)
    : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_earlier(qgetenv(name)) {
    qputenv(name, value);
}

ScopedVariable::~ScopedVariable() {
    if (m_wasSet) {
        qputenv(m_name, m_earlier);
    } else {
        qunsetenv(m_name);
    }
}

}  // namespace testsupport
