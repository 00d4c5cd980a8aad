// How a run's jobs reach the converter: how many at once, which may start, and the dispatcher
// that drives the real batch engine, survives its death and falls back to one process per file.
#include <signal.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <functional>

#include "convert/inflightjobs.h"
#include "convert/jobdispatcher.h"
#include "convert/plainreasons.h"
#include "tests/convertertesting.h"
#include "tests/testsupport.h"

using namespace convertertesting;
using namespace testsupport;

namespace {

const QByteArray kSyntaxError = "%!PS\n/a { (unclosed\n";
const QByteArray kMissingFont =
    "%!PS\n/ArialMT findfont 20 scalefont setfont 72 700 moveto (Hi) show showpage\n";

// Inputs and outputs in a folder of their own.
struct Files {
    QString add(const QString& name, const QByteArray& content) const {
        WriteFile(dir.filePath(name), content);
        return dir.filePath(name);
    }
    QString pdf(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// A dispatcher on the real engine, two jobs at once, with the jobs that ended so far.
struct EngineRun {
    EngineRun() { dispatcher.start(); }
    bool until(const std::function<bool()>& condition) {
        return PollUntil(dispatcher, finished, condition);
    }
    bool ready() {
        return until([&] { return dispatcher.maySend(files.pdf("any.pdf")); });
    }
    void send(int position, const QString& name, const QByteArray& content) {
        dispatcher.send(position, files.pdf(name + ".pdf"), files.add(name + ".ps", content), {});
    }

    Files files;
    JobDispatcher dispatcher{NconvertPath(), 2};
    QList<JobDispatcher::Finished> finished;
};

}  // namespace

class JobDispatchTest : public QObject {
    Q_OBJECT
private slots:
    void jobsAtOnce_data() {
        QTest::addColumn<int>("processors");
        QTest::addColumn<int>("buildLimit");
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<int>("expected");
        QTest::newRow("one per processor") << 4 << 0 << QByteArray() << 4;
        QTest::newRow("build lowers") << 4 << 2 << QByteArray() << 2;
        QTest::newRow("build never raises") << 2 << 8 << QByteArray() << 2;
        QTest::newRow("environment lowers") << 4 << 3 << QByteArray(" 1\n") << 1;
        QTest::newRow("environment never raises") << 2 << 0 << QByteArray("16") << 2;
        QTest::newRow("environment zero ignored") << 2 << 0 << QByteArray("0") << 2;
        QTest::newRow("environment negative ignored") << 2 << 0 << QByteArray("-3") << 2;
        QTest::newRow("environment not a number") << 2 << 0 << QByteArray("two") << 2;
        QTest::newRow("no processors known") << 0 << 0 << QByteArray() << 1;
    }
    void jobsAtOnce() {
        QFETCH(int, processors);
        QFETCH(int, buildLimit);
        QFETCH(QByteArray, environment);
        QFETCH(int, expected);
        QCOMPARE(inflight::JobsAtOnce(processors, buildLimit, environment), expected);
    }

    // A machine with more processors than the engine takes jobs at once still converts in
    // the engine, as many at once as it takes.
    void manyProcessorsStillUseTheEngine() {
        JobDispatcher dispatcher(NconvertPath(), inflight::JobsAtOnce(512, 0, {}));
        dispatcher.start();
        QList<JobDispatcher::Finished> finished;
        QVERIFY(PollUntil(dispatcher, finished,
                          [&] { return !dispatcher.usesEngine() || dispatcher.maySend("a.pdf"); }));
        QVERIFY(dispatcher.usesEngine());
        dispatcher.finish();
    }

