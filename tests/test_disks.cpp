// Disks and files that misbehave: reads that fail or never return, a full temporary folder, a
// file still being written, a disk that ignores case or refuses names. Each fault is made the
// way users meet it: a file system of the test's own (faultyfs), a small tmpfs, a real writer.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <QtTest>

#include "convert/conversionrun.h"
#include "convert/jobdispatcher.h"
#include "convert/plainreasons.h"
#include "convert/progressbar.h"
#include "tests/convertertesting.h"
#include "tests/faultydisk.h"
#include "tests/runfixture.h"

using namespace convertertesting;
using namespace testsupport;
using nconvert::ReasonKind;

namespace {

// A PostScript file of about 60 KB: enough for a read to fail far into it.
QByteArray LongDocument() {
    QByteArray text = "%!PS\n/Helvetica findfont 10 scalefont setfont\n";
    for (int line = 0; line < 2000; ++line) {
        text += "72 72 moveto (line " + QByteArray::number(line) + ") show\n";
    }
    return text + "showpage\n";
}

// The jobs' results in list order, converted by the engine or by a process each.
QList<JobResult> ResultsOf(const QList<QPair<QString, QString>>& jobs, bool engine) {
    QTemporaryDir temp;
    JobDispatcher dispatcher(engine ? NconvertPath() : SingleFileOnlyConverter(temp), 2);
    dispatcher.start();
    QList<JobResult> results;
    for (const JobDispatcher::Finished& finished : RunJobs(dispatcher, jobs)) {
        results << finished.result;
    }
    dispatcher.finish();
    return results;
}

void AddModeRows() {
    QTest::addColumn<bool>("engine");
    QTest::newRow("engine") << true;
    QTest::newRow("one process per file") << false;
}

bool SetImmutable(const QString& path, bool immutable) {
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    bool done = file >= 0 && ::ioctl(file, FS_IOC_GETFLAGS, &flags) == 0;
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(file, FS_IOC_SETFLAGS, &flags) == 0;
    if (file >= 0) {
        ::close(file);
    }
    return done;
}

}  // namespace

class DisksTest : public SettingsIsolatedTest {
    Q_OBJECT
private slots:
    // A disk whose reads fail at the start, a little way in, or far into the file: the
    // failure is the read's, not the document's.
    void readErrorsAreNamed_data() { AddModeRows(); }
    void readErrorsAreNamed() {
        QFETCH(bool, engine);
        FaultyDisk disk;
        if (!disk.usable()) {
            QSKIP("no file system of the test's own can be mounted here");
        }
        QTemporaryDir out;
        QList<QPair<QString, QString>> jobs;
        for (const char* name : {"eio-0.ps", "eio-100.ps", "eio-30000.ps"}) {
            WriteFile(disk.backingPath(name), LongDocument());
            jobs.append({out.filePath(name) + ".pdf", disk.path(name)});
        }
        for (const JobResult& result : ResultsOf(jobs, engine)) {
            QCOMPARE(result.kind, ReasonKind::InputUnreadable);
            QCOMPARE(PlainReason(result),
                     QString("the file could not be read (Input/output error)"));
        }
    }

    // A file on a disk that stops answering holds no run: the bar names it while the others
    // convert, and a stop ends the run within seconds, naming it as not converted.
    void stopEndsARunHeldByADiskThatStoppedAnswering() {
        FaultyDisk disk;
        if (!disk.usable()) {
            QSKIP("no file system of the test's own can be mounted here");
        }
        const ScopedVariable twoAtOnce("BRINDLEWICK_JOBS", "2");
        WriteFile(disk.backingPath("hang.ps"), PostScriptPages(1));
        RunFixture f;
        f.addSource("a.ps");
        f.window->ListView1->jobs().append(disk.path("hang.ps"));
        f.addSource("z.ps");
        QTemporaryDir out;
        f.saveInto(out.path());
        f.desktop.yesNoAnswers << true;
        bool stopped = false;
        QObject::connect(f.window->ProgressBar1, &CaptionProgressBar::textChanged, f.window.get(),
                         [&](const QString& text) {
                             // Once z.pdf is written only the stuck file is left.
                             if (!stopped && QFile::exists(out.filePath("z.pdf")) &&
                                 text.startsWith("Processing: hang.ps")) {
                                 stopped = true;
                                 QTest::keyClick(f.window.get(), Qt::Key_Escape);
                             }
                         });
        f.press();
        QVERIFY(stopped);
        QCOMPARE(f.onlyMessage().text.section("\r\r", 0, 0),
                 QString("Converting was stopped: 1 of 3 files were not converted."));
        QVERIFY(f.onlyMessage().details.endsWith(
            "Not converted, because converting was stopped:\n    " + disk.path("hang.ps")));
        QCOMPARE(QDir(out.path()).entryList({"*.pdf"}), QStringList({"a.pdf", "z.pdf"}));
    }

