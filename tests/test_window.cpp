#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QtTest>

#include "app/appearance.h"
#include "app/apptitle.h"
#include "app/layout.h"
#include "convert/outputlocation.h"
#include "convert/progressbar.h"
#include "joblist/joblistview.h"
#include "tests/testsupport.h"
#include "tests/windowfixture.h"

namespace {
void MoveOver(QWidget* widget) {
    const QPoint inside(3, 3);
    QMouseEvent move(QEvent::MouseMove, inside, widget->mapToGlobal(inside), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

QString DesktopWithSlash() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + u'/';
}
}  // namespace

class WindowTest : public SettingsIsolatedTest {
    Q_OBJECT
private slots:

    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Frame1") << "Frame1" << QRect(120, 3710, 7800, 1815) << "Save Option";
        QTest::newRow("Option2") << "Option2" << QRect(240, 1410, 3615, 255)
                                 << "Save results in folder of original file";
        QTest::newRow("Option1") << "Option1" << QRect(240, 300, 3615, 255)
                                 << "Save results to this folder:";
        QTest::newRow("Frame2") << "Frame2" << QRect(480, 510, 6840, 810) << "";
        QTest::newRow("Text1") << "Text1" << QRect(240, 300, 5670, 345) << "";
        QTest::newRow("PushButton7") << "PushButton7" << QRect(6000, 300, 600, 345) << "...";
        QTest::newRow("ListView1") << "ListView1" << QRect(120, 120, 7800, 2535) << "";
        QTest::newRow("ProgressBar1")
            << "ProgressBar1" << QRect(120, 6170, 7800, 405) << "Progress Bar";
        QTest::newRow("PushButton1")
            << "PushButton1" << QRect(120, 2750, 3840, 405) << "Add PS File(s)";
        QTest::newRow("PushButton4")
            << "PushButton4" << QRect(4080, 2750, 3840, 405) << "Add All PS File(s) In Folder";
        QTest::newRow("PushButton2")
            << "PushButton2" << QRect(120, 5650, 7800, 405) << "Start Converting To PDF";
        QTest::newRow("PushButton9")
            << "PushButton9" << QRect(120, 3260, 3840, 405) << "Clear List";
        QTest::newRow("PushButton10")
            << "PushButton10" << QRect(4080, 3260, 3840, 405) << "Load Sample/Example Files";
    }
    void layout() {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        QFETCH(QString, caption);
        WindowFixture f;
        Form1& window = f.start();
        QCOMPARE(window.size(), QSize(536, 446));
        auto* control = window.findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(control->geometry(),
                 TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
        QString shown;
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            shown = button->text();
        } else if (auto* frame = qobject_cast<QGroupBox*>(control)) {
            shown = frame->title();
        } else if (auto* bar = qobject_cast<QProgressBar*>(control)) {
            shown = bar->text();
        }
        QCOMPARE(shown, caption);
    }

    void tabOrderAndFonts() {
        WindowFixture f;
        Form1& window = f.start();
        QStringList order;
        QWidget* widget = window.ListView1;
        for (int i = 0; i < 10; ++i) {
            order << widget->objectName();
            do {
                widget = widget->nextInFocusChain();
            } while (widget->focusPolicy() == Qt::NoFocus || widget->objectName().isEmpty() ||
                     !widget->objectName().front().isUpper());
        }
        QCOMPARE(order, QStringList({"ListView1", "PushButton1", "PushButton4", "PushButton2",
                                     "PushButton9", "PushButton10", "Text1", "PushButton7",
                                     "Option1", "Option2"}));
        QCOMPARE(window.font().family(), QString("Arial"));
        QVERIFY(window.font().bold());
        QCOMPARE(window.font().pointSizeF(), 9.0);
        QCOMPARE(window.PushButton2->font().pointSizeF(), 11.25);
        QCOMPARE(window.ListView1->font().pointSizeF(), 9.0);
        QCOMPARE(window.ListView1->toolTip(), QString("Drag and drop files here. Double-click item "
                                                      "to remove it. Move | line to right and out "
                                                      "of window to reveal full names."));
    }

    void freshStart() {
        WindowFixture f;
        Form1& window = f.start();
        QVERIFY(f.desktop.messages.isEmpty());
        QCOMPARE(window.windowTitle(), QString("Brindlewick"));
        QCOMPARE(ApplicationTitle(), QString("Brindlewick"));
        QVERIFY(!window.windowIcon().isNull());
        QCOMPARE(window.ListView1->jobs().columnCount(), 1);
        QCOMPARE(window.ListView1->jobs().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QString("PS File(s)"));
        QCOMPARE(window.ListView1->header()->sectionSize(0), 467);
        QCOMPARE(window.Text1->text(), DesktopWithSlash());
        QCOMPARE(WindowFixture::storedValue("Output Folder"), DesktopWithSlash());
        QVERIFY(window.Option1->isChecked());
        QVERIFY(!window.Option2->isChecked());
        QVERIFY(window.Frame2->isEnabled());
        QVERIFY(f.desktop.openedUrls.isEmpty());
    }