    void inFlightJobsKeepTheLimitAndOnePdfAtATime() {
        InFlightJobs jobs(2);
        QVERIFY(jobs.mayStart("/out/a.pdf"));
        jobs.started(1, "/out/a.pdf");
        QVERIFY(!jobs.mayStart("/out/a.pdf"));  // the same PDF waits for the earlier job
        QVERIFY(jobs.mayStart("/out/b.pdf"));
        jobs.started(2, "/out/b.pdf");
        QVERIFY(!jobs.mayStart("/out/c.pdf"));  // full
        jobs.ended(1);
        QVERIFY(jobs.mayStart("/out/a.pdf"));
        jobs.lowerLimit(1);
        QVERIFY(!jobs.mayStart("/out/c.pdf"));
        jobs.lowerLimit(5);  // never raised
        QCOMPARE(jobs.limit(), 1);
    }

    void outputKeyNamesTheFileNotTheSpelling() {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("real");
        QFile::link(dir.filePath("real"), dir.filePath("linked"));
        OutputKeys keys;
        const QString key = keys.keyOf(dir.filePath("real/x.pdf"));
        QCOMPARE(keys.keyOf(dir.filePath("linked/x.pdf")), key);
        QCOMPARE(keys.keyOf(dir.filePath("linked/../real//x.pdf")), key);
        QVERIFY(keys.keyOf(dir.filePath("real/X.pdf")) != key);
        QCOMPARE(keys.keyOf("/no/such/folder/x.pdf"), QString("/no/such/folder/x.pdf"));
    }

    // Real failures of the converter, in both of its modes, reach the user in plain words
    // chosen by their kind: a reason the converter gains without plain words fails here.
    void realFailuresReachPlainWords() {
        using nconvert::ReasonKind;
        // Long enough for the sanitizers' slower conversions to reach the file limit first.
        const ScopedVariable time("NCONVERT_CPU_SECONDS", "5");
        // The memory limit is left alone: the sanitizers' own memory would reach a low one
        // before the document does.
        const ScopedVariable size("NCONVERT_FILE_MB", "1");
        Files files;
        QDir(files.dir.path()).mkdir("folder.ps");
        struct Case {
            QString output;
            QString input;
            ReasonKind kind;
            QString plain;
        };
        const QString missingFolder = files.dir.filePath("no/such");
        const QString sameFile = files.add("self.ps", PostScriptPages(1));
        const QList<Case> cases = {
            {files.pdf("a.pdf"), files.add("a.ps", kSyntaxError), ReasonKind::SyntaxError,
             "not PostScript, or damaged (syntax error)"},
            {files.pdf("b.pdf"), files.add("b.ps", "hello world\n"), ReasonKind::UnknownCommand,
             "not PostScript, or damaged (unknown command)"},
            {files.pdf("c.pdf"), files.add("c.ps", "%!PS\n1 (a) add\n"), ReasonKind::ProgramError,
             "the PostScript program stopped with an error (typecheck)"},
            {files.pdf("d.pdf"), files.add("d.ps", "%!PS\n(/etc/passwd) (r) file\n"),
             ReasonKind::ForbiddenFileAccess,
             "it tried to read or write other files, which is not allowed"},
            {files.pdf("e.pdf"), files.add("e.ps", ""), ReasonKind::InputEmpty,
             "the file is empty"},
            {files.pdf("f.pdf"), files.dir.filePath("gone.ps"), ReasonKind::InputMissing,
             "the file no longer exists"},
            {files.pdf("g.pdf"), files.dir.filePath("folder.ps"), ReasonKind::InputNotRegular,
             "it is not a file but a folder, device or pipe"},
            {missingFolder + "/h.pdf", files.add("h.ps", PostScriptPages(1)),
             ReasonKind::OutputFolderMissing, "the folder " + missingFolder + " does not exist"},
            {files.dir.path() + "/.", files.add("i.ps", PostScriptPages(1)),
             ReasonKind::OutputIsFolder, "a folder has the name the PDF needs"},
            {sameFile, sameFile, ReasonKind::OutputIsInput,
             "its PDF would replace the file itself"},
            {files.pdf("j.pdf"), files.add("j.ps", "%!PS\n% nothing drawn\n"),
             ReasonKind::DrawsNoPages, "it draws no pages"},
            {files.pdf("k.pdf"), files.add("k.ps", kEndless), ReasonKind::TimeLimit,
             "it took too long (more than 5 s)"},
            {files.pdf("m.pdf"),
             files.add("m.ps",
                       "%!PS\n/buf 4096 string def\n/noise { 0 1 4095 { buf exch rand 255 and "
                       "put } for buf } def\n/DeviceGray setcolorspace << /ImageType 1 /Width "
                       "20000 /Height 20000 /BitsPerComponent 8 /Decode [0 1] /ImageMatrix "
                       "[20000 0 0 20000 0 0] /DataSource /noise load >> image showpage\n"),
             ReasonKind::FileSizeLimit, "its PDF grew too large (1 MB)"},
        };
        QList<QPair<QString, QString>> jobs;
        for (const Case& job : cases) {
            jobs.append({job.output, job.input});
        }
        QTemporaryDir temp;
        for (const bool engine : {true, false}) {
            JobDispatcher dispatcher(engine ? NconvertPath() : SingleFileOnlyConverter(temp), 2);
            dispatcher.start();
            const QList<JobDispatcher::Finished> finished = RunJobs(dispatcher, jobs);
            QCOMPARE(dispatcher.usesEngine(), engine);
            dispatcher.finish();
            for (int at = 0; at < cases.size(); ++at) {
                const JobResult& result = finished[at].result;
                const QString label = QString("%1 (%2)").arg(cases[at].input, result.reason);
                QVERIFY2(!result.converted, qPrintable(label));
                QVERIFY2(result.kind == cases[at].kind, qPrintable(label));
                QCOMPARE(PlainReason(result), cases[at].plain);
            }
        }
        // Every kind has words of its own, not the converter's.
        for (int kind = int(ReasonKind::None) + 1; kind <= int(ReasonKind::PdfLocked); ++kind) {
            const JobResult result{false, ReasonKind(kind), "S", "the converter's words", {}};
            QVERIFY2(PlainReason(result) != result.reason, nconvert::ReasonKindName(result.kind));
        }
    }