    // When the disk goes away under a conversion, the reason is that the file could not be
    // read.
    void vanishedDiskIsAReadError() {
        FaultyDisk disk;
        if (!disk.usable()) {
            QSKIP("no file system of the test's own can be mounted here");
        }
        WriteFile(disk.backingPath("hang.ps"), PostScriptPages(1));
        QTemporaryDir out;
        RunningConversion conversion(out.filePath("hang.pdf"), disk.path("hang.ps"),
                                     {"NCONVERT_RESULT_ON_STDOUT=1"});
        // Long enough for the converter to wait on the file, wherever it reads it first.
        QTest::qWait(1000);
        disk.vanish();
        const Outcome outcome = conversion.finish();
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY2(outcome.lines().constFirst().endsWith(
                     "cannot read the file: Transport endpoint is not connected"),
                 outcome.standardError.constData());
    }

    // Names a USB stick's disk refuses, one too long for any disk, a folder where the PDF
    // goes and a PDF that cannot be changed: each is refused before converting (the document
    // would run for half a minute) and told in plain words.
    void outputNamesAreCheckedFirst_data() { AddModeRows(); }
    void outputNamesAreCheckedFirst() {
        QFETCH(bool, engine);
        const ScopedVariable limit("NCONVERT_CPU_SECONDS", "30");
        FaultyDisk stick(true);
        QTemporaryDir local;
        const QString input = local.filePath("endless.ps");
        WriteFile(input, kEndless);
        const QString longName = QString(252, u'n') + ".pdf";
        QDir(local.path()).mkdir("x.pdf");
        WriteFile(local.filePath("locked.pdf"), "earlier PDF");
        const bool locked = SetImmutable(local.filePath("locked.pdf"), true);
        struct Case {
            QString output;
            ReasonKind kind;
            QString plain;
        };
        QList<Case> cases = {
            {local.filePath(longName), ReasonKind::NameTooLong,
             "the name is too long for the disk"},
            {local.filePath("x.pdf"), ReasonKind::OutputIsFolder,
             "a folder has the name the PDF needs"},
        };
        if (locked) {
            cases.append({local.filePath("locked.pdf"), ReasonKind::PdfLocked,
                          "the PDF " + local.filePath("locked.pdf") + " cannot be changed"});
        }
        if (stick.usable()) {
            cases.append({stick.path("a:b.pdf"), ReasonKind::NameRefused,
                          "the disk does not accept the name a:b.pdf"});
            cases.append({stick.path("q?.pdf"), ReasonKind::NameRefused,
                          "the disk does not accept the name q?.pdf"});
        }
        QList<QPair<QString, QString>> jobs;
        for (const Case& job : cases) {
            jobs.append({job.output, input});
        }
        const QList<JobResult> results = ResultsOf(jobs, engine);
        if (locked) {
            SetImmutable(local.filePath("locked.pdf"), false);
            QCOMPARE(ReadFile(local.filePath("locked.pdf")), QByteArray("earlier PDF"));
        }
        for (int at = 0; at < cases.size(); ++at) {
            QVERIFY2(results[at].kind == cases[at].kind, qPrintable(results[at].reason));
            QCOMPARE(PlainReason(results[at]), cases[at].plain);
        }
        if (!stick.usable() || !locked) {
            QSKIP("checked without a USB stick's names or an immutable file");
        }
    }

    // A temporary folder that fills up is named, not blamed on the document.
    void fullTemporaryFolderIsNamed_data() { AddModeRows(); }
    void fullTemporaryFolderIsNamed() {
        QFETCH(bool, engine);
        QTemporaryDir small;
        if (!MountSmallTmpfs(small.path(), 512)) {
            QSKIP("a small disk can be mounted only as root");
        }
        const ScopedVariable temp("TMPDIR", QFile::encodeName(small.path()));
        QTemporaryDir files;
        const QString input = files.filePath("noise.ps");
        WriteFile(input,
                  "%!PS\n/buf 4096 string def\n/noise { 0 1 4095 { buf exch rand 255 and put } "
                  "for buf } def\n/DeviceGray setcolorspace << /ImageType 1 /Width 2000 /Height "
                  "2000 /BitsPerComponent 8 /Decode [0 1] /ImageMatrix [2000 0 0 2000 0 0] "
                  "/DataSource /noise load >> image showpage\n");
        const JobResult result = ResultsOf({{files.filePath("noise.pdf"), input}}, engine).first();
        Unmount(small.path());
        QCOMPARE(result.kind, ReasonKind::TemporaryFolderFull);
        QCOMPARE(PlainReason(result), "the temporary folder " + small.path() + " is full");
        QVERIFY(!QFile::exists(files.filePath("noise.pdf")));
    }