    void storedChoicesAreRestored() {
        WindowFixture::store("Option1", "False");
        WindowFixture::store("Option2", "True");
        WindowFixture::store("Output Folder", "");
        WindowFixture f;
        Form1& window = f.start();
        QVERIFY(f.desktop.messages.isEmpty());
        QVERIFY(window.Option2->isChecked());
        QVERIFY(!window.Option1->isChecked());
        QVERIFY(!window.Frame2->isEnabled());
        QCOMPARE(window.Text1->text(), QString());
    }

    void optionThatIsNoBooleanIsReportedAndStartUpGoesOn() {
        WindowFixture::store("Option1", "yes");
        WindowFixture::store("Option2", "-1");
        WindowFixture f;
        Form1& window = f.start();
        const QStringList reports = f.desktop.reports();
        QCOMPARE(reports.size(), 1);
        QVERIFY(reports[0].startsWith(
            "Type mismatch\r\nin Marrowgate2021/08/31.Form1.Form_Load at line 138\r\r"));
        QVERIFY(window.Option2->isChecked());
        QVERIFY(!window.Frame2->isEnabled());
    }

    void webPageOnlyOnTheSeventhDraw() {
        for (int draw : {1, 7, 100}) {
            WindowFixture f;
            f.desktop.draw = draw;
            f.start();
            QCOMPARE(f.desktop.openedUrls.size(), draw == 7 ? 1 : 0);
        }
        WindowFixture failing;
        failing.desktop.draw = 7;
        failing.desktop.openUrlSucceeds = false;
        failing.start();
        QCOMPARE(failing.desktop.reports().size(), 1);
        QVERIFY(failing.desktop.reports()[0].contains(" at line 106\r"));
    }

    void handCursorFile() {
        WindowFixture withCursor;
        QFile::copy(SOURCE_DIR "/resources/HAND-M.CUR",
                    withCursor.programFolder.filePath("HAND-M.CUR"));
        withCursor.start();
        QVERIFY(withCursor.desktop.messages.isEmpty());

        WindowFixture broken;
        testsupport::WriteFile(broken.programFolder.filePath("HAND-M.CUR"), "not a picture");
        Form1& window = broken.start();
        QCOMPARE(broken.desktop.reports().size(), 1);
        QVERIFY(broken.desktop.reports()[0].contains(" at line 104\r"));
        QCOMPARE(window.windowTitle(), QString("Brindlewick"));  // start-up went on
    }

    void skinSheetRecoloursFramesAndOptions() {
        WindowFixture f;
        QDir(f.programFolder.path()).mkdir("x");
        testsupport::WriteFile(f.programFolder.filePath("x/o.cjs"),
                               "QPushButton { color: #123456; }");
        Form1& window = f.start();
        const QColor buttonFace = QApplication::palette().color(QPalette::Button);
        QCOMPARE(window.palette().color(QPalette::Window), buttonFace);
        QCOMPARE(window.Frame1->palette().color(QPalette::Window), buttonFace);
        QCOMPARE(window.Option1->palette().color(QPalette::Window), buttonFace);
        QVERIFY(window.styleSheet().contains("#123456"));

        WindowFixture plain;
        QCOMPARE(plain.start().palette().color(QPalette::Window), QColor(Qt::white));
    }

    void optionClicksStoreThePairAndGuardTheFolderBox() {
        WindowFixture f;
        Form1& window = f.start();
        QTest::mouseClick(window.Option2, Qt::LeftButton);
        QCOMPARE(WindowFixture::storedValue("Option1"), QString("False"));
        QCOMPARE(WindowFixture::storedValue("Option2"), QString("True"));
        QVERIFY(!window.Frame2->isEnabled());
        QTest::mouseClick(window.Option1, Qt::LeftButton);
        QCOMPARE(WindowFixture::storedValue("Option1"), QString("True"));
        QCOMPARE(WindowFixture::storedValue("Option2"), QString("False"));
        QVERIFY(window.Frame2->isEnabled());
    }

    void typingStoresEveryKeystroke() {
        WindowFixture f;
        Form1& window = f.start();
        window.Text1->clear();
        QCOMPARE(WindowFixture::storedValue("Output Folder"), QString());
        QVERIFY(WindowFixture::isStored("Output Folder"));
        QStringList written;
        connect(window.Text1, &QLineEdit::textChanged, this,
                [&] { written << WindowFixture::storedValue("Output Folder"); });
        QTest::keyClicks(window.Text1, "/a b");
        QCOMPARE(written, QStringList({"/", "/a", "/a ", "/a b"}));
    }