    // A job whose process is killed inside the engine is told as a conversion ended from
    // outside, as the same kill is told in a single process.
    void jobKilledInsideTheEngineHasPlainWords() {
        EngineRun run;
        QVERIFY(run.ready());
        run.send(1, "hang", kEndless);
        const qint64 engine = run.dispatcher.engineProcessId();
        QVERIFY(WaitFor([&] { return !ChildProcesses(engine).isEmpty(); }));
        ::kill(pid_t(ChildProcesses(engine).constFirst()), SIGKILL);
        QVERIFY(run.until([&] { return run.dispatcher.idle(); }));
        const JobResult& result = run.finished.constFirst().result;
        QCOMPARE(result.kind, nconvert::ReasonKind::EndedFromOutside);
        QVERIFY2(result.reason.startsWith("the conversion process was ended by signal 9"),
                 qPrintable(result.reason));
        QCOMPARE(PlainReason(result), QString("the conversion was ended from outside"));
        run.dispatcher.finish();
    }

    // The engine's answers make the same results as one converter process per file, so the run
    // judges a job the same either way.
    void engineAnswersReadAsSingleProcesses() {
        Files files;
        QTemporaryDir temp;
        const QList<QPair<QString, QString>> jobs = {
            {files.pdf("good.pdf"), files.add("good.ps", PostScriptPages(3))},
            {files.pdf("bad.pdf"), files.add("bad.ps", kSyntaxError)},
            {files.pdf("font.pdf"), files.add("font.ps", kMissingFont)},
            {files.pdf("gone.pdf"), files.dir.filePath("gone.ps")},
        };
        JobDispatcher engine(NconvertPath(), 2);
        engine.start();
        const QList<JobDispatcher::Finished> batch = RunJobs(engine, jobs);
        QVERIFY(engine.usesEngine());
        engine.finish();
        QCOMPARE(PdfPageCount(files.pdf("good.pdf")), 3);

        JobDispatcher single(SingleFileOnlyConverter(temp), 2);
        single.start();
        const QList<JobDispatcher::Finished> alone = RunJobs(single, jobs);
        QVERIFY(!single.usesEngine());
        QCOMPARE(batch.size(), jobs.size());
        QCOMPARE(alone.size(), jobs.size());
        for (int at = 0; at < jobs.size(); ++at) {
            QCOMPARE(batch[at].position, at + 1);
            const JobResult& fromEngine = batch[at].result;
            const JobResult& fromProcess = alone[at].result;
            QCOMPARE(fromEngine.converted, fromProcess.converted);
            QCOMPARE(fromEngine.kind, fromProcess.kind);
            QCOMPARE(fromEngine.subject, fromProcess.subject);
            QCOMPARE(fromEngine.reason, fromProcess.reason);
            QCOMPARE(fromEngine.warnings, fromProcess.warnings);
        }
        QVERIFY(batch[0].result.converted);
        QCOMPARE(batch[1].result.kind, nconvert::ReasonKind::SyntaxError);
        QVERIFY(batch[1].result.reason.contains("syntaxerror"));
        QVERIFY(batch[2].result.converted);
        QVERIFY(batch[2].result.warnings.constFirst().startsWith("font ArialMT was not found"));
        QCOMPARE(batch[3].result.kind, nconvert::ReasonKind::InputMissing);
    }