    // A file still being written (a page added while it converts) is not passed off as
    // converted: the earlier PDF stays and the user is told why.
    void fileChangingWhileConvertedFails_data() { AddModeRows(); }
    void fileChangingWhileConvertedFails() {
        QFETCH(bool, engine);
        QTemporaryDir files;
        const QString input = files.filePath("growing.ps");
        const QString pdf = files.filePath("growing.pdf");
        WriteFile(input, SlowPages(8));
        WriteFile(pdf, "earlier PDF");
        // A writer of its own, as a download is, adding three pages 0.15 s apart while the
        // eight there take a second or more.
        QProcess writer;
        writer.start("/bin/sh", {"-c",
                                 "for page in 1 2 3; do sleep 0.15; printf '%s' \"$1\" >> \"$2\"; "
                                 "done",
                                 "writer", QString::fromLatin1(SlowPages(1).mid(5)), input});
        QVERIFY(writer.waitForStarted());
        const JobResult result = ResultsOf({{pdf, input}}, engine).first();
        writer.kill();
        writer.waitForFinished();
        QCOMPARE(result.kind, ReasonKind::InputChanged);
        QCOMPARE(PlainReason(result), QString("the file changed while it was converted"));
        QCOMPARE(ReadFile(pdf), QByteArray("earlier PDF"));
    }

    // A TEMP from which no program may run, as hardened systems mount /tmp: the converter is
    // still put there, run another way, and every file converts without a word.
    void noexecTemporaryFolderStillConverts_data() {
        QTest::addColumn<int>("files");
        QTest::newRow("one file, a process of its own") << 1;
        QTest::newRow("two files, the engine") << 2;
    }
    void noexecTemporaryFolderStillConverts() {
        QFETCH(int, files);
        RunFixture f;
        if (!MountNoExecTmpfs(f.tempFolder.path())) {
            QSKIP("a disk can be mounted only as root");
        }
        const auto unmount = qScopeGuard([&] { Unmount(f.tempFolder.path()); });
        for (int file = 0; file < files; ++file) {
            f.addSource(QString("f%1.ps").arg(file));
        }
        f.saveNextToSources();
        f.press();
        QCOMPARE(f.onlyMessage().text,
                 files == 1 ? QString("Done.\r\r1 PDF was written next to the originals.")
                            : QString("Done.\r\r2 PDFs were written next to the originals."));
        QCOMPARE(ListTree(f.tempFolder.path()), QStringList());
    }

    // On a disk that ignores case, Report.ps and report.ps write one PDF, as do Doc.ps and
    // doc.ps from two folders: they convert one after the other, the later one stays, the
    // replacements are told and the count is true.
    void caseInsensitiveDiskHasOnePdfPerName() {
        FaultyDisk stick(true);
        if (!stick.usable()) {
            QSKIP("no file system of the test's own can be mounted here");
        }
        RunFixture f;
        const QString firstReport = f.addSource("in1/Report.ps", PostScriptPages(30));
        const QString laterReport = f.addSource("in1/report.ps", PostScriptPages(2));
        const QString firstDoc = f.addSource("in1/Doc.ps", PostScriptPages(30));
        const QString laterDoc = f.addSource("in2/doc.ps", PostScriptPages(3));
        QDir().mkpath(stick.path("out"));
        f.saveInto(stick.path("out"));
        f.press();
        QVERIFY2(f.onlyMessage().text.contains("2 PDFs were written to"),
                 qPrintable(f.onlyMessage().text));
        const QString details = f.onlyMessage().details;
        QVERIFY2(details.contains(firstReport) && details.contains(laterReport) &&
                     details.contains(firstDoc) && details.contains(laterDoc),
                 qPrintable(details));
        const QStringList pdfs = QDir(stick.backingPath("out")).entryList({"*.pdf"});
        QCOMPARE(pdfs.size(), 2);
        QCOMPARE(PdfPageCount(stick.path("out/report.pdf")), 2);
        QCOMPARE(PdfPageCount(stick.path("out/doc.pdf")), 3);
    }
};

QTEST_MAIN(DisksTest)
#include "test_disks.moc"
