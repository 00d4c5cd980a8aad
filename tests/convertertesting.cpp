/*
 * Test helpers that run the nconvert program as a child process and inspect what it leaves behind.
 * Convert runs one conversion to its end. RunningConversion and RunningEngine keep the process
 * running, so a test can look at its children or feed batch mode NUL-separated jobs; the batch
 * engine's three-field greeting is read before any result, from the same buffer. Every wait is
 * bounded by kHangLimitMs, after which a process is killed and reported as hung.
 */
#include "tests/convertertesting.h"

#include <signal.h>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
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
        // Each entry is split at its first "=", so "A=b=c" sets A to "b=c", and it replaces any
        // inherited value of the same name.
        settings.insert(setting.left(equals), setting.mid(equals + 1));
    }
    process.setProcessEnvironment(settings);
    process.setWorkingDirectory(workingDirectory);
    // The stop signals as a terminal or a session would deliver them, also when the tests
    // themselves were started with some of them ignored.
    process.setChildProcessModifier([] {
        // The modifier runs in the child before exec; ignored signals would stay ignored across
        // exec, so they are reset to their defaults here.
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
    // Waits at most kHangLimitMs; a process still running then is killed and reaped with an
    // unbounded wait, so no child outlives the call.
    if (!process.waitForFinished(kHangLimitMs)) {
        outcome.hung = true;
        process.kill();
        process.waitForFinished(-1);
    }
    outcome.crashed = !outcome.hung && process.exitStatus() == QProcess::CrashExit;
    // Hung and crashed runs report -1 instead of an exit code. Hung excludes crashed because the
    // kill above would otherwise read as a crash.
    outcome.exitCode = outcome.hung || outcome.crashed ? -1 : process.exitCode();
    outcome.standardError = process.readAllStandardError();
    return outcome;
}

// Bytes that are no PostScript at all.
QByteArray Garbage() {
    QByteArray bytes;
    for (int at = 0; at < 4096; ++at) {
        bytes += char((at * 167) ^ (at >> 3));
    }
    return bytes;
}

// A font of Helvetica's glyphs under a code of its own, so that only the glyph names tell the
// text; "Zhe" is known to the decoder start-up prepares, not to the writer by itself.
const QByteArray kGlyphNames =
    "%!PS\n/Helvetica findfont dup length dict begin\n"
    "{ 1 index /FID ne { def } { pop pop } ifelse } forall\n"
    "/Encoding 256 array 0 1 255 { 1 index exch /.notdef put } for\n"
    "dup 1 /eacute put dup 2 /Zhe put dup 3 /germandbls put def\n"
    "currentdict end /Coded exch definefont pop\n"
    "/Coded 24 selectfont 72 700 moveto <010203> show showpage\n";

}  // namespace

// What differs between two conversions of the same file whatever converts it: the dates (in
// the information dictionary and the XMP metadata) and the document's ids (the trailer's /ID,
// the XMP document and instance ids). The rest must match byte for byte.
QByteArray WithoutDatesAndIds(const QByteArray& pdf) {
    static const QRegularExpression patterns[] = {
        QRegularExpression(R"(/(CreationDate|ModDate)\s*\((\\.|[^\\)])*\))"),
        QRegularExpression(R"(<xmp:(CreateDate|ModifyDate|MetadataDate)>[^<]*<)"),
        QRegularExpression(R"(/ID\s*\[\s*(<[0-9A-Fa-f]*>|\((\\.|[^\\)])*\))\s*)"
                           R"((<[0-9A-Fa-f]*>|\((\\.|[^\\)])*\))\s*\])"),
        QRegularExpression(R"(uuid:[0-9A-Fa-f-]+)"),
    };
    // Latin-1 maps each byte to one character and back, so binary streams pass through unchanged
    // around the replaced text.
    QString text = QString::fromLatin1(pdf);
    for (const QRegularExpression& pattern : patterns) {
        // Each whole match, key included, becomes "(left out)": "/ModDate (x)" turns into "(left
        // out)", so two files compare equal whatever values they held.
        text.replace(pattern, QStringLiteral("(left out)"));
    }
    return text.toLatin1();
}

