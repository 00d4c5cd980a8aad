#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "app/form1.h"
#include "bench/benchdesktop.h"

// What the benchmark's parts share: the table's rows and ways of timing work.
namespace bench {

inline const QString kNconvert = QStringLiteral(PROGRAM_DIR "/nconvert");
inline const QString kSamples = QStringLiteral(PROGRAM_DIR "/Samples");

struct Row {
    QString figure;
    double value;
    double baseline;
    QString unit;
    QString baselineName;
    double limit;  // the ratio must stay at or below this (or below, when strict)
    bool strict = false;
    bool reportOnly = false;  // a figure to know, with no target
};

double Median(QList<double> values);
double Milliseconds(const std::function<void()>& work);
void RunQuietly(const QString& program, const QStringList& arguments);
// Runs this program in one of its child modes and returns what it prints.
QByteArray ChildOutput(const QStringList& arguments);
// The same, read as one number.
double ChildFigure(const QStringList& arguments);

QStringList SampleFiles();
// The PDF of file beside it: its name with ".pdf" for its extension.
QString PdfNextTo(const QString& file);
// A file in folder holding a request to the converter's batch engine for each file, its PDF
// beside it, the file's path for its id; returns its path.
QString WriteEngineRequests(const QString& folder, const QStringList& files);
// count copies of the samples in folder, named "NN name.ext".
QStringList MakeBatch(const QString& folder, int count);
// The documents bench/make-corpus.sh writes into folder: kind "small" (50 files of the kinds
// users convert) or "cmyk" (10 figures painted in CMYK).
QStringList MakeCorpus(const QString& kind, const QString& folder);
// The PostScript and EPS files in folder, by name.
QStringList PostScriptFilesIn(const QString& folder);
// Milliseconds GNU parallel takes to run gs once per file, jobs at once, each PDF beside its
// file.
double ParallelGs(const QStringList& files, int jobs);
void RemovePdfs(const QString& folder);
// The window, started and shown, set to write PDFs next to their files, with files in its list.
struct BenchWindow {
    explicit BenchWindow(const QStringList& files);
    BenchDesktop desktop;
    Form1 window{&desktop};
};
// Milliseconds from the press of "Start Converting To PDF" to the final message, for a run
// over files with the PDFs written next to them; every file must convert.
double WindowRun(const QStringList& files);
// Milliseconds of a shell loop running body for each file as "$f".
double ShellLoop(const QString& body, const QStringList& files);

}  // namespace bench
