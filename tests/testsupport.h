#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {

// The converter the tests run: nconvert, or the one the environment variable
// NCONVERT_UNDER_TEST names in the program folder (nconvert-testing, whose system call filter
// kills a conversion at the first call it refuses, so that the converter's tests also show
// every call a conversion needs).
QString NconvertPath();

struct ProcessResult {
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};
ProcessResult Run(const QString& program, const QStringList& arguments,
                  const QStringList& extraEnvironment = {}, const QString& workingDirectory = {});

// The page count pdfinfo reads from the file, or -1 when it cannot read it.
int PdfPageCount(const QString& pdfPath);

void WriteFile(const QString& path, const QByteArray& content);
QByteArray ReadFile(const QString& path);

// A PostScript program of the given number of pages, each with a line of text.
QByteArray PostScriptPages(int pages);
// A program that never ends: it ends only by a limit or a stop.
inline const QByteArray kEndless = "%!PS\n{ 1 pop } loop\n";
// Pages that each keep the interpreter busy for a moment (about a tenth of a second), so that
// something can happen while a file converts.
QByteArray SlowPages(int pages);

// Every entry below the folder (hidden ones too), relative to it, sorted.
QStringList ListTree(const QString& folder);

// An environment variable set for a scope; what it was before (or its absence) comes back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    bool m_wasSet;
    QByteArray m_earlier;
};

}  // namespace testsupport