    // Killed outright twice: the jobs it held fail with the reason, the run goes on with a
    // new engine, then with one process per file, and every later job converts.
    void engineDeathFailsItsJobsAndTheRunGoesOn() {
        const ScopedVariable limit("NCONVERT_CPU_SECONDS", "60");
        // What the converter puts in the temporary folder stays out of the system's.
        const QTemporaryDir scratch;
        const ScopedVariable temporaryFolder("TMPDIR", QFile::encodeName(scratch.path()));
        EngineRun run;
        QList<qint64> engines;
        for (int death = 1; death <= 2; ++death) {
            QVERIFY(run.ready());
            QVERIFY(run.dispatcher.usesEngine());
            engines << run.dispatcher.engineProcessId();
            run.send(death, QString("hang%1").arg(death), kEndless);
            // Killed once the job's process runs, so that the job really is in flight.
            QVERIFY(WaitFor([&] { return !ChildProcesses(engines.last()).isEmpty(); }));
            ::kill(pid_t(engines.last()), SIGKILL);
            QVERIFY(run.until([&] { return run.dispatcher.idle(); }));
            QCOMPARE(run.finished.size(), death);
            QCOMPARE(run.finished.last().position, death);
            QVERIFY(!run.finished.last().result.toldByConverter());
            QCOMPARE(run.finished.last().result.reason,
                     QString("the conversion engine stopped unexpectedly (ended by signal 9 "
                             "(Killed))"));
        }
        QVERIFY(engines[0] != engines[1]);
        QVERIFY(!run.dispatcher.usesEngine());
        QVERIFY(run.dispatcher.maySend(run.files.pdf("after.pdf")));
        run.send(3, "after", PostScriptPages(2));
        QVERIFY(run.dispatcher.takeFinished().constFirst().result.converted);
        QCOMPARE(PdfPageCount(run.files.pdf("after.pdf")), 2);
        // The killed engines' jobs stopped and removed their partial files.
        QVERIFY(WaitFor([&] { return PartialFiles(run.files.dir.path()).isEmpty(); }));
        for (const qint64 engine : engines) {
            QVERIFY(ProcessGone(engine));
        }
        // Each engine killed outright leaves the folder its interpreter started with; no job
        // leaves its own.
        QCOMPARE(QDir(scratch.path()).entryList({"nconvert-*"}, QDir::Dirs).size(), 2);
    }

