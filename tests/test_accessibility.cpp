// The window for a user who relies on the keyboard or a screen reader: what the accessibility
// tree says of each control, where the keyboard starts, what Return does, and a bar that tells
// the truth while several files convert.
#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "app/messagedialog.h"
#include "convert/conversionrun.h"
#include "convert/progressbar.h"
#include "joblist/joblistmodel.h"
#include "joblist/joblistview.h"
#include "tests/runfixture.h"

using namespace testsupport;

namespace {

// Name -> role of every object below the interface, as a screen reader walks them.
void Walk(QAccessibleInterface* node, QMultiMap<QString, QAccessible::Role>& found) {
    if (!node) {
        return;
    }
    found.insert(node->text(QAccessible::Name), node->role());
    for (int child = 0; child < node->childCount(); ++child) {
        Walk(node->child(child), found);
    }
}

QMultiMap<QString, QAccessible::Role> Tree(QWidget* top) {
    QMultiMap<QString, QAccessible::Role> found;
    Walk(QAccessible::queryAccessibleInterface(top), found);
    return found;
}

// Shows the window and makes it the active one, as a user's click would; false when it never
// becomes active.
bool ShownAndActive(Form1& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

}  // namespace

class AccessibilityTest : public SettingsIsolatedTest {
    Q_OBJECT
private slots:
    // Every control has a name a screen reader can say: its caption, or one given to it.
    void everyControlHasAName() {
        WindowFixture f;
        Form1& window = f.start();
        window.show();
        const auto tree = Tree(&window);
        const QList<QPair<QString, QAccessible::Role>> expected = {
            {"Add PS File(s)", QAccessible::Button},
            {"Add All PS File(s) In Folder", QAccessible::Button},
            {"Clear List", QAccessible::Button},
            {"Load Sample/Example Files", QAccessible::Button},
            {"Save results to this folder:", QAccessible::RadioButton},
            {"Save results in folder of original file", QAccessible::RadioButton},
            {"Output folder", QAccessible::EditableText},
            {"Browse for the output folder", QAccessible::Button},
            {"Start Converting To PDF", QAccessible::Button},
            {"Progress Bar", QAccessible::ProgressBar},
        };
        for (const auto& [name, role] : expected) {
            QVERIFY2(tree.contains(name, role), qPrintable(name));
        }
        QVERIFY(tree.contains("Files to convert"));
        QCOMPARE(
            QAccessible::queryAccessibleInterface(window.ListView1)->text(QAccessible::Description),
            window.ListView1->toolTip());
    }

    // While a file converts, the bar's name says which, as its text does.
    void barSaysTheFileBeingConverted() {
        RunFixture f;
        f.addSource("report.ps");
        f.saveNextToSources();
        QString heard;
        QObject::connect(f.window->ProgressBar1, &CaptionProgressBar::textChanged, f.window.get(),
                         [&](const QString& text) {
                             if (heard.isEmpty() && text.startsWith("Processing")) {
                                 heard =
                                     QAccessible::queryAccessibleInterface(f.window->ProgressBar1)
                                         ->text(QAccessible::Name);
                             }
                         });
        f.press();
        QCOMPARE(heard, QString("Processing: report.ps"));
    }

    // The program's message box is an alert, as Qt's own are, so that it is read out at once;
    // its icon and its details have names.
    void messageBoxIsAnAlert() {
        MessageDialog box(nullptr, "Brindlewick", "Done.", QMessageBox::Warning, "a.ps failed", {});
        QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(&box);
        QCOMPARE(alert->role(), QAccessible::AlertMessage);
        const auto tree = Tree(&box);
        QVERIFY(tree.contains("Warning"));
        QVERIFY(tree.contains("Details"));
    }