QList<QPair<QString, QByteArray>> EngineCases(const QString& sharedFolder) {
    // The shared folder in file-name encoding, spliced into the cases that ask the interpreter to
    // create or delete a file or open a pipe, so a test can look in that folder afterwards.
    const QByteArray s = QFile::encodeName(sharedFolder);
    QList<QPair<QString, QByteArray>> cases;
    for (const QString& name : QDir(SOURCE_DIR "/samples").entryList(QDir::Files)) {
        cases.append({name, testsupport::ReadFile(SOURCE_DIR "/samples/" + name)});
    }
    cases += {
        {"three pages.ps", testsupport::PostScriptPages(3)},
        {"glyph names.ps", kGlyphNames},
        {"stated pages.ps",
         "%!PS-Adobe-3.0\n%%Pages: 4\n%%EndComments\n" + testsupport::PostScriptPages(1)},
        {"missing font.ps", "%!PS\n/NoSuchFont 20 selectfont 72 700 moveto (x) show showpage\n"},
        {"blank.ps", "%!PS\nshowpage\n"},
        {"no showpage.ps", "%!PS\n100 100 moveto 300 300 lineto stroke\n"},
        {"own size.ps", "%!PS\n<< /PageSize [200 300] >> setpagedevice showpage\n"},
        {"null device.ps",
         "%!PS\nnulldevice << /PageSize [300 300] >> setpagedevice\n"
         "/Helvetica 20 selectfont 50 50 moveto (hello) show showpage\n"},
        {"back to the start.ps",
         "%!PS\ngrestoreall initgraphics /Helvetica 20 selectfont\n"
         "72 700 moveto (after) show showpage\n"},
        {"figure.eps",
         "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 20 210 120\n"
         "10 20 200 100 rectfill\n"},
        // Ways a document leaves the interpreter other than it found it at its end.
        {"other device.ps",
         "%!PS\n/Helvetica 20 selectfont 72 700 moveto (one) show showpage\n"
         "/bbox finddevice setdevice 72 600 moveto (two) show showpage\n"},
        {"copied writer.ps",
         "%!PS\n/Helvetica 20 selectfont 72 700 moveto (one) show showpage\n"
         "currentdevice copydevice setdevice\n"
         "/Helvetica 20 selectfont 72 600 moveto (two) show showpage\n"},
        {"own page end.ps",
         "%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\n<< /EndPage { pop pop true } >> "
         "setpagedevice\n/Helvetica 20 selectfont 72 700 moveto (one) show showpage\n"},
        {"linearised.ps",
         "%!PS\n<< /FastWebView true >> setpagedevice\n"
         "/Helvetica 20 selectfont 72 700 moveto (one) show showpage\n"},
        {"drawn after the last page.ps",
         "%!PS\n/Helvetica 20 selectfont 72 700 moveto (one) show showpage\n"
         "72 600 moveto (after) show\n"},
        {"open save.ps",
         "%!PS\n/Helvetica 20 selectfont 72 700 moveto (one) show showpage\n"
         "save pop 72 600 moveto (two) show showpage\n"},
        {"fails half-way.ps",
         "%!PS\n/Helvetica 20 selectfont 72 700 moveto (one) show showpage\n"
         "72 600 moveto (two) show showpage nosuchcommand\n"},
        {"quits.ps", "%!PS\n/Helvetica 20 selectfont 72 700 moveto (one) show showpage quit\n"},
        // Every family of colours, the engine's prepared transforms among them; the figure
        // that says it paints in CMYK has the engine prepare CMYK's for the jobs after it.
        {"colours.ps",
         "%!PS\n0.5 setgray 0 0 100 100 rectfill 1 0 0 setrgbcolor 100 0 100 100 rectfill\n"
         "0 1 0 0 setcmykcolor 200 0 100 100 rectfill showpage\n"},
        {"cmyk figure.eps",
         "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\n"
         "%%DocumentProcessColors: Cyan Magenta Yellow Black\n%%EndComments\n"
         "0.2 0.7 0 0.1 setcmykcolor 0 0 200 100 rectfill\n"},
        {"cmyk after.ps", "%!PS\n0 0.5 1 0 setcmykcolor 0 0 300 300 rectfill showpage\n"},
        {"syntax.ps", "%!PS\n/a { (unclosed\n"},
        {"truncated.ps", testsupport::PostScriptPages(3).left(150)},
        {"garbage.ps", Garbage()},
        {"empty.ps", ""},
        {"nothing drawn.ps", QByteArray(100, '\0')},
        {"endless.ps", "%!PS\n{ 1 pop } loop\n"},
        // Fails with no error of the interpreter's, so its reason is the line it printed,
        // which holds a NUL byte.
        {"nul in its reason.ps", "%!PS\n(said\\000more\\n) print flush 0 1 .quit\n"},
        {"passwd.ps", "%!PS\n(/etc/passwd) (r) file 99 string readstring pop pop showpage\n"},
        {"write.ps", "%!PS\n(" + s + "/planted) (w) file closefile showpage\n"},
        {"delete.ps", "%!PS\n(" + s + "/victim) deletefile showpage\n"},
        {"pipe.ps", "%!PS\n(%pipe%touch " + s + "/planted) (w) file closefile showpage\n"},
    };
    return cases;
}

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
    // Waits without limit for the start, so the process exists before interpreterPid looks for its
    // children.
    process_.waitForStarted(-1);
}

