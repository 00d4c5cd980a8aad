// nconvert --batch: one started interpreter, a copy of it for every job, several jobs at once.
// Each job must give what the single-file command line gives for the same file, byte for byte
// apart from dates and document ids; nothing one document does may reach the next; a job that
// hangs or crashes ends alone; stop signals and the end of the input leave nothing behind.
#include <signal.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

#include "tests/convertertesting.h"
#include "tests/testsupport.h"

using namespace convertertesting;
using namespace testsupport;

namespace {

// Inputs, outputs and the temporary folder the converter is pointed at, each a folder of its
// own, so that whatever is left behind shows.
struct Batch {
    Batch() {
        for (const char* folder : {"in", "out", "tmp"}) {
            QDir(dir.path()).mkdir(folder);
        }
    }
    QString input(const QString& name) const { return dir.filePath("in/" + name); }
    QString output(const QString& name) const { return dir.filePath("out/" + name); }
    QString temp() const { return dir.filePath("tmp"); }
    QString add(const QString& name, const QByteArray& content) const {
        WriteFile(input(name), content);
        return input(name);
    }
    QStringList environment(QStringList settings = {}) const {
        return settings << "TMPDIR=" + temp();
    }
    QTemporaryDir dir;
};

// The page count and each page's size, as pdfinfo tells them.
QByteArray PageSizes(const QString& pdf) {
    QByteArray sizes;
    for (const QByteArray& line :
         Run("pdfinfo", {"-f", "1", "-l", "999", pdf}).standardOutput.split('\n')) {
        if (line.startsWith("Pages:") || (line.startsWith("Page ") && line.contains("size"))) {
            sizes += line + '\n';
        }
    }
    return sizes;
}

QByteArray Fonts(const QString& pdf) {
    return Run("pdffonts", {pdf}).standardOutput;
}

QString Text(const QString& pdf) {
    return QString::fromUtf8(Run("pdftotext", {pdf, "-"}).standardOutput);
}

// The same file through the single-file command line: its exit code and its lines with the
// "nconvert: INPUT: " in front taken off, as the engine gives them. slowWays has it end the
// interpreter in full and build every colour transform for itself, which the engine spares
// its jobs; only the testing converter (the "_strict" run of the tests) has those switches.
EngineResult ConvertAlone(const QString& output, const QString& input, QStringList environment,
                          bool slowWays = false) {
    if (slowWays) {
        environment << "NCONVERT_TESTING_FULL_END=1"
                    << "NCONVERT_TESTING_COLD_COLOURS=1";
    }
    const Outcome outcome = Convert(output, input, environment);
    EngineResult result;
    result.exitCode = outcome.exitCode;
    for (QString line : outcome.lines()) {
        line.remove(0, ("nconvert: " + input + ": ").size());
        result.lines << line.remove(QRegularExpression("^warning: "));
    }
    return result;
}

QList<qint64> Descendants(qint64 pid) {
    QList<qint64> found;
    for (const qint64 child : ChildProcesses(pid)) {
        found << child << Descendants(child);
    }
    return found;
}

// The interpreters of the engine's jobs: the children of its children.
QList<qint64> Interpreters(qint64 engine) {
    QList<qint64> found;
    for (const qint64 job : ChildProcesses(engine)) {
        found << ChildProcesses(job);
    }
    return found;
}

}  // namespace

