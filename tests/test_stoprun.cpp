// Stopping a run from the window: Escape, and closing the window while files are converted.
#include <QtTest>

#include "convert/conversionrun.h"
#include "convert/progressbar.h"
#include "tests/runfixture.h"

using namespace testsupport;

namespace {

const QString kQuestion = QStringLiteral("Brindlewick|Stop converting after the current file?");
const QByteArray kUnclosed = "%!PS\n/a { (unclosed\n";

// Four files; action runs once, as the second one starts converting.
struct FourFiles : RunFixture {
    explicit FourFiles(bool secondFails = false) {
        for (const char* name : {"a.ps", "b.ps", "c.ps", "d.ps"}) {
            paths << addSource(name,
                               secondFails && name[0] == 'b' ? kUnclosed : PostScriptPages(2));
        }
        saveNextToSources();
    }
    void whileTheSecondConverts(std::function<void()> action) {
        QObject::connect(window->ProgressBar1, &CaptionProgressBar::textChanged, window.get(),
                         [this, action](const QString& text) {
                             if (!acted && text == "Processing: b.ps") {
                                 acted = true;
                                 action();
                             }
                         });
    }
    QStringList pdfsWritten() const {
        return QDir(sources.path()).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    }

    QStringList paths;
    bool acted = false;
};

}  // namespace

class StopRunTest : public SettingsIsolatedTest {
    Q_OBJECT
private slots:

    // Yes ends the run after the file being converted, which ends as usual: converted or
    // failed. The final message says the run was stopped; Details lists the rest.
    void escapeStopsAfterTheCurrentFile_data() {
        QTest::addColumn<bool>("secondFails");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("pdfs");
        QTest::newRow("current file converts")
            << false
            << "Converting was stopped before the last 2 of 4 files.\r\r2 PDFs were written next "
               "to the originals.\r\rShow Details lists each file."
            << QStringList{"a.pdf", "b.pdf"};
        QTest::newRow("current file fails")
            << true
            << "Converting was stopped before the last 2 of 4 files.\r\r1 of 4 files could not be "
               "converted.\r\r1 PDF was written next to the originals.\r\rShow Details lists each "
               "file."
            << QStringList{"a.pdf"};
    }
    void escapeStopsAfterTheCurrentFile() {
        QFETCH(bool, secondFails);
        QFETCH(QString, message);
        QFETCH(QStringList, pdfs);
        FourFiles f(secondFails);
        f.desktop.yesNoAnswers << true;
        f.whileTheSecondConverts([&] { QTest::keyClick(f.window.get(), Qt::Key_Escape); });
        f.press();
        QCOMPARE(f.desktop.questions, QStringList{kQuestion});
        QCOMPARE(f.onlyMessage().text, message);
        QVERIFY(f.onlyMessage().details.endsWith(
            "Not converted, because converting was stopped:\n    " + f.paths[2] + "\n    " +
            f.paths[3]));
        QCOMPARE(f.pdfsWritten(), pdfs);
        for (const QString& pdf : pdfs) {
            QCOMPARE(PdfPageCount(f.sources.filePath(pdf)), 2);
        }
        QCOMPARE(ListTree(f.tempFolder.path()), QStringList());  // the converter is put away
        QVERIFY(!f.window->conversionRun().converting());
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

    // Closing during a run asks first. Yes: the file being converted is finished, the run puts
    // the converter away, and then the program ends, before any final message. No: the run
    // goes on and the window stays.
    void closingDuringARunAsksFirst_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("pdfs");
        QTest::newRow("yes") << true << QStringList{"a.pdf", "b.pdf"};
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
