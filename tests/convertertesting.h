#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

#include "convert/jobdispatcher.h"
#include "converter/engineprotocol.h"

// Running the real nconvert from tests, with a guard against hangs: a run that does not end
// within kHangLimitMs is killed and reported as hung, so a fault fails its test instead of
// stopping the whole suite.
namespace convertertesting {

inline constexpr int kHangLimitMs = 60 * 1000;

struct Outcome {
    bool hung = false;
    bool crashed = false;  // ended by a signal
    int exitCode = -1;
    QByteArray standardError;
    QStringList lines() const;
};

// nconvert -multi -out pdf -o OUTPUT INPUT, waited for.
Outcome Convert(const QString& output, const QString& input, const QStringList& environment = {},
                const QString& workingDirectory = {});

// A conversion left running, for tests that act while it is under way. Whatever is still
// running when it goes (nconvert, its interpreter) is killed.
class RunningConversion {
public:
    RunningConversion(const QString& output, const QString& input,
                      const QStringList& environment = {});
    ~RunningConversion();

    qint64 pid() const { return process_.processId(); }
    // The interpreter's process once it has started (waited for); 0 if it never does.
    qint64 interpreterPid();
    Outcome finish();

private:
    QProcess process_;
    QList<qint64> seenChildren_;
};

// One answer of the batch engine.
struct EngineResult {
    QString id;
    int exitCode = -1;
    // Why the job failed; None after a success.
    nconvert::ReasonKind kind = nconvert::ReasonKind::None;
    // The reason after a failure, the warnings after a success.
    QStringList lines;
};

// nconvert --batch, driven the way a caller drives it: requests in, results out, each waited
// for at most kHangLimitMs. Whatever is still running when it goes is killed.
class RunningEngine {
public:
    explicit RunningEngine(int jobs, const QStringList& environment = {});
    ~RunningEngine();

    qint64 pid() const { return process_.processId(); }
    // The greeting's fields ("nconvert-engine", the version, the jobs at once), waited for
    // once; empty when none came.
    QList<QByteArray> greeting();
    void submit(const QString& id, const QString& output, const QString& input);
    void closeInput() { process_.closeWriteChannel(); }
    // The next result in the order they come; a result with exitCode -1 when none came.
    EngineResult next();
    // The next count results, by id.
    QMap<QString, EngineResult> take(int count);
    // Waits for the engine to end; crashed means it ended by a signal, then in exitCode.
    Outcome finish();

private:
    bool field(QByteArray& value);
    // Waits until the bytes received hold one more whole result, read by the converter's own
    // protocol code; false when none came or what came is no result.
    bool wholeResult(std::string& id, nconvert::JobOutcome& outcome);

    QProcess process_;
    QByteArray received_;
    QList<QByteArray> greeting_;
    bool greeted_ = false;
};

// The child processes of pid, from /proc.
QList<qint64> ChildProcesses(qint64 pid);
// No such process, or only its zombie.
bool ProcessGone(qint64 pid);
// Polls until condition holds; false when it still does not after kHangLimitMs.
bool WaitFor(const std::function<bool()>& condition);
// The hidden partial files ".nconvert-*" anywhere below folder.
QStringList PartialFiles(const QString& folder);

// The rows of a QtTest data table over the signals that stop the converter: columns "signal"
// (the number) and "name" (as its messages name it).
void AddStopSignalRows();

// What differs between two conversions of the same file whatever converts it: the dates and
// the document's ids, each replaced by "(left out)". The rest must match byte for byte.
QByteArray WithoutDatesAndIds(const QByteArray& pdf);

// Files of every kind the converter meets, by name: the samples, files that convert, files
// that fail, one that never ends (run it with a low NCONVERT_CPU_SECONDS), and documents that
// try to reach sharedFolder (read, write, delete, run a command), where a file "victim" lies.
QList<QPair<QString, QByteArray>> EngineCases(const QString& sharedFolder);

// The fonts pdffonts lists for the PDF, and whether each is embedded.
struct PdfFont {
    QString name;
    bool embedded = false;
};
QList<PdfFont> PdfFonts(const QString& pdfPath);

// The size in pixels of the PDF's first page as a viewer shows it (rendered by pdftoppm at
// 10 dpi, the page's rotation applied); empty when it cannot be rendered.
QSize FirstPageShownSize(const QString& pdfPath);

// A stand-in for a converter left in the temporary folder by an older program: it converts
// single files (through the real one) and knows nothing of a batch mode. Made in folder.
QString SingleFileOnlyConverter(const QTemporaryDir& folder);

// Drives the dispatcher as a run does, until condition holds; false when it still does not
// after the hang limit (a fault, not a slow machine).
bool PollUntil(JobDispatcher& dispatcher, QList<JobDispatcher::Finished>& finished,
               const std::function<bool()>& condition);

// Sends each job (output, input) as soon as the dispatcher lets it, then waits for every job
// to end; the jobs' ends in list order.
QList<JobDispatcher::Finished> RunJobs(JobDispatcher& dispatcher,
                                       const QList<QPair<QString, QString>>& jobs);

}  // namespace convertertesting
