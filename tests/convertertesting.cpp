#include "tests/convertertesting.h"

#include <signal.h>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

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

RunningEngine::RunningEngine(int jobs, const QStringList& environment) {
    PrepareProcess(process_, environment, {});
    process_.start(testsupport::NconvertPath(), {"--batch", "--jobs", QString::number(jobs)});
    process_.waitForStarted(-1);
}

RunningEngine::~RunningEngine() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(-1);
    }
}

// The next NUL-ended field of the engine's output, waiting for it if need be.
bool RunningEngine::field(QByteArray& value) {
    QElapsedTimer timer;
    timer.start();
    received_ += process_.readAllStandardOutput();
    while (!received_.contains('\0')) {
        const qint64 left = kHangLimitMs - timer.elapsed();
        const bool more = left > 0 && process_.waitForReadyRead(int(left));
        received_ += process_.readAllStandardOutput();
        if (!more && !received_.contains('\0')) {
            return false;
        }
    }
    const qsizetype end = received_.indexOf('\0');
    value = received_.left(end);
    received_.remove(0, end + 1);
    return true;
}

QList<QByteArray> RunningEngine::greeting() {
    while (!greeted_ && greeting_.size() < 3) {
        QByteArray value;
        if (!field(value)) {
            return {};
        }
        greeting_ << value;
    }
    greeted_ = true;
    return greeting_;
}

void RunningEngine::submit(const QString& id, const QString& output, const QString& input) {
    process_.write(id.toUtf8() + '\0' + QFile::encodeName(output) + '\0' +
                   QFile::encodeName(input) + '\0');
    process_.waitForBytesWritten(-1);
}

EngineResult RunningEngine::next() {
    EngineResult result;
    if (greeting().isEmpty()) {
        return result;
    }
    QByteArray id, code, count;
    if (!field(id) || !field(code) || !field(count)) {
        return result;
    }
    for (int line = 0; line < count.toInt(); ++line) {
        QByteArray text;
        if (!field(text)) {
            return result;
        }
        result.lines << QString::fromLocal8Bit(text);
    }
    result.id = QString::fromUtf8(id);
    result.exitCode = code.toInt();
    return result;
}

QMap<QString, EngineResult> RunningEngine::take(int count) {
    QMap<QString, EngineResult> results;
    for (int index = 0; index < count; ++index) {
        const EngineResult result = next();
        results.insert(result.id, result);
    }
    return results;
}

Outcome RunningEngine::finish() {
    process_.closeWriteChannel();
    Outcome outcome = Collect(process_);
    if (outcome.crashed) {
        outcome.exitCode = process_.exitCode();
    }
    return outcome;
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

void AddStopSignalRows() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::newRow("SIGTERM") << int(SIGTERM) << "SIGTERM";
    QTest::newRow("SIGHUP") << int(SIGHUP) << "SIGHUP";
    QTest::newRow("SIGINT") << int(SIGINT) << "SIGINT";
}

}  // namespace convertertesting