class EngineTest : public QObject {
    Q_OBJECT
private slots:
    // Jobs of every kind in one run, two at once: each gives what the single-file command line
    // gives when it takes the slow ways, and the jobs before it change nothing about it.
    void everyFileConvertsAsItDoesAlone() {
        Batch batch;
        QTemporaryDir shared;  // the user's temporary folder, which documents try to reach
        WriteFile(shared.filePath("victim"), "keep me");
        const QList<QPair<QString, QByteArray>> cases = EngineCases(shared.path());
        const QStringList environment = batch.environment({"NCONVERT_CPU_SECONDS=2"});
        RunningEngine engine(2, environment);
        QCOMPARE(engine.greeting(), QList<QByteArray>({"nconvert-engine", "2", "2"}));
        for (const auto& [name, content] : cases) {
            engine.submit(name, batch.output(name + ".pdf"), batch.add(name, content));
        }
        engine.closeInput();
        const QMap<QString, EngineResult> results = engine.take(cases.size());
        const Outcome end = engine.finish();
        QCOMPARE(end.exitCode, 0);
        QVERIFY(!end.crashed);

        QTemporaryDir alone;
        for (const auto& [name, content] : cases) {
            const QString pdf = batch.output(name + ".pdf");
            const QString single = alone.filePath(name + ".pdf");
            const EngineResult expected =
                ConvertAlone(single, batch.input(name), environment, true);
            const EngineResult got = results.value(name);
            QVERIFY2(got.exitCode == expected.exitCode && got.lines == expected.lines,
                     qPrintable(name + ": " + got.lines.join(" | ") + " <> " +
                                expected.lines.join(" | ")));
            if (expected.exitCode == 0) {
                QVERIFY2(WithoutDatesAndIds(ReadFile(pdf)) == WithoutDatesAndIds(ReadFile(single)),
                         qPrintable(name));
                QCOMPARE(PageSizes(pdf), PageSizes(single));
                QCOMPARE(Fonts(pdf), Fonts(single));
            }
        }
        // What the copies must do as start-up does: tell text by glyph names, let a document
        // back to its first graphics state or a new page device after the null device.
        QVERIFY(Text(batch.output("glyph names.ps.pdf")).contains(QString::fromUtf8("éЖß")));
        QVERIFY(Text(batch.output("back to the start.ps.pdf")).contains("after"));
        QVERIFY(Text(batch.output("null device.ps.pdf")).contains("hello"));
        QVERIFY(PageSizes(batch.output("null device.ps.pdf")).contains("300 x 300"));
        QVERIFY(results.value("endless.ps").lines.value(0).contains("processing time"));
        // Pages a document output before it set up another device, left a save open or failed
        // are in its PDF, or it fails, exactly as alone; these say which.
        QCOMPARE(Text(batch.output("other device.ps.pdf")).simplified(), QString("one"));
        QCOMPARE(Text(batch.output("open save.ps.pdf")).simplified(), QString("one two"));
        QCOMPARE(results.value("fails half-way.ps").exitCode, 1);
        QVERIFY(Text(batch.output("copied writer.ps.pdf")).contains("two"));
        // Nothing half-made anywhere, nothing planted, nothing deleted.
        QCOMPARE(ListTree(batch.temp()), QStringList());
        QVERIFY(PartialFiles(batch.dir.path()).isEmpty());
        QCOMPARE(ListTree(shared.path()), QStringList({"victim"}));
    }

    // What a document changes for itself (its page device, the writer's settings, procedures
    // and fonts it defines in global memory) is gone for the job after it.
    void documentsCannotReachTheNextJob_data() {
        QTest::addColumn<QByteArray>("program");
        QTest::newRow("page size")
            << QByteArray("%!PS\n<< /PageSize [200 300] >> setpagedevice showpage\n");
        QTest::newRow("writer settings") << QByteArray(
            "%!PS\n<< /AutoRotatePages /All /EmbedAllFonts false"
            " /CompressPages false /NeverEmbed [/Helvetica] >> setdistillerparams"
            " showpage\n");
        QTest::newRow("procedures in global memory") << QByteArray(
            "%!PS\ntrue setglobal globaldict /showpage {} put"
            " globaldict /findfont { pop /Courier findfont } bind put"
            " false setglobal showpage\n");
        QTest::newRow("font in global memory") << QByteArray(
            "%!PS\ntrue setglobal /Helvetica /Courier findfont definefont pop"
            " false setglobal showpage\n");
        QTest::newRow("left in the middle of a page")
            << QByteArray("%!PS\n90 rotate 0.5 setgray 3 setlinewidth gsave gsave 10 10 moveto\n");
    }
    void documentsCannotReachTheNextJob() {
        QFETCH(QByteArray, program);
        Batch batch;
        const QString next = batch.add("next.ps", PostScriptPages(2));
        RunningEngine engine(1, batch.environment());
        engine.submit("hostile", batch.output("hostile.pdf"), batch.add("hostile.ps", program));
        QCOMPARE(engine.next().id, QString("hostile"));
        engine.submit("next", batch.output("next.pdf"), next);
        QCOMPARE(engine.next().exitCode, 0);

        QTemporaryDir alone;
        QCOMPARE(ConvertAlone(alone.filePath("next.pdf"), next, batch.environment()).exitCode, 0);
        QCOMPARE(WithoutDatesAndIds(ReadFile(batch.output("next.pdf"))),
                 WithoutDatesAndIds(ReadFile(alone.filePath("next.pdf"))));
        QCOMPARE(engine.finish().exitCode, 0);
    }

