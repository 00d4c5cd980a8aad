// The real dialogs behind the dialog interface, answered the way a user would.
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/messagedialog.h"
#include "app/qtdesktop.h"
#include "ground/busystate.h"
#include "joblist/joblistcommands.h"
#include "joblist/joblistmodel.h"
#include "shell/folderpicker.h"

namespace {

// Runs the answer on the next modal dialog that opens.
template <class Dialog>
void WhenShown(std::function<void(Dialog*)> answer) {
    // The timer has no parent and is created on the heap because it must outlive this call. The
    // dialog opens inside the blocking call that the test makes next, so the answer can only run
    // from that dialog's own event loop, which the timer checks every 20 ms.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        // qobject_cast gives null while no modal widget is active or while it is of another class,
        // so the timer keeps polling until a dialog of the expected type is on top.
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            // The timer is stopped before the answer runs. Otherwise the answer could run twice if
            // the dialog is still active on the next tick, or keep polling if a QCOMPARE in the
            // answer returns early.
            poll->stop();
            // deleteLater waits until control has left this slot, which still runs inside the
            // timer's own timeout emission.
            poll->deleteLater();
            answer(dialog);
        }
    });
    poll->start(20);
}

}  // namespace

class QtDesktopTest : public QObject {
    Q_OBJECT
private slots:
    // This runs once before every test slot, so each test below gets Qt's widget dialogs, whose
    // child widgets, such as fileNameEdit and the buttons, can be found and driven.
    void initTestCase() {
        // Qt's own dialogs, not a desktop portal's, so that the test can reach into them.
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }

    void messageBoxShowsTheTextWithLineBreaks() {
        QtDesktop desktop;
        QString shown, title;
        // showErrorReport blocks until OK is clicked here, so the checks after the call read what
        // the answer captured.
        WhenShown<QMessageBox>([&](QMessageBox* box) {
            shown = box->text();
            title = box->windowTitle();
            QCOMPARE(box->icon(), QMessageBox::Warning);
            box->button(QMessageBox::Ok)->click();
        });
        desktop.showErrorReport("Type mismatch\r\nin Tag at line 138\r\rPlease email");
        QCOMPARE(title, QString("Application Error"));
        // Both line break forms become "\n": "\r\n" gives one, and a lone "\r" gives one, so
        // "\r\r" becomes "\n\n".
        QCOMPARE(shown, QString("Type mismatch\nin Tag at line 138\n\nPlease email"));
    }

    // The final message of a run: its details open in a box that grows with the dialog when
    // the user makes it larger, and the button beside OK closes it with its action chosen.
    void messageWithDetailsAndAnAction() {
        QtDesktop desktop;
        QString text, shownDetails, toggleText;
        bool hiddenAtFirst = false;
        QSize detailsBefore, detailsAfter;
        WhenShown<MessageDialog>([&](MessageDialog* dialog) {
            text = dialog->findChild<QLabel*>("text")->text();
            auto* details = dialog->findChild<QPlainTextEdit*>("details");
            auto* toggle = dialog->findChild<QPushButton*>("detailsButton");
            // The details start hidden. Clicking the toggle shows them and relabels the button,
            // which is read back below.
            hiddenAtFirst = details->isHidden();
            toggle->click();
            toggleText = toggle->text();
            shownDetails = details->toPlainText();
            // activate applies the layout's geometry now rather than on a later event, so the
            // sizes read are current both before and after the resize.
            dialog->layout()->activate();
            detailsBefore = details->size();
            dialog->resize(dialog->width() + 300, dialog->height() + 200);
            dialog->layout()->activate();
            detailsAfter = details->size();
            // The action button makes showMessageWithAction return true, which the QVERIFY below
            // checks.
            dialog->findChild<QPushButton*>("actionButton")->click();
        });
        const QString details = "Not converted: /home/alex/bad.ps\n    the file is empty";
        QVERIFY(desktop.showMessageWithAction("Brindlewick",
                                              "Done.\r\r1 of 2 files could not be converted.",
                                              Desktop::Icon::Warning, details, "Open Folder"));
        QCOMPARE(text, QString("Done.\n\n1 of 2 files could not be converted."));
        QVERIFY(hiddenAtFirst);
        QCOMPARE(toggleText, QString("Hide Details..."));
        QCOMPARE(shownDetails, details);
        // All of the 300 by 200 growth must go to the details box, so the other widgets keep their
        // sizes.
        QCOMPARE(detailsAfter, detailsBefore + QSize(300, 200));

        // With empty details no toggle button is made. Accepting stands for OK, so the call
        // returns false instead of choosing the action.
        WhenShown<MessageDialog>([](MessageDialog* dialog) {
            QVERIFY(!dialog->findChild<QPushButton*>("detailsButton"));
            static_cast<QDialog*>(dialog)->accept();  // OK
        });
        QVERIFY(!desktop.showMessageWithAction("Brindlewick", "Done.", Desktop::Icon::None, {},
                                               "Open Folder"));
    }

