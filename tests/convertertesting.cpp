#include "tests/convertertesting.h"

#include <signal.h>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include "tests/testsupport.h"

namespace convertertesting {

namespace {

void PrepareProcess(QProcess& process, const QStringList& environment,
                    const QString& workingDirectory) {
    QProcessEnvironment settings = QProcessEnvironment::systemEnvironment();
    for (const QString& setting : environment) {
        const qsizetype equals = setting.indexOf(u'=');
        settings.insert(setting.left(equals), setting.mid(equals + 1));
    }
    process.setProcessEnvironment(settings);
    process.setWorkingDirectory(workingDirectory);
    // The stop signals as a terminal or a session would deliver them, also when the tests
    // themselves were started with some of them ignored.
    process.setChildProcessModifier([] {
        for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
            ::signal(signal, SIG_DFL);
        }
    });
}

QStringList ConversionArguments(const QString& output, const QString& input) {
    return {"-multi", "-out", "pdf", "-o", output, input};
}

Outcome Collect(QProcess& process) {
    Outcome outcome;
    if (!process.waitForFinished(kHangLimitMs)) {
        outcome.hung = true;
        process.kill();
        process.waitForFinished(-1);
    }
    outcome.crashed = !outcome.hung && process.exitStatus() == QProcess::CrashExit;
    outcome.exitCode = outcome.hung || outcome.crashed ? -1 : process.exitCode();
    outcome.standardError = process.readAllStandardError();
    return outcome;
}

}  // namespace

QStringList Outcome::lines() const {
    return QString::fromLocal8Bit(standardError).split(u'\n', Qt::SkipEmptyParts);
}

Outcome Convert(const QString& output, const QString& input, const QStringList& environment,
                const QString& workingDirectory) {
    QProcess process;
    PrepareProcess(process, environment, workingDirectory);
    process.start(testsupport::NconvertPath(), ConversionArguments(output, input));
    return Collect(process);
}

RunningConversion::RunningConversion(const QString& output, const QString& input,
                                     const QStringList& environment) {
    PrepareProcess(process_, environment, {});
    process_.start(testsupport::NconvertPath(), ConversionArguments(output, input));
    process_.waitForStarted(-1);
}

RunningConversion::~RunningConversion() {
    // An interpreter left behind by a faulty nconvert; the name guards against a reused id.
    for (qint64 child : seenChildren_) {
        QFile name(QStringLiteral("/proc/%1/comm").arg(child));
        if (!ProcessGone(child) && name.open(QIODevice::ReadOnly) &&
            name.readAll().trimmed() == "nconvert") {
            ::kill(pid_t(child), SIGKILL);
        }
    }
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(-1);
    }
}

qint64 RunningConversion::interpreterPid() {
    QList<qint64> children;
    WaitFor([&] {
        children = ChildProcesses(pid());
        return !children.isEmpty() || process_.state() == QProcess::NotRunning;
    });
    seenChildren_ += children;
    return children.isEmpty() ? 0 : children.first();
}

Outcome RunningConversion::finish() {
    return Collect(process_);
}

QList<qint64> ChildProcesses(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QList<qint64> children;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& id : file.readAll().split(' ')) {
            if (!id.trimmed().isEmpty()) {
                children << id.trimmed().toLongLong();
            }
        }
    }
    return children;
}

bool ProcessGone(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return true;
    }
    // "pid (name) state ...": the state follows the last ")".
    const QByteArray stat = file.readAll();
    const qsizetype end = stat.lastIndexOf(')');
    return end < 0 || stat.mid(end + 2, 1) == "Z";
}

bool WaitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > kHangLimitMs) {
            return false;
        }
        QThread::msleep(5);
    }
    return true;
}

QStringList PartialFiles(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, {".nconvert-*"}, QDir::AllEntries | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        found << it.next();
    }
    return found;
}

QList<PdfFont> PdfFonts(const QString& pdfPath) {
    const testsupport::ProcessResult result = testsupport::Run("pdffonts", {pdfPath});
    QList<PdfFont> fonts;
    bool pastRule = false;
    for (const QString& line : QString::fromUtf8(result.standardOutput).split(u'\n')) {
        // "name type encoding emb sub uni object-number generation"; a type may hold a space.
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        if (pastRule && fields.size() >= 7) {
            fonts.append({fields.first(), fields[fields.size() - 5] == "yes"});
        }
        pastRule = pastRule || line.startsWith("----");
    }
    return fonts;
}

QSize FirstPageShownSize(const QString& pdfPath) {
    QTemporaryDir dir;
    const QString prefix = dir.filePath("page");
    testsupport::Run("pdftoppm",
                     {"-r", "10", "-f", "1", "-l", "1", "-png", "-singlefile", pdfPath, prefix});
    return QImage(prefix + ".png").size();
}

}  // namespace convertertesting