    // A document that runs without end or eats memory is ended by its limit while the other
    // jobs go on and finish.
    void limitsEndOneJobWhileOthersRun_data() {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("reason");
        QTest::newRow("endless") << kEndless << "NCONVERT_CPU_SECONDS=3"
                                 << "stopped after 3 s of processing time";
        QTest::newRow("memory without end")
            << QByteArray("%!PS\n/d 100000 dict def 0 { d 1 index 65535 string put 1 add } loop\n")
            << "NCONVERT_MEMORY_MB=64"
            << "stopped: it needed more than 64 MB of memory";
    }
    void limitsEndOneJobWhileOthersRun() {
        QFETCH(QByteArray, program);
        QFETCH(QString, limit);
        QFETCH(QString, reason);
        Batch batch;
        RunningEngine engine(2, batch.environment({limit}));
        engine.submit("hostile", batch.output("hostile.pdf"), batch.add("hostile.ps", program));
        for (const QString id : {"a", "b", "c"}) {
            engine.submit(id, batch.output(id + ".pdf"), batch.add(id + ".ps", PostScriptPages(1)));
        }
        const EngineResult first = engine.next();
        QMap<QString, EngineResult> results = engine.take(3);
        results.insert(first.id, first);

        if (QTest::currentDataTag() == QString("endless")) {
            // Seconds of processing time against a fraction of one: the others ran meanwhile.
            QVERIFY(first.id != "hostile");
        }
        QCOMPARE(results.value("hostile").lines, QStringList{reason});
        for (const QString id : {"a", "b", "c"}) {
            QCOMPARE(results.value(id).exitCode, 0);
            QCOMPARE(PdfPageCount(batch.output(id + ".pdf")), 1);
        }
        QCOMPARE(engine.finish().exitCode, 0);
        QVERIFY(!QFile::exists(batch.output("hostile.pdf")));
        QCOMPARE(ListTree(batch.temp()), QStringList());
    }

    // A job's process or its interpreter killed from outside (a crash, the out-of-memory
    // killer): the job is answered with the signal, and the engine goes on.
    void killedJobIsAnsweredAndTheEngineGoesOn_data() {
        QTest::addColumn<bool>("interpreter");
        QTest::newRow("interpreter") << true;
        QTest::newRow("job process") << false;
    }
    void killedJobIsAnsweredAndTheEngineGoesOn() {
        QFETCH(bool, interpreter);
        Batch batch;
        RunningEngine engine(2, batch.environment({"NCONVERT_CPU_SECONDS=60"}));
        engine.submit("endless", batch.output("endless.pdf"), batch.add("endless.ps", kEndless));
        QList<qint64> victims;
        QVERIFY(WaitFor([&] { return !(victims = Interpreters(engine.pid())).isEmpty(); }));
        const qint64 victim = interpreter ? victims.first() : ChildProcesses(engine.pid()).first();
        QCOMPARE(::kill(pid_t(victim), SIGKILL), 0);

        const EngineResult killed = engine.next();
        QCOMPARE(killed.exitCode, 1);
        QVERIFY2(killed.lines.value(0).contains("SIGKILL"), qPrintable(killed.lines.join(" ")));
        engine.submit("after", batch.output("after.pdf"),
                      batch.add("after.ps", PostScriptPages(2)));
        QCOMPARE(engine.next().exitCode, 0);
        QCOMPARE(PdfPageCount(batch.output("after.pdf")), 2);
        QCOMPARE(engine.finish().exitCode, 0);
        if (interpreter) {
            QVERIFY(PartialFiles(batch.dir.path()).isEmpty());
            QCOMPARE(ListTree(batch.temp()), QStringList());
        }
    }

