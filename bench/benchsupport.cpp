/*
 * Provides the helpers the benchmark stages share: timing, medians, running processes and this
 * program's child modes, building inputs from the samples, and driving the window through a
 * conversion run. WindowRun builds a BenchWindow, starts the desktop's clock, clicks the start
 * button and returns the time of the final message, so its figure covers only the run.
 */
#include "bench/benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>

#include "app/form1.h"
#include "bench/benchdesktop.h"
#include "joblist/joblistview.h"

namespace bench {

// Sorts its own copy of the values. An odd count gives the middle value and an even count the mean
// of the two middle ones: {4, 1, 3, 2} sorts to 1, 2, 3, 4 and gives 2.5. At least one value is
// required.
double Median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Milliseconds(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    // Dividing nanoseconds by 1e6 keeps fractions of a millisecond: 1,500,000 ns gives 1.5 ms.
    return timer.nsecsElapsed() / 1e6;
}

void RunQuietly(const QString& program, const QStringList& arguments) {
    QProcess process;
    // Output and errors go to the null device and the exit status is not read, so only the elapsed
    // time matters.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    // A timeout of -1 waits without limit.
    process.waitForFinished(-1);
}

QByteArray ChildOutput(const QStringList& arguments) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    return child.readAllStandardOutput();
}

double ChildFigure(const QStringList& arguments) {
    // trimmed drops the newline the child prints; output that is no number reads as 0.
    return ChildOutput(arguments).trimmed().toDouble();
}

QStringList SampleFiles() {
    QStringList files;
    // Takes only the regular files at the top of the samples folder, sorted by name, so every run
    // sees them in the same order.
    for (const QString& name : QDir(kSamples).entryList(QDir::Files, QDir::Name)) {
        files << kSamples + u'/' + name;
    }
    return files;
}

QString PdfNextTo(const QString& file) {
    // Cuts at the last dot, so "/a/b.c/x.ps" gives "/a/b.c/x.pdf". A name with no dot keeps its
    // whole name, because left(-1) returns the full string: "x" gives "x.pdf".
    return file.left(file.lastIndexOf(u'.')) + QStringLiteral(".pdf");
}

QString WriteEngineRequests(const QString& folder, const QStringList& files) {
    const QString requests = folder + QStringLiteral("/requests");
    QFile file(requests);
    file.open(QIODevice::WriteOnly);
    for (const QString& input : files) {
        // Each request is three NUL-terminated fields: the input, its PDF, and the input again as
        // its id, with requests written back to back.
        file.write(QFile::encodeName(input) + '\0' + QFile::encodeName(PdfNextTo(input)) + '\0' +
                   QFile::encodeName(input) + '\0');
    }
    return requests;
}

QStringList MakeBatch(const QString& folder, int count) {
    const QStringList samples = SampleFiles();
    QStringList files;
    for (int i = 0; i < count; ++i) {
        // The samples are reused in turn: with 3 samples, i = 0..4 use samples 0, 1, 2, 0, 1. The
        // two-digit zero-padded index keeps the names unique and in order, as in "03 name.ps".
        const QFileInfo sample(samples[i % samples.size()]);
        const QString path = folder + QStringLiteral("/%1 %2.%3")
                                          .arg(i, 2, 10, QChar('0'))
                                          .arg(sample.baseName(), sample.suffix());
        // QFile::copy does not overwrite, so a file already at path is left as it is.
        QFile::copy(sample.filePath(), path);
        files << path;
    }
    return files;
}

QStringList MakeCorpus(const QString& kind, const QString& folder) {
    QProcess maker;
    maker.start(QStringLiteral(SOURCE_DIR "/bench/make-corpus.sh"), {kind, folder});
    // A script that fails to start, crashes or exits with a non-zero status aborts the benchmark
    // with its error output.
    if (!maker.waitForFinished(-1) || maker.exitCode() != 0) {
        qFatal("bench/make-corpus.sh %s failed: %s", qPrintable(kind),
               maker.readAllStandardError().constData());
    }
    return PostScriptFilesIn(folder);
}

QStringList PostScriptFilesIn(const QString& folder) {
    QStringList files;
    for (const QString& name : QDir(folder).entryList({"*.ps", "*.eps"}, QDir::Files, QDir::Name)) {
        files << folder + u'/' + name;
    }
    return files;
}

double ParallelGs(const QStringList& files, int jobs) {
    // parallel replaces {} with each file and {.} with the file minus its extension, so each PDF
    // lands beside its input; the files follow ":::" as parallel's input list.
    const QStringList arguments =
        QStringList{"--will-cite", "-j",        QString::number(jobs), "gs", "-q",      "-dSAFER",
                    "-dBATCH",     "-dNOPAUSE", "-sDEVICE=pdfwrite",   "-o", "{.}.pdf", "{}",
                    ":::"} +
        files;
    return Milliseconds([&] { RunQuietly("parallel", arguments); });
}

void RemovePdfs(const QString& folder) {
    for (const QString& pdf : QDir(folder).entryList({"*.pdf"}, QDir::Files)) {
        QFile::remove(folder + u'/' + pdf);
    }
}

BenchWindow::BenchWindow(const QStringList& files) {
    window.Form_Load();
    window.show();
    window.Option2->setChecked(true);
    window.ListView1->jobs().append(files);
}

double WindowRun(const QStringList& files) {
    BenchWindow bench(files);
    BenchDesktop& desktop = bench.desktop;
    desktop.clock.start();
    QTest::mouseClick(bench.window.PushButton2, Qt::LeftButton);
    // The message must match exactly, \r characters included, with singular wording for one file.
    // Any other text aborts the benchmark.
    const QString clean =
        files.size() == 1 ? QStringLiteral("Done.\r\r1 PDF was written next to the originals.")
                          : QStringLiteral("Done.\r\r%1 PDFs were written next to the originals.")
                                .arg(files.size());
    if (desktop.lastMessage != clean) {
        qFatal("conversion run failed: %s", qPrintable(desktop.lastMessage));
    }
    // messageAt counts from clock.start() just before the click, so the result runs from the press
    // to the last message.
    return desktop.messageAt / 1e6;
}

double ShellLoop(const QString& body, const QStringList& files) {
    // With "sh" as $0, the files become the positional parameters that "for f;" walks, so body
    // runs once per file as "$f".
    QStringList arguments{"-c", "for f; do " + body + "; done", "sh"};
    return Milliseconds([&] { RunQuietly("sh", arguments + files); });
}

}  // namespace bench