    // A document that never ends is stopped by its processing-time limit; the job beside it
    // is answered meanwhile, and the next one may take its place.
    void hangingJobEndsByItsLimitAlone() {
        const ScopedVariable limit("NCONVERT_CPU_SECONDS", "3");
        EngineRun run;
        QVERIFY(run.ready());
        run.send(1, "hang", kEndless);
        run.send(2, "good", PostScriptPages(1));
        QVERIFY(run.until([&] { return !run.finished.isEmpty(); }));
        QCOMPARE(run.finished.first().position, 2);
        QVERIFY(run.finished.first().result.converted);
        QVERIFY(run.dispatcher.maySend(run.files.pdf("next.pdf")));
        QVERIFY(run.until([&] { return run.dispatcher.idle(); }));
        QCOMPARE(run.finished.last().position, 1);
        QCOMPARE(run.finished.last().result.kind, nconvert::ReasonKind::TimeLimit);
        QCOMPARE(run.finished.last().result.reason,
                 QString("stopped after 3 s of processing time"));
        run.dispatcher.finish();
    }

    // A second job for the same PDF is held back until the first has answered, so that the
    // later one in the list is the PDF that stays.
    void samePdfWaitsForTheEarlierJob() {
        EngineRun run;
        const QString pdf = run.files.pdf("x.pdf");
        QVERIFY(run.ready());
        run.dispatcher.send(1, pdf, run.files.add("long.ps", PostScriptPages(60)), {});
        QVERIFY(!run.dispatcher.maySend(pdf));
        QVERIFY(!run.dispatcher.maySend(run.files.dir.path() + "/./x.pdf"));
        QVERIFY(run.dispatcher.maySend(run.files.pdf("y.pdf")));
        QVERIFY(run.until([&] { return run.dispatcher.maySend(pdf); }));
        QCOMPARE(run.finished.size(), 1);
        run.dispatcher.send(2, pdf, run.files.add("short.ps", PostScriptPages(1)), {});
        QVERIFY(run.until([&] { return run.dispatcher.idle(); }));
        QCOMPARE(PdfPageCount(pdf), 1);
        run.dispatcher.finish();
    }

    // What cannot be a batch engine is not trusted with a job: each file then runs alone.
    void noBatchEngineMeansOneProcessPerFile_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::newRow("exits at once") << QByteArray("exit 2");
        QTest::newRow("greets wrongly") << QByteArray("printf 'hello\\0001\\0002\\000'; cat");
        QTest::newRow("wrong protocol")
            << QByteArray("printf 'nconvert-engine\\0009\\0002\\000'; cat");
        QTest::newRow("endless text") << QByteArray("yes");
    }
    void noBatchEngineMeansOneProcessPerFile() {
        QFETCH(QByteArray, script);
        Files files;
        QTemporaryDir temp;
        const QString converter = temp.filePath("nconvert.exe");
        WriteFile(converter, "#!/bin/sh\nif [ \"$1\" = --batch ]; then " + script +
                                 "; exit; fi\necho converted > \"$5\"\n");
        QFile::setPermissions(converter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        JobDispatcher dispatcher(converter, 2);
        dispatcher.start();
        QList<JobDispatcher::Finished> finished;
        QVERIFY(PollUntil(dispatcher, finished, [&] { return !dispatcher.usesEngine(); }));
        QVERIFY(finished.isEmpty());
        dispatcher.send(1, files.pdf("a.pdf"), files.add("a.ps", PostScriptPages(1)), {});
        QCOMPARE(dispatcher.takeFinished().size(), 1);
        QCOMPARE(ReadFile(files.pdf("a.pdf")), QByteArray("converted\n"));
    }
};

QTEST_MAIN(JobDispatchTest)
#include "test_jobdispatch.moc"