    // A final message naming a very long folder wraps, and the box with its buttons stays
    // within the screen.
    void longMessageStaysOnTheScreen() {
        QtDesktop desktop;
        // The repeated segment adds 176 characters with no space to break at, so the label can
        // only wrap inside the path.
        const QString folder =
            "/home/alex/" + QString("very-long-folder-name/").repeated(8) + "out";
        QRect box, screen;
        int textLines = 0;
        WhenShown<MessageDialog>([&](MessageDialog* dialog) {
            box = dialog->frameGeometry();
            screen = dialog->screen()->availableGeometry();
            auto* text = dialog->findChild<QLabel*>("text");
            // The label height divided by the line spacing, with integer division, counts whole
            // lines. "Done.", the blank line and the sentence already give three, so more than
            // three means the long sentence wrapped.
            textLines = text->height() / text->fontMetrics().lineSpacing();
            static_cast<QDialog*>(dialog)->accept();
        });
        desktop.showMessageWithAction("Brindlewick",
                                      "Done.\r\r3 PDFs were written to " + folder + ".",
                                      Desktop::Icon::None, "details", "Open Folder");
        QVERIFY2(box.width() <= screen.width(), qPrintable(QString::number(box.width())));
        QVERIFY(textLines > 3);
    }

    void yesNoQuestion() {
        QtDesktop desktop;
        // Each answer is registered just before its own call, because the timer deletes itself
        // after answering one dialog.
        WhenShown<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        QVERIFY(desktop.askYesNo("Brindlewick", "Open the folder?"));
        WhenShown<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
        QVERIFY(!desktop.askYesNo("Brindlewick", "Open the folder?"));
    }

    void textPromptShowsThePresetAndCancelGivesEmptyText() {
        QtDesktop desktop;
        QString preset;
        WhenShown<QInputDialog>([&](QInputDialog* dialog) {
            // The preset is read before it is overwritten. Rejecting returns an empty QString, as
            // the second call checks.
            preset = dialog->textValue();
            dialog->setTextValue("txt");
            static_cast<QDialog*>(dialog)->accept();
        });
        QCOMPARE(desktop.askText("Brindlewick", "Enter file extension to load:", "ps"),
                 QString("txt"));
        QCOMPARE(preset, QString("ps"));
        WhenShown<QInputDialog>([](QInputDialog* dialog) { dialog->reject(); });
        QCOMPARE(desktop.askText("Brindlewick", "Enter file extension to load:", "ps"), QString());
    }

    void folderPickerStartsAtTheInitialFolderAndReturnsTheChoice() {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("Out");
        QtDesktop desktop;
        QString startedAt, title;
        WhenShown<QFileDialog>([&](QFileDialog* dialog) {
            startedAt = dialog->directory().absolutePath();
            title = dialog->windowTitle();
            // Setting the directory stands for the user opening Out, so accepting returns that
            // folder rather than the starting one.
            dialog->setDirectory(dir.filePath("Out"));  // the user opens "Out" and confirms
            static_cast<QDialog*>(dialog)->accept();
        });
        QCOMPARE(PickFolder(desktop, "Please select folder:", dir.path()), dir.filePath("Out"));
        QCOMPARE(startedAt, dir.path());
        QCOMPARE(title, QString("Please select folder:"));

        WhenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        // Here the initial folder does not exist, and cancelling still gives an empty string.
        QCOMPARE(PickFolder(desktop, "Please select folder:", dir.filePath("missing")), QString());
    }