    // A stop signal mid-batch: every job is answered with it, the running ones stop, none is
    // started, nothing half-made is left, and the engine ends by the same signal.
    void stopSignalsLeaveNothing_data() { AddStopSignalRows(); }
    void stopSignalsLeaveNothing() {
        QFETCH(int, signal);
        QFETCH(QString, name);
        Batch batch;
        RunningEngine engine(2, batch.environment({"NCONVERT_CPU_SECONDS=60"}));
        for (const QString id : {"a", "b"}) {
            engine.submit(id, batch.output(id + ".pdf"), batch.add(id + ".ps", kEndless));
        }
        engine.submit("waiting", batch.output("waiting.pdf"),
                      batch.add("waiting.ps", PostScriptPages(1)));
        QList<qint64> running;
        QVERIFY(WaitFor([&] { return (running = Descendants(engine.pid())).size() == 4; }));

        QCOMPARE(::kill(pid_t(engine.pid()), signal), 0);
        const QMap<QString, EngineResult> results = engine.take(3);
        const Outcome end = engine.finish();

        for (const QString id : {"a", "b", "waiting"}) {
            QCOMPARE(results.value(id).exitCode, 1);
            QVERIFY2(results.value(id).lines.value(0).startsWith("stopped by signal") &&
                         results.value(id).lines.value(0).contains(name),
                     qPrintable(results.value(id).lines.join(" ")));
        }
        QVERIFY(end.crashed);
        QCOMPARE(end.exitCode, signal);
        for (const qint64 process : running) {
            QVERIFY(ProcessGone(process));
        }
        QCOMPARE(ListTree(batch.dir.filePath("out")), QStringList());
        QCOMPARE(ListTree(batch.temp()), QStringList());
    }

    // The engine killed outright cannot answer, but its jobs stop and clean up by themselves.
    void killedEngineLeavesNoJobBehind() {
        Batch batch;
        RunningEngine engine(2, batch.environment({"NCONVERT_CPU_SECONDS=60"}));
        for (const QString id : {"a", "b"}) {
            engine.submit(id, batch.output(id + ".pdf"), batch.add(id + ".ps", kEndless));
        }
        QList<qint64> running;
        QVERIFY(WaitFor([&] { return (running = Descendants(engine.pid())).size() == 4; }));
        QCOMPARE(::kill(pid_t(engine.pid()), SIGKILL), 0);
        engine.finish();
        QVERIFY(WaitFor([&] { return std::all_of(running.begin(), running.end(), ProcessGone); }));
        QCOMPARE(ListTree(batch.dir.filePath("out")), QStringList());
        // The temporary folder the interpreter started with is the engine's to remove.
        QCOMPARE(ListTree(batch.temp()).size(), 1);
    }