RunningConversion::~RunningConversion() {
    // An interpreter left behind by a faulty nconvert; the name guards against a reused id.
    for (qint64 child : seenChildren_) {
        // Only children recorded by interpreterPid are checked. One still alive (not a zombie) and
        // named "nconvert" is killed; a reused id under another name is left alone.
        QFile name(QStringLiteral("/proc/%1/comm").arg(child));
        if (!ProcessGone(child) && name.open(QIODevice::ReadOnly) &&
            name.readAll().trimmed() == "nconvert") {
            ::kill(pid_t(child), SIGKILL);
        }
    }
    // The conversion itself is killed last if it is still running, then reaped so no zombie stays.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(-1);
    }
}

qint64 RunningConversion::interpreterPid() {
    QList<qint64> children;
    // Polls /proc until a child appears or the process has ended, for at most kHangLimitMs; either
    // way, the list from the last poll is used.
    WaitFor([&] {
        children = ChildProcesses(pid());
        return !children.isEmpty() || process_.state() == QProcess::NotRunning;
    });
    seenChildren_ += children;
    // Returns 0 when no child was seen, otherwise the first one listed; all of them are remembered
    // for the destructor.
    return children.isEmpty() ? 0 : children.first();
}

Outcome RunningConversion::finish() {
    return Collect(process_);
}

RunningEngine::RunningEngine(int jobs, const QStringList& environment) {
    PrepareProcess(process_, environment, {});
    // Batch mode reads jobs from standard input and answers with NUL-ended fields on standard
    // output.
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
    // Bytes left from an earlier call are searched first, so several fields that arrived together
    // are handed out one per call.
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
    // The field and its NUL are removed: with "a\0b" buffered, value becomes "a" and "b" stays for
    // the next call.
    received_.remove(0, end + 1);
    return true;
}

QList<QByteArray> RunningEngine::greeting() {
    // Exactly three fields are read, once; a timeout keeps the fields read so far, and a later
    // call continues from there.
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
    // One job is three NUL-ended fields: the id in UTF-8, then the output and input paths in
    // file-name encoding.
    process_.write(id.toUtf8() + '\0' + QFile::encodeName(output) + '\0' +
                   QFile::encodeName(input) + '\0');
    process_.waitForBytesWritten(-1);
}

bool RunningEngine::wholeResult(std::string& id, nconvert::JobOutcome& outcome) {
    QElapsedTimer timer;
    timer.start();
    while (true) {
        received_ += process_.readAllStandardOutput();
        size_t used = 0;
        // The whole buffer is offered each time; used tells how many bytes the decoded result
        // took, and only those are removed, so any following result stays in place.
        const nconvert::Decoded decoded = nconvert::DecodeResult(
            std::string_view(received_.constData(), size_t(received_.size())), used, id, outcome);
        if (decoded == nconvert::Decoded::Whole) {
            received_.remove(0, qsizetype(used));
            return true;
        }
        const qint64 left = kHangLimitMs - timer.elapsed();
        // Malformed output fails at once; an incomplete result waits for more output until the
        // limit counted from the start of this call.
        if (decoded == nconvert::Decoded::Malformed || left <= 0 ||
            !process_.waitForReadyRead(int(left))) {
            return false;
        }
    }
}

EngineResult RunningEngine::next() {
    EngineResult result;
    std::string id;
    nconvert::JobOutcome outcome;
    // The greeting must be consumed before any result because both come from the same buffer; any
    // failure returns the default result.
    if (greeting().isEmpty() || !wholeResult(id, outcome)) {
        return result;
    }
    result.id = QString::fromStdString(id);
    result.exitCode = outcome.exitCode();
    result.kind = outcome.failure.kind;
    // A converted job reports its warnings as lines; a failed one reports its failure text as the
    // only line.
    const std::vector<std::string>& lines =
        outcome.converted() ? outcome.warnings : std::vector<std::string>{outcome.failure.text};
    for (const std::string& line : lines) {
        result.lines << QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
    }
    return result;
}

