// A run through the real window with several files converting at once: what the user sees
// stays that of one file after another, and faults of the converter's engine end no run.
#include <signal.h>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

#include "convert/conversionrun.h"
#include "convert/progressbar.h"
#include "tests/convertertesting.h"
#include "tests/runfixture.h"

using namespace convertertesting;
using namespace testsupport;

namespace {

const QByteArray kSyntaxError = "%!PS\n/a { (unclosed\n";

// The converter's batch engines this test process has started and that still run.
QList<qint64> Engines() {
    QList<qint64> engines;
    for (const qint64 child : ChildProcesses(QCoreApplication::applicationPid())) {
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(child));
        if (!ProcessGone(child) && commandLine.open(QIODevice::ReadOnly) &&
            commandLine.readAll().contains(QByteArray("--batch\0", 8))) {
            engines << child;
        }
    }
    return engines;
}

// Calls action with each text the bar shows.
void WatchBar(RunFixture& f, std::function<void(const QString&)> action) {
    QObject::connect(f.window->ProgressBar1, &CaptionProgressBar::textChanged, f.window.get(),
                     std::move(action));
}

}  // namespace

class ParallelRunTest : public SettingsIsolatedTest {
    Q_OBJECT
private slots:
    // The engine is killed while a file that never ends converts (once the wait counter shows,
    // whatever the number of files in flight): that file fails with the reason, every other
    // file converts (through a new engine when they had not started), and nothing is left
    // running or half written.
    void killedEngineFailsItsFilesAndTheRunGoesOn() {
        const ScopedVariable limit("NCONVERT_CPU_SECONDS", "120");
        // What the converter puts in the temporary folder stays out of the system's.
        const QTemporaryDir scratch;
        const ScopedVariable temporaryFolder("TMPDIR", QFile::encodeName(scratch.path()));
        RunFixture f;
        const QString endless = f.addSource("endless.ps", kEndless);
        f.addSource("b.ps");
        f.addSource("c.ps", PostScriptPages(3));
        f.saveNextToSources();
        QString lastStarted;
        QString counterText;
        QList<qint64> killed;
        WatchBar(f, [&](const QString& text) {
            if (text.startsWith("Processing: ") && !text.contains(", Please wait.. ")) {
                lastStarted = text;
            } else if (killed.isEmpty() && text.endsWith(", Please wait.. 0")) {
                counterText = text;
                killed = Engines();
                for (const qint64 engine : killed) {
                    ::kill(pid_t(engine), SIGKILL);
                }
            }
        });
        f.press();
        QCOMPARE(killed.size(), 1);
        QCOMPARE(counterText, lastStarted + ", Please wait.. 0");
        QCOMPARE(f.onlyMessage().text,
                 QString("Done.\r\r1 of 3 files could not be converted.\r\r2 PDFs were written "
                         "next to the originals.\r\rShow Details lists each file."));
        QCOMPARE(f.onlyMessage().details,
                 "Not converted: " + endless +
                     "\n    the conversion engine stopped unexpectedly (ended by signal 9 "
                     "(Killed))");
        QCOMPARE(PdfPageCount(f.sources.filePath("b.pdf")), 2);
        QCOMPARE(PdfPageCount(f.sources.filePath("c.pdf")), 3);
        QCOMPARE(ListTree(f.tempFolder.path()), QStringList());
        QVERIFY(WaitFor([&] { return PartialFiles(f.sources.path()).isEmpty(); }));
        QVERIFY(Engines().isEmpty());
        // The killed engine leaves the folder its interpreter started with; no job its own.
        QCOMPARE(QDir(scratch.path()).entryList({"nconvert-*"}, QDir::Dirs).size(), 1);
        QCOMPARE(f.window->ProgressBar1->text(), QString("Progress Bar"));
    }