    void browse_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("lastFolderDot");
        QTest::addColumn<QString>("text");
        QTest::newRow("folder") << "/data/Out"
                                << "/data/Out"
                                << "/data/Out/";
        QTest::newRow("trailing slash dropped") << "/data/Out/"
                                                << "/data/Out"
                                                << "/data/Out/";
        QTest::newRow("root") << "/"
                              << "/"
                              << "/";
        QTest::newRow("cancelled") << ""
                                   << "/earlier"
                                   << "/kept/";
    }
    void browse() {
        QFETCH(QString, answer);
        QFETCH(QString, lastFolderDot);
        QFETCH(QString, text);
        WindowFixture::store("LastFolderDot", "/earlier");
        WindowFixture::store("Output Folder", "/kept/");
        WindowFixture f;
        Form1& window = f.start();
        f.desktop.folderAnswers.enqueue(answer);
        QTest::mouseClick(window.PushButton7, Qt::LeftButton);
        QCOMPARE(f.desktop.folderDialogs, QStringList({"Please select folder:|/earlier"}));
        QCOMPARE(WindowFixture::storedValue("LastFolderDot"), lastFolderDot);
        QCOMPARE(window.Text1->text(), text);
        QCOMPARE(WindowFixture::storedValue("Output Folder"), text);
        QVERIFY(f.desktop.messages.isEmpty());
    }

    // The folder box gets its separator from what was chosen, also when storing the choice
    // failed just before.
    void browseWithAnUnwritableStore_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("root") << "/"
                              << "/";
        QTest::newRow("folder") << "/data/Out"
                                << "/data/Out/";
    }
    void browseWithAnUnwritableStore() {
        QFETCH(QString, answer);
        QFETCH(QString, text);
        WindowFixture f;
        Form1& window = f.start();
        const QString file = WindowFixture::settingsFile();
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkdir(file));
        f.desktop.folderAnswers.enqueue(answer);
        QTest::mouseClick(window.PushButton7, Qt::LeftButton);
        QDir().rmdir(file);
        QCOMPARE(window.Text1->text(), text);
        // Reading the last folder failed too; the dialog still opened.
        const QStringList reports = f.desktop.reports();
        QCOMPARE(reports.size(), 2);
        QVERIFY(reports[0].contains("PushButton7_Click at line 100\r"));
        QVERIFY(reports[1].contains("PushButton7_Click at line 104\r"));
    }

    void unwritableStoreIsToldOnce() {
        WindowFixture f;
        Form1& window = f.start();
        // A folder where the file should be cannot be written, not even by root.
        const QString file = WindowFixture::settingsFile();
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkdir(file));
        QTest::mouseClick(window.Option2, Qt::LeftButton);
        QTest::keyClicks(window.Text1, "abc");
        QDir().rmdir(file);
        QCOMPARE(f.desktop.messages.size(), 1);
        QVERIFY(f.desktop.messages[0].text.startsWith("Your choices cannot be saved"));
        QVERIFY(window.Option2->isChecked());
        QVERIFY(!window.Frame2->isEnabled());
    }

    void pointerFollowsTheRules() {
        WindowFixture f;
        Form1& window = f.start();
        PointerRules& pointer = window.pointerRules();
        MoveOver(window.PushButton2);
        QCOMPARE(pointer.pointerCode(), PointerRules::Custom);
        MoveOver(window.Text1);
        QCOMPARE(pointer.pointerCode(), PointerRules::Default);
        {
            BusyState::Scope busy(window.busy());
            QCOMPARE(window.cursor().shape(), Qt::WaitCursor);
            MoveOver(window.PushButton1);
            MoveOver(window.ListView1->viewport());
            QCOMPARE(pointer.pointerCode(), PointerRules::Hourglass);
        }
        MoveOver(window.PushButton1);
        QCOMPARE(pointer.pointerCode(), PointerRules::Custom);
    }

    void applicationTitle_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        const QString fortyFive = QString(40, u'a') + " bcde";
        QTest::newRow("last space at 41") << fortyFive << QString(40, u'a');
        const QString sixty = QString(34, u'a') + " " + QString(15, u'b') + " " + QString(9, u'c');
        QTest::newRow("cut twice") << sixty << QString(34, u'a');
        QTest::newRow("product title") << "Brindlewick"
                                       << "Brindlewick";
    }
    void applicationTitle() {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(DeriveApplicationTitle(title), expected);
    }

    void closingEndsTheProgram() {
        WindowFixture f;
        Form1& window = f.start();
        window.close();
        QCOMPARE(f.desktop.endProgramCalls, 1);
    }
};

QTEST_MAIN(WindowTest)
#include "test_window.moc"