QMap<QString, EngineResult> RunningEngine::take(int count) {
    QMap<QString, EngineResult> results;
    for (int index = 0; index < count; ++index) {
        const EngineResult result = next();
        // Results are keyed by id, so two results with the same id, such as repeated failures with
        // the default one, leave a single entry.
        results.insert(result.id, result);
    }
    return results;
}

Outcome RunningEngine::finish() {
    // Closing standard input ends the batch, so the engine can exit and Collect can wait for it.
    process_.closeWriteChannel();
    Outcome outcome = Collect(process_);
    if (outcome.crashed) {
        // A crash keeps the exit code QProcess reports instead of -1; a hung engine still reports
        // -1.
        outcome.exitCode = process_.exitCode();
    }
    return outcome;
}

QList<qint64> ChildProcesses(qint64 pid) {
    // Lists the children of the process's main thread as space-separated ids; an unreadable file
    // yields an empty list.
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
    // The name in parentheses may hold spaces or ")", so the state is read after the last ")": "12
    // (a) b) Z 1" is a zombie. An unreadable file, a file without ")", or a zombie all count as
    // gone.
    return end < 0 || stat.mid(end + 2, 1) == "Z";
}

bool WaitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    // Polls every 5 ms and answers true as soon as the condition holds; it answers false only when
    // the condition still fails after kHangLimitMs.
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
    // Finds entries whose names begin with ".nconvert-" anywhere below the folder, hidden and
    // system entries included.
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
            // A type may hold spaces, so the embedded column is counted from the end: fifth from
            // last, before sub, uni, object number and generation. Only lines after the dashed
            // rule count as rows.
            fonts.append({fields.first(), fields[fields.size() - 5] == "yes"});
        }
        pastRule = pastRule || line.startsWith("----");
    }
    return fonts;
}

QSize FirstPageShownSize(const QString& pdfPath) {
    QTemporaryDir dir;
    const QString prefix = dir.filePath("page");
    // Renders only page 1 at 10 dpi into one PNG in a temporary folder; a failed render leaves no
    // file, so the image is null and its size is empty.
    testsupport::Run("pdftoppm",
                     {"-r", "10", "-f", "1", "-l", "1", "-png", "-singlefile", pdfPath, prefix});
    return QImage(prefix + ".png").size();
}

void AddStopSignalRows() {
    // Columns and rows for a data-driven test that runs once per stop signal.
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::newRow("SIGTERM") << int(SIGTERM) << "SIGTERM";
    QTest::newRow("SIGHUP") << int(SIGHUP) << "SIGHUP";
    QTest::newRow("SIGINT") << int(SIGINT) << "SIGINT";
}

QString SingleFileOnlyConverter(const QTemporaryDir& folder) {
    const QString path = folder.filePath("nconvert.exe");
    // A shell script that refuses "--batch" with exit code 2 and passes every other call,
    // arguments intact, to the real nconvert, so code that tries batch mode first must fall back
    // to single conversions.
    testsupport::WriteFile(
        path,
        "#!/bin/sh\n[ \"$1\" = --batch ] && { echo 'unknown option' >&2; exit 2; }\n"
        "exec '" +
            QFile::encodeName(testsupport::NconvertPath()) + "' \"$@\"\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

bool PollUntil(JobDispatcher& dispatcher, QList<JobDispatcher::Finished>& finished,
               const std::function<bool()>& condition) {
    return WaitFor([&] {
        // Each round waits up to 100 ms for news and collects finished jobs, so none are lost
        // while the condition is being checked.
        dispatcher.waitForNews(100);
        finished += dispatcher.takeFinished();
        return condition();
    });
}

QList<JobDispatcher::Finished> RunJobs(JobDispatcher& dispatcher,
                                       const QList<QPair<QString, QString>>& jobs) {
    QList<JobDispatcher::Finished> finished;
    int position = 0;
    for (const auto& [output, input] : jobs) {
        // Each job waits until the dispatcher will take its output; positions are numbered from 1
        // in the order jobs are sent.
        if (!PollUntil(dispatcher, finished, [&] { return dispatcher.maySend(output); })) {
            qFatal("the dispatcher never took job %d", position + 1);
        }
        dispatcher.send(++position, output, input, {});
    }
    if (!PollUntil(dispatcher, finished, [&] { return dispatcher.idle(); })) {
        qFatal("the dispatcher never finished its jobs");
    }
    // Finished jobs are taken once more after idle and then sorted by position, so results come
    // back in the order the jobs were sent.
    finished += dispatcher.takeFinished();
    std::sort(finished.begin(), finished.end(),
              [](const auto& a, const auto& b) { return a.position < b.position; });
    return finished;
}

}  // namespace convertertesting