    // The folder the interpreter was allowed while it started is not a document's to use,
    // however the temporary folder is written.
    void startupTemporaryFolderIsOutOfReach_data() {
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "%1";
        QTest::newRow("ending in a slash") << "%1/";
        QTest::newRow("doubled slash") << "%1//";
        QTest::newRow("dot") << "%1/./";
    }
    void startupTemporaryFolderIsOutOfReach() {
        QFETCH(QString, written);
        Batch batch;
        RunningEngine engine(1, {"TMPDIR=" + written.arg(batch.temp())});
        QVERIFY(!engine.greeting().isEmpty());
        const QStringList made = ListTree(batch.temp());
        QCOMPARE(made.size(), 1);
        const QByteArray startup = QFile::encodeName(batch.temp() + "/" + made.first());
        const QString input =
            batch.add("plant.ps", "%!PS\n(" + startup + "/planted) (w) file closefile showpage\n");
        engine.submit("plant", batch.output("plant.pdf"), input);
        const EngineResult result = engine.next();
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.lines.value(0).contains("invalidfileaccess"),
                 qPrintable(result.lines.join(" ")));
        QVERIFY(!QFile::exists(startup + "/planted"));
        QCOMPARE(engine.finish().exitCode, 0);
        QCOMPARE(ListTree(batch.temp()), QStringList());
    }

    // Two jobs that write the same PDF at once: each writes its own partial file, and the PDF
    // is whole, whichever ends last.
    void sameOutputTwiceAtOnce() {
        Batch batch;
        RunningEngine engine(2, batch.environment());
        engine.submit("one", batch.output("same.pdf"), batch.add("one.ps", PostScriptPages(1)));
        engine.submit("two", batch.output("same.pdf"), batch.add("two.ps", PostScriptPages(2)));
        const QMap<QString, EngineResult> results = engine.take(2);
        QCOMPARE(results.value("one").exitCode, 0);
        QCOMPARE(results.value("two").exitCode, 0);
        QVERIFY(QList<int>({1, 2}).contains(PdfPageCount(batch.output("same.pdf"))));
        QCOMPARE(ListTree(batch.dir.filePath("out")), QStringList({"same.pdf"}));
    }

    // A request that cannot be read ends the reading: what came before it is answered, the
    // engine ends with code 2.
    void malformedInputEndsTheEngine_data() {
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("field too long") << QByteArray(100 * 1024, 'x') + '\0';
        QTest::newRow("cut short") << QByteArray("id\0out.pdf", 10);
    }
    void malformedInputEndsTheEngine() {
        QFETCH(QByteArray, tail);
        Batch batch;
        QProcess process;
        QProcessEnvironment settings = QProcessEnvironment::systemEnvironment();
        settings.insert("TMPDIR", batch.temp());
        process.setProcessEnvironment(settings);
        process.start(NconvertPath(), {"--batch", "--jobs", "1"});
        const QByteArray request =
            "good" + QByteArray(1, '\0') + QFile::encodeName(batch.output("good.pdf")) + '\0' +
            QFile::encodeName(batch.add("good.ps", PostScriptPages(1))) + '\0';
        process.write(request + tail);
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(kHangLimitMs));
        QCOMPARE(process.exitCode(), 2);
        // The greeting, then the good job's result: id, code 0, no kind, no subject, no lines.
        const QByteArray goodResult(
            "good\0"
            "0\0"
            "\0"
            "\0"
            "0\0",
            11);
        QVERIFY(process.readAllStandardOutput().endsWith(goodResult));
        QCOMPARE(PdfPageCount(batch.output("good.pdf")), 1);
        QCOMPARE(ListTree(batch.temp()), QStringList());
    }

    void batchCommandLineForms_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no jobs") << QStringList{"--batch", "--jobs", "0"};
        QTest::newRow("jobs not a number") << QStringList{"--batch", "--jobs", "2x"};
        QTest::newRow("jobs missing") << QStringList{"--batch", "--jobs"};
        QTest::newRow("something else") << QStringList{"--batch", "in.ps"};
    }
    void batchCommandLineForms() {
        QFETCH(QStringList, arguments);
        const ProcessResult result = Run(NconvertPath(), arguments);
        QCOMPARE(result.exitCode, 2);
        QVERIFY(result.standardError.contains("usage:"));
        QVERIFY(result.standardOutput.isEmpty());
    }
};

QTEST_GUILESS_MAIN(EngineTest)
#include "test_engine.moc"