    // Files end in another order than they started; the message still tells them in list
    // order. The file that hangs is ended by its limit while the others convert.
    void failuresAreToldInListOrder() {
        const ScopedVariable limit("NCONVERT_CPU_SECONDS", "2");
        RunFixture f;
        const QString endless = f.addSource("1 endless.ps", kEndless);
        const QString broken = f.addSource("2 broken.ps", kSyntaxError);
        f.addSource("3 good.ps");
        f.saveNextToSources();
        f.press();
        const QString details = f.onlyMessage().details;
        QVERIFY(f.onlyMessage().text.startsWith("Done.\r\r2 of 3 files could not be converted."));
        QVERIFY(details.startsWith("Not converted: " + endless +
                                   "\n    it took too long (more than 2 s)"));
        QVERIFY(details.indexOf(broken) > details.indexOf(endless));
        QCOMPARE(PdfPageCount(f.sources.filePath("3 good.pdf")), 2);
    }

    // A file that waited for its place long enough for the wait counter to show, and is then
    // converted in a process of its own (the engine died and the one started after it never
    // became ready): while it converts the bar counts for it alone, from its own caption.
    void fileThatWaitedThenConvertsAloneCountsFromItsCaption() {
        const ScopedVariable limit("NCONVERT_CPU_SECONDS", "6");
        RunFixture f;
        // The first engine greets and then answers nothing; the one after it exits at once.
        const QString planted = f.tempFolder.filePath("nconvert.exe");
        const QByteArray marker = QFile::encodeName(f.tempFolder.filePath("started-once"));
        WriteFile(planted, "#!/bin/sh\nif [ \"$1\" = --batch ]; then\n  [ -e '" + marker +
                               "' ] && exit 2\n  : > '" + marker +
                               "'\n  printf 'nconvert-engine\\0002\\0002\\000'\n"
                               "  while :; do sleep 1; done\nfi\nexec '" +
                               QFile::encodeName(NconvertPath()) + "' \"$@\"\n");
        QFile::setPermissions(planted, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QTemporaryDir out;
        const QString first = f.addSource("one/x.ps", PostScriptPages(1));
        f.addSource("two/x.ps", kEndless);
        f.saveInto(out.path());
        QStringList texts;
        WatchBar(f, [&](const QString& text) {
            texts << text;
            if (text == "Processing: x.ps, Please wait.. 0" && texts.count(text) == 1) {
                for (const qint64 engine : Engines()) {
                    ::kill(pid_t(engine), SIGKILL);
                }
            }
        });
        f.press();
        QVERIFY(f.onlyMessage().details.contains(
            "Not converted: " + first + "\n    the conversion engine stopped unexpectedly"));
        QVERIFY(f.onlyMessage().details.contains("stopped after 6 s of processing time"));
        for (const QString& text : texts) {
            QVERIFY2(text.count("Please wait..") <= 1, qPrintable(text));
        }
        // The second file's own count, after its caption, as one file converting alone shows it.
        QVERIFY(texts.count("Processing: x.ps, Please wait.. 0") == 2);
    }

    // A converter already in the temporary folder that has no batch mode (an older one) is
    // still used: one process per file, as before.
    void converterWithoutBatchModeConvertsFileByFile() {
        RunFixture f;
        const QString planted = f.tempFolder.filePath("nconvert.exe");
        WriteFile(planted, "#!/bin/sh\n[ \"$1\" = --batch ] && exit 2\nexec '" +
                               QFile::encodeName(NconvertPath()) + "' \"$@\"\n");
        QFile::setPermissions(planted, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        f.addSource("a.ps", PostScriptPages(1));
        f.addSource("b.ps", PostScriptPages(3));
        f.saveNextToSources();
        f.press();
        QCOMPARE(f.onlyMessage().text,
                 QString("Done.\r\r2 PDFs were written next to the originals."));
        QCOMPARE(PdfPageCount(f.sources.filePath("a.pdf")), 1);
        QCOMPARE(PdfPageCount(f.sources.filePath("b.pdf")), 3);
        QVERIFY(!QFile::exists(planted));
    }
};

QTEST_MAIN(ParallelRunTest)
#include "test_parallelrun.moc"