    // The keyboard starts in the job list, not on a save option that Space would change.
    void keyboardStartsInTheList() {
        WindowFixture f;
        Form1& window = f.start();
        QVERIFY(ShownAndActive(window));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window.ListView1));
    }

    // The empty list shows that it has the keyboard's focus.
    void emptyListShowsItsFocus() {
        WindowFixture f;
        Form1& window = f.start();
        QVERIFY(ShownAndActive(window));
        QWidget* list = window.ListView1->viewport();
        window.ListView1->setFocus();
        const QImage focused = list->grab().toImage();
        window.PushButton1->setFocus();
        const QImage unfocused = list->grab().toImage();
        QVERIFY(focused != unfocused);
    }

    // Return presses the focused button, as Space does.
    void returnPressesTheFocusedButton() {
        WindowFixture f;
        Form1& window = f.start();
        QVERIFY(ShownAndActive(window));
        window.PushButton1->setFocus();
        QTest::keyClick(window.PushButton1, Qt::Key_Return);
        QTRY_COMPARE(f.desktop.fileDialogs.size(), 1);
        QTest::keyClick(window.PushButton1, Qt::Key_Enter);
        QTRY_COMPARE(f.desktop.fileDialogs.size(), 2);
    }

    // Every button has an Alt shortcut, named in its tool tip.
    void altShortcutsPressTheButtons() {
        WindowFixture f;
        Form1& window = f.start();
        QVERIFY(ShownAndActive(window));
        QCOMPARE(window.PushButton1->toolTip(), QString("Shortcut: Alt+A"));
        QTest::keyClick(&window, Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(f.desktop.fileDialogs.size(), 1);
        QTest::keyClick(&window, Qt::Key_B, Qt::AltModifier);
        QTRY_COMPARE(f.desktop.folderDialogs.size(), 1);
        for (QPushButton* button : window.findChildren<QPushButton*>()) {
            QVERIFY2(button->toolTip().startsWith("Shortcut: Alt+"), qPrintable(button->text()));
        }
    }

    // During a run Start reads "Stop Converting" and asks what Escape asks; afterwards it reads
    // as before.
    void startButtonStopsARun() {
        const ScopedVariable oneAtATime("BRINDLEWICK_JOBS", "1");
        RunFixture f;
        f.addSource("a.ps");
        f.addSource("b.ps", "%!PS\n{ 1 pop } loop\n");
        f.saveNextToSources();
        f.desktop.yesNoAnswers << true;
        QString captionDuringRun;
        QObject::connect(f.window->ProgressBar1, &CaptionProgressBar::textChanged, f.window.get(),
                         [&](const QString& text) {
                             if (captionDuringRun.isEmpty() && text == "Processing: b.ps") {
                                 captionDuringRun = f.window->PushButton2->text();
                                 QTimer::singleShot(300, f.window.get(), [&] {
                                     QTest::mouseClick(f.window->PushButton2, Qt::LeftButton);
                                 });
                             }
                         });
        f.press();
        QCOMPARE(captionDuringRun, QString("Stop Converting"));
        QCOMPARE(f.desktop.questions, QStringList{"Brindlewick|Stop converting now?"});
        QVERIFY(f.onlyMessage().text.startsWith("Converting was stopped: 1 of 2 files"));
        QCOMPARE(f.window->PushButton2->text(), QString("Start Converting To PDF"));
    }

    // Two slow files at once: the bar is at half while both convert and full only once the
    // first has ended, not from the start of the second.
    void barMovesAsFilesEnd() {
        const ScopedVariable twoAtOnce("BRINDLEWICK_JOBS", "2");
        RunFixture f;
        f.addSource("a.ps", SlowPages(2));
        f.addSource("b.ps", SlowPages(2));
        f.saveNextToSources();
        int valueAsTheSecondStarts = -1;
        QList<int> values;
        QObject::connect(f.window->ProgressBar1, &QProgressBar::valueChanged, f.window.get(),
                         [&](int value) { values << value; });
        QObject::connect(f.window->ProgressBar1, &CaptionProgressBar::textChanged, f.window.get(),
                         [&](const QString& text) {
                             if (valueAsTheSecondStarts < 0 && text == "Processing: b.ps") {
                                 valueAsTheSecondStarts = f.window->ProgressBar1->value();
                             }
                         });
        f.press();
        QCOMPARE(valueAsTheSecondStarts, 50);
        QCOMPARE(values, QList<int>({50, 100, 0}));
    }

    // After a run each row shows how its file fared: an icon, and words in its tool tip and
    // accessible description. Added rows have no mark; the next run clears them.
    void rowsShowTheirOutcome() {
        RunFixture f;
        f.addSource("good.ps");
        f.addSource("bad.ps", "%!PS\n/a { (unclosed\n");
        f.addSource("font.ps",
                    "%!PS\n/ArialMT findfont 20 scalefont setfont 72 700 moveto (Hi) show "
                    "showpage\n");
        f.saveNextToSources();
        f.press();
        JobListModel& jobs = f.window->ListView1->jobs();
        const auto words = [&](int row) {
            return jobs.data(jobs.index(row, 0), Qt::AccessibleDescriptionRole).toString();
        };
        QCOMPARE(jobs.outcomeOfRow(1), JobListModel::Outcome::Converted);
        QCOMPARE(jobs.outcomeOfRow(2), JobListModel::Outcome::NotConverted);
        QCOMPARE(jobs.outcomeOfRow(3), JobListModel::Outcome::ConvertedWithWarnings);
        QCOMPARE(words(0), QString("Converted"));
        QCOMPARE(words(1), QString("Not converted: not PostScript, or damaged (syntax error)"));
        QVERIFY(words(2).startsWith("Converted with warnings: font ArialMT was not found"));
        QVERIFY(!jobs.data(jobs.index(1, 0), Qt::DecorationRole).value<QIcon>().isNull());
        QCOMPARE(jobs.data(jobs.index(1, 0), Qt::ToolTipRole).toString(), words(1));
        QCOMPARE(jobs.data(jobs.index(0, 0), Qt::DisplayRole).toString(),
                 f.sources.filePath("good.ps"));
        f.addSource("later.ps");
        QCOMPARE(jobs.outcomeOfRow(4), JobListModel::Outcome::None);
        QCOMPARE(jobs.outcomeOfRow(2), JobListModel::Outcome::NotConverted);
        f.desktop.messages.clear();
        f.desktop.yesNoAnswers << true;
        JobListModel::Outcome atTheStart = JobListModel::Outcome::NotStarted;
        bool started = false;
        QObject::connect(f.window->ProgressBar1, &CaptionProgressBar::textChanged, f.window.get(),
                         [&](const QString& text) {
                             if (!started && text == "Processing: good.ps") {
                                 started = true;
                                 atTheStart = jobs.outcomeOfRow(2);
                             }
                         });
        f.press();
        QCOMPARE(atTheStart, JobListModel::Outcome::None);
    }

    // A long file name is shortened in its middle: "Processing: " and the wait counter stay.
    void longNameIsShortenedInTheMiddle() {
        CaptionProgressBar bar;
        bar.resize(300, 27);
        const QString name = QString(60, u'a') + QString(60, u'z') + ".ps";
        bar.setText("Processing: " + name + ", Please wait.. 12");
        const QString shown = bar.fittedText();
        QVERIFY2(shown.startsWith("Processing: aaa"), qPrintable(shown));
        QVERIFY2(shown.endsWith("zz.ps, Please wait.. 12"), qPrintable(shown));
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(bar.fontMetrics().horizontalAdvance(shown) <= bar.width());
    }
};

QTEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