    // The desktop folder the XDG user dirs name, or the home folder when it does not exist.
    void desktopFolder_data() {
        // For "-" the home folder is never made and the result must be empty; for "" the result is
        // the home folder itself, since home plus "" is home. In the "renamed, missing" row,
        // Desktop exists, but the user-dirs line names Schreibtisch, which does not, so the result
        // is the home folder: the user-dirs name wins over Desktop.
        QTest::addColumn<QString>("userDirs");     // the line of user-dirs.dirs, if any
        QTest::addColumn<QStringList>("folders");  // made below the home folder
        QTest::addColumn<QString>("expected");     // below the home folder; "-" for none
        QTest::newRow("Desktop") << "" << QStringList{"Desktop"} << "/Desktop";
        QTest::newRow("renamed") << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\""
                                 << QStringList{"Desktop", "Schreibtisch"} << "/Schreibtisch";
        QTest::newRow("no Desktop folder") << "" << QStringList{} << "";
        QTest::newRow("renamed, missing")
            << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"" << QStringList{"Desktop"} << "";
        QTest::newRow("no home folder") << "" << QStringList{} << "-";
    }
    void desktopFolder() {
        QFETCH(QString, userDirs);
        QFETCH(QStringList, folders);
        QFETCH(QString, expected);
        QTemporaryDir sandbox;
        // Each row gets its own sandbox, so folders from one row never leak into the next.
        const QString home = sandbox.filePath(expected == "-" ? "gone" : "alex");
        const QString config = sandbox.filePath("config");
        QDir().mkpath(config);
        if (expected != "-") {
            QDir().mkpath(home);
        }
        for (const QString& folder : folders) {
            QDir().mkpath(home + u'/' + folder);
        }
        if (!userDirs.isEmpty()) {
            QFile file(config + "/user-dirs.dirs");
            QVERIFY(file.open(QIODevice::WriteOnly));
            // "$HOME" is written literally, so the code under test must expand it against the HOME
            // set below.
            file.write(userDirs.toUtf8() + "\n");
        }
        const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
        // The scope guard puts both variables back even when a QCOMPARE returns early, so later
        // rows and tests see the old environment.
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            qputenv("XDG_CONFIG_HOME", oldConfig);
        });
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        // The desktop is created only after both variables point into the sandbox, so whatever it
        // reads comes from there.
        QtDesktop desktop;
        QCOMPARE(desktop.desktopFolder(), expected == "-" ? QString() : home + expected);
    }

    void openFileDialogReturnsFullPaths() {
        QTemporaryDir dir;
        for (const char* name : {"a.ps", "b.ps", "c.txt"}) {
            // Each file is created empty, and the temporary QFile closes it at the end of the
            // statement.
            QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
        }
        QtDesktop desktop;
        QStringList filters;
        QString selectedFilter;
        WhenShown<QFileDialog>([&](QFileDialog* dialog) {
            filters = dialog->nameFilters();
            selectedFilter = dialog->selectedNameFilter();
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
            dialog->setDirectory(dir.path());
            // As typed into the name box when picking two files.
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText("\"a.ps\" \"b.ps\"");
            static_cast<QDialog*>(dialog)->accept();
        });
        const QStringList picked = desktop.pickOpenFiles("Add File(s)", kAddFilesFilter);
        QCOMPARE(filters, QStringList({"PS Files (*.ps)", "EPS Files (*.eps)",
                                       "PostScript Files (*.ps *.eps)", "All Files (*)"}));
        QCOMPARE(selectedFilter, QString("PS Files (*.ps)"));
        QCOMPARE(picked, QStringList({dir.filePath("a.ps"), dir.filePath("b.ps")}));
    }

    // Full paths typed into the name box may name files of several folders; each picked file
    // keeps its own folder, in the dialog and in the rows added.
    void filesPickedFromSeveralFolders() {
        QTemporaryDir first, second;
        for (const QString& path : {first.filePath("a.ps"), second.filePath("b.ps")}) {
            QFile(path).open(QIODevice::WriteOnly);
        }
        const QString typed =
            u'"' + first.filePath("a.ps") + "\" \"" + second.filePath("b.ps") + u'"';
        // One answer serves both dialogs below. The absolute paths override the folder the dialog
        // shows, so b.ps is found in the second folder.
        const auto typeAndAccept = [&](QFileDialog* dialog) {
            dialog->setDirectory(first.path());
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(typed);
            static_cast<QDialog*>(dialog)->accept();
        };
        const QStringList expected{first.filePath("a.ps"), second.filePath("b.ps")};
        QtDesktop desktop;
        WhenShown<QFileDialog>(typeAndAccept);
        QCOMPARE(desktop.pickOpenFiles("Add File(s)", "PS Files (*.ps)"), expected);

        JobListModel jobs;
        BusyState busy;
        // The commands reach the dialog through the same desktop, so the second WhenShown answers
        // the dialog opened by PushButton1_Click.
        JobListCommands commands(jobs, busy, desktop, QString());
        WhenShown<QFileDialog>(typeAndAccept);
        commands.PushButton1_Click();
        // The rows must keep each file's own folder and the typed order.
        QCOMPARE(jobs.rows(), expected);
    }
};

// QTEST_MAIN makes a QApplication, which the widget dialogs need.
QTEST_MAIN(QtDesktopTest)
#include "test_qtdesktop.moc"
