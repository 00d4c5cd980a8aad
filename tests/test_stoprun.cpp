// Stopping a run from the window: Escape, and closing the window while files are converted.
#include <QtTest>

#include "convert/conversionrun.h"
#include "convert/progressbar.h"
#include "tests/convertertesting.h"
#include "tests/runfixture.h"

using namespace convertertesting;
using namespace testsupport;

namespace {

const QString kQuestion = QStringLiteral("Brindlewick|Stop converting now?");

// Four files converted one at a time, so that which file is under way is known; action runs
// once, delayMs after the second one starts (at once when 0).
struct FourFiles : RunFixture {
    explicit FourFiles(const QByteArray& second = PostScriptPages(2)) {
        for (const char* name : {"a.ps", "b.ps", "c.ps", "d.ps"}) {
            paths << addSource(name, name[0] == 'b' ? second : PostScriptPages(2));
        }
        saveNextToSources();
    }
    void whileTheSecondConverts(std::function<void()> action, int delayMs = 0) {
        QObject::connect(window->ProgressBar1, &CaptionProgressBar::textChanged, window.get(),
                         [this, action, delayMs](const QString& text) {
                             if (!acted && text == "Processing: b.ps") {
                                 acted = true;
                                 if (delayMs == 0) {
                                     action();
                                 } else {
                                     QTimer::singleShot(delayMs, window.get(), action);
                                 }
                             }
                         });
    }
    QStringList pdfsWritten() const {
        return QDir(sources.path()).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    }

    const ScopedVariable oneAtATime{"BRINDLEWICK_JOBS", "1"};
    QStringList paths;
    bool acted = false;
};

}  // namespace

class StopRunTest : public SettingsIsolatedTest {
    Q_OBJECT
private slots:

    // Yes ends the file under way, one that would convert for a minute, within seconds: it is
    // listed with the files not started as not converted, and nothing of it is left behind.
    // Whether the engine or a process of its own converts it.
    void escapeEndsTheFilesUnderWay_data() {
        QTest::addColumn<bool>("engine");
        QTest::newRow("engine") << true;
        QTest::newRow("one process per file") << false;
    }
    void escapeEndsTheFilesUnderWay() {
        QFETCH(bool, engine);
        const ScopedVariable limit("NCONVERT_CPU_SECONDS", "60");
        FourFiles f(kEndless);
        if (!engine) {
            SingleFileOnlyConverter(f.tempFolder);
        }
        f.desktop.yesNoAnswers << true;
        f.whileTheSecondConverts([&] { QTest::keyClick(f.window.get(), Qt::Key_Escape); }, 500);
        f.press();
        QCOMPARE(f.desktop.questions, QStringList{kQuestion});
        QCOMPARE(f.onlyMessage().text,
                 QString("Converting was stopped: 3 of 4 files were not converted.\r\r1 PDF was "
                         "written next to the originals.\r\rShow Details lists each file."));
        QVERIFY2(f.onlyMessage().details.endsWith(
                     "Not converted, because converting was stopped:\n    " + f.paths[1] +
                     "\n    " + f.paths[2] + "\n    " + f.paths[3]),
                 qPrintable(f.onlyMessage().details));
        QCOMPARE(f.pdfsWritten(), QStringList{"a.pdf"});
        QCOMPARE(PartialFiles(f.sources.path()), QStringList());
        QCOMPARE(ListTree(f.tempFolder.path()), QStringList());  // the converter is put away
        QVERIFY(!f.window->conversionRun().converting());
    }

    // A file that has started but waits for the converter is not converted after a Yes.
    void escapeAsTheSecondStartsConvertsNoMore() {
        FourFiles f;
        f.desktop.yesNoAnswers << true;
        f.whileTheSecondConverts([&] { QTest::keyClick(f.window.get(), Qt::Key_Escape); });
        f.press();
        QCOMPARE(f.onlyMessage().text.section("\r\r", 0, 0),
                 QString("Converting was stopped: 3 of 4 files were not converted."));
        QCOMPARE(f.pdfsWritten(), QStringList{"a.pdf"});
        QCOMPARE(PdfPageCount(f.sources.filePath("a.pdf")), 2);
    }

    void escapeAnsweredNoGoesOn() {
        FourFiles f;
        f.desktop.yesNoAnswers << false;
        f.whileTheSecondConverts([&] { QTest::keyClick(f.window.get(), Qt::Key_Escape); });
        f.press();
        QCOMPARE(f.desktop.questions, QStringList{kQuestion});
        QCOMPARE(f.onlyMessage().text,
                 QString("Done.\r\r4 PDFs were written next to the originals."));
        QCOMPARE(f.pdfsWritten(), QStringList({"a.pdf", "b.pdf", "c.pdf", "d.pdf"}));
    }

    // Closing during a run asks first. Yes: the files under way are ended, the run puts the
    // converter away, and then the program ends, before any final message. No: the run goes on
    // and the window stays.
    void closingDuringARunAsksFirst_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("pdfs");
        QTest::newRow("yes") << true << QStringList{"a.pdf"};
        QTest::newRow("no") << false << QStringList{"a.pdf", "b.pdf", "c.pdf", "d.pdf"};
    }
    void closingDuringARunAsksFirst() {
        QFETCH(bool, answer);
        QFETCH(QStringList, pdfs);
        FourFiles f;
        f.desktop.yesNoAnswers << answer;
        bool closed = true;
        int endsAtTheClose = -1;
        f.whileTheSecondConverts([&] {
            closed = f.window->close();
            // Asked once, however often the user closes.
            f.window->close();
            endsAtTheClose = f.desktop.endProgramCalls;
        });
        f.press();
        QVERIFY(!closed);
        QCOMPARE(endsAtTheClose, 0);
        QCOMPARE(f.desktop.questions.size(), answer ? 1 : 2);
        QCOMPARE(f.desktop.questions.first(), kQuestion);
        QCOMPARE(f.pdfsWritten(), pdfs);
        QCOMPARE(ListTree(f.tempFolder.path()), QStringList());
        if (answer) {
            QCOMPARE(f.desktop.endProgramCalls, 1);
            QCOMPARE(f.desktop.messagesWhenEnded, 0);
        } else {
            QCOMPARE(f.desktop.endProgramCalls, 0);
            QVERIFY(f.window->isVisible());
            QCOMPARE(f.onlyMessage().text,
                     QString("Done.\r\r4 PDFs were written next to the originals."));
        }
    }

    // Without a run Escape does nothing and closing ends the program at once, as before;
    // also once a run has ended.
    void withoutARunNothingIsAsked() {
        FourFiles f;
        QTest::keyClick(f.window.get(), Qt::Key_Escape);
        f.press();
        QTest::keyClick(f.window.get(), Qt::Key_Escape);
        QCOMPARE(f.desktop.questions, QStringList());
        QCOMPARE(f.desktop.messages.size(), 1);
        QVERIFY(f.window->close());
        QCOMPARE(f.desktop.endProgramCalls, 1);
        QCOMPARE(f.desktop.questions, QStringList());
    }
};

QTEST_MAIN(StopRunTest)
#include "test_stoprun.moc"
