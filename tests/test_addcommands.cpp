/*
 * Tests every way files join the job list: the Add File(s) and Add Folder buttons, drag and drop
 * onto the list, names given on the command line, reordering rows by dragging, and loading the
 * sample files with their scrambled stored list. Each test starts a window through WindowFixture
 * and queues the ScriptedDesktop's answers before it clicks. It then compares the list's rows, the
 * stored settings and the recorded dialogs and messages. Drops are sent to the list's viewport as
 * enter and drop events. Files whose names are not UTF-8 are made with raw open and mkdir calls on
 * byte strings.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QUrl>
#include <QtTest>

#include "app/startup.h"
#include "ground/settings.h"
#include "joblist/joblistcommands.h"
#include "joblist/joblistview.h"
#include "joblist/samples.h"
#include "tests/testsupport.h"
#include "tests/windowfixture.h"

using namespace testsupport;

namespace {

// Creates each relative path under root, with its parent folders, holding a one-line PostScript
// header.
void MakeFiles(const QString& root, const QStringList& relativePaths) {
    for (const QString& path : relativePaths) {
        // The parent folder must exist first, or writing a nested name such as "sub/c.ps" would
        // have nowhere to go.
        QDir().mkpath(QFileInfo(root + u'/' + path).path());
        WriteFile(root + u'/' + path, "%!PS\n");
    }
}

// The list's rows in display order, each as its full path.
QStringList Rows(Form1& window) {
    return window.ListView1->jobs().rows();
}

// Drags data over the list and drops it, as the file manager would. Returns whether the list
// accepted the drag.
bool DragAndDrop(JobListView* list, QMimeData* dragged) {
    // Takes ownership of the mime data. Both events only borrow it, so it must outlive them, and
    // it is freed when the function returns.
    const std::unique_ptr<QMimeData> data(dragged);
    // Aiming at the viewport's centre lands on the list whatever rows it holds.
    const QPoint at = list->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    // A refused enter means a real drag would never be dropped, so no drop is sent and the caller
    // can assert the refusal.
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
    return true;
}

// Builds file URLs for the paths. The caller hands the result to DragAndDrop, which frees it.
QMimeData* UriList(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls << QUrl::fromLocalFile(path);
    }
    data->setUrls(urls);
    return data;
}

// The exact singular message for one rejected name. Several tests expect it.
const QString kOneNameNotText = QStringLiteral(
    "1 file or folder was not added because its name is not valid text (UTF-8). Rename it to "
    "add it.");

}  // namespace

class AddCommandsTest : public SettingsIsolatedTest {
    Q_OBJECT
private slots:

    // Six clicks use up the six queued answers in order. The empty first answer acts as a cancel
    // and adds nothing, so the rows number 0+1+3+2+1+3 = 10.
    void addFilesDialog() {
        WindowFixture f;
        Form1& window = f.start();
        f.desktop.fileAnswers << QStringList{} << QStringList{"/data/one file.ps"}
                              << QStringList{"/ps/a.ps", "/ps/b.ps", "/ps/c.ps"}
                              << QStringList{"/a.ps", "/b.ps"} << QStringList{"/data/one file.ps"}
                              << QStringList{"/ps/d.ps", "/other/d.ps", "/e.ps"};
        for (int click = 0; click < 6; ++click) {
            QTest::mouseClick(window.PushButton1, Qt::LeftButton);
        }
        // The recorder joins the dialog's title and filter with "|". first() is the dialog of the
        // first click.
        QCOMPARE(
            f.desktop.fileDialogs.first(),
            QString(
                "Add File(s) - Hold Ctrl or Shift to select multiple files|PS Files (*.ps);;EPS "
                "Files (*.eps);;PostScript Files (*.ps *.eps);;All Files (*)"));
        // Files picked from several folders each keep their own folder.
        QCOMPARE(Rows(window),
                 QStringList({"/data/one file.ps", "/ps/a.ps", "/ps/b.ps", "/ps/c.ps", "/a.ps",
                              "/b.ps", "/data/one file.ps", "/ps/d.ps", "/other/d.ps", "/e.ps"}));
        // No click, not even the cancelled one, shows a message.
        QVERIFY(f.desktop.messages.isEmpty());
    }

    // Add Folder asks for an extension first and only then for a folder.
    void addFolderAsksForExtensionAndFolder() {
        QTemporaryDir tree;
        MakeFiles(tree.path(), {"a.ps", "b.doc", "sub/c.ps", "sub/d.doc"});
        WindowFixture f;
        Form1& window = f.start();

        // Cancelled prompt: nothing stored, no folder dialog.
        QTest::mouseClick(window.PushButton4, Qt::LeftButton);
        // With no text queued, the prompt returns a null string, which counts as cancelled.
        QVERIFY(!WindowFixture::isStored("Extension"));
        QVERIFY(f.desktop.folderDialogs.isEmpty());
        // The part after the last "|" is the preset, "ps" when no extension has been stored. The
        // prompt uses "\r" line breaks.
        QCOMPARE(f.desktop.prompts.first(),
                 QString("Brindlewick|Enter file extension to load:\r\r(* for all files, txt for "
                         "all txt files, "
                         "doc for all doc files, etc.)|ps"));

        // "doc" confirmed, folder cancelled: the extension is kept, nothing else changes.
        f.desktop.textAnswers << "doc";
        QTest::mouseClick(window.PushButton4, Qt::LeftButton);
        // The extension is stored as soon as it is confirmed, even though the folder dialog is
        // then cancelled.
        QCOMPARE(WindowFixture::storedValue("Extension"), QString("doc"));
        QVERIFY(!WindowFixture::isStored("LastFolder"));
        QCOMPARE(window.ListView1->jobs().count(), 0);

        // "ps" in the tree, then "*": every file, after the rows already there.
        f.desktop.textAnswers << "ps"
                              << "*";
        // The second answer ends in "/". The rows and LastFolder below show no doubled or trailing
        // slash, so that slash is dropped.
        f.desktop.folderAnswers << tree.path() << tree.path() + "/";
        QTest::mouseClick(window.PushButton4, Qt::LeftButton);
        // "ps" adds 2 rows and "*" adds all 4 files, so 6 rows in all, with the second click's
        // rows after the first's.
        QTest::mouseClick(window.PushButton4, Qt::LeftButton);
        const QString t = tree.path();
        QCOMPARE(Rows(window), QStringList({t + "/a.ps", t + "/sub/c.ps", t + "/a.ps", t + "/b.doc",
                                            t + "/sub/c.ps", t + "/sub/d.doc"}));
        // The last prompt's preset is "ps", the extension stored by the click before it.
        QCOMPARE(f.desktop.prompts.last().section(u'|', 2), QString("ps"));
        // The folder dialog opens at the folder chosen by the click before it.
        QCOMPARE(f.desktop.folderDialogs.last(), "Please select folder:|" + t);
        QCOMPARE(WindowFixture::storedValue("LastFolder"), t);
        QCOMPARE(WindowFixture::storedValue("Extension"), QString("*"));
        // The window is not left busy once adding ends.
        QVERIFY(!window.busy().isBusy());
        QVERIFY(f.desktop.messages.isEmpty());
    }

    // Files whose names are not valid text (a Latin-1 name from an old disk) cannot be added;
    // every way of adding says how many were left out, once per add.
    void namesNotTextAreToldOncePerAdd() {
        QTemporaryDir tree;
        MakeFiles(tree.path(), {"good.ps", "sub/other.ps"});
        // The path as system bytes, so names can be built from bytes that are not UTF-8.
        const QByteArray t = QFile::encodeName(tree.path());
        for (const QByteArray& name :
             {t + "/caf\xe9.ps", t + "/sub/na\xefve.ps", t + "/sub/r\xe9sum\xe9.txt"}) {
            // A raw open with a byte name creates the file exactly as spelled, with no trip
            // through a QString.
            const int descriptor = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            QVERIFY(descriptor >= 0);
            ::close(descriptor);
        }
        // A folder with such a name as well, so folders are counted too.
        QVERIFY(::mkdir((t + "/dossier-\xe9t\xe9").constData(), 0755) == 0);
        WindowFixture f;
        Form1& window = f.start();
        // Add Folder for "ps": two files and the folder; the .txt is not asked for.
        f.desktop.textAnswers << "ps";
        f.desktop.folderAnswers << tree.path();
        QTest::mouseClick(window.PushButton4, Qt::LeftButton);
        QCOMPARE(Rows(window),
                 QStringList({tree.filePath("good.ps"), tree.filePath("sub/other.ps")}));
        // One message for the whole add, not one per name.
        QCOMPARE(f.desktop.messages.size(), 1);
        QCOMPARE(f.desktop.messages[0].text,
                 QString("3 files or folders were not added because their names are not valid "
                         "text (UTF-8). Rename them to add them."));
        // A drop of the folder and of one such file by its address: one message for both.
        auto* dropped = new QMimeData;
        // A uri-list holding the folder and a percent-encoded non-UTF-8 file. The folder scan
        // meets four bad names: two .ps files, the .txt, which a drop does not filter out, and the
        // folder. The directly named file makes 5.
        dropped->setData("text/uri-list", QUrl::fromLocalFile(tree.path()).toEncoded() + "\r\n" +
                                              QUrl::fromLocalFile(tree.path()).toEncoded() +
                                              "/caf%E9.ps\r\n");
        QVERIFY(DragAndDrop(window.ListView1, dropped));
        QCOMPARE(f.desktop.messages.size(), 2);
        QVERIFY(f.desktop.messages[1].text.startsWith("5 files or folders were not added"));
        // A drop of nothing but such a file is taken, to be told.
        auto* onlyLatin1 = new QMimeData;
        // A drop whose only item is a non-UTF-8 name.
        onlyLatin1->setData("text/uri-list",
                            QUrl::fromLocalFile(tree.path()).toEncoded() + "/caf%E9.ps\r\n");
        QVERIFY(DragAndDrop(window.ListView1, onlyLatin1));
        // One rejected name gives the singular wording.
        QCOMPARE(f.desktop.messages.size(), 3);
        QCOMPARE(f.desktop.messages[2].text, kOneNameNotText);
    }

    // Drops keep their order, and each folder is expanded in its place with all of its files, of
    // any type. Names starting with "~" are skipped inside folders but kept when dropped directly.
    // Dropping a file again adds it a second time.
    void droppedFilesAndFoldersInOrder() {
        QTemporaryDir tree;
        MakeFiles(tree.path(),
                  {"A/x.ps", "A/~skip.ps", "A/sub/y.txt", "B/z.ps", "report.txt", "~lock.ps"});
        WindowFixture f;
        Form1& window = f.start();
        const QString t = tree.path();
        // A drop leaves the pointer as it is, also while its folders are scanned: look at it
        // whenever the scan lets the window's events run.
        const Qt::CursorShape before = window.cursor().shape();
        bool dropping = false;
        QList<Qt::CursorShape> duringScan;
        QTimer probe;
        // A zero-interval timer fires whenever the event loop runs, so it samples the cursor each
        // time the scan lets events through.
        connect(&probe, &QTimer::timeout, [&] {
            if (dropping) {
                duringScan << window.cursor().shape();
            }
        });
        probe.start(0);
        // The flag limits the samples to the drop itself.
        dropping = true;
        QVERIFY(DragAndDrop(window.ListView1,
                            UriList({t + "/report.txt", t + "/A", t + "/~lock.ps", t + "/B"})));
        dropping = false;
        probe.stop();
        // An empty list would mean the scan never ran the event loop, which would leave the cursor
        // check proving nothing.
        QVERIFY(!duringScan.isEmpty());
        // Every sample must equal the cursor shape from before the drop.
        QCOMPARE(duringScan, QList<Qt::CursorShape>(duringScan.size(), before));
        QVERIFY(DragAndDrop(window.ListView1, UriList({t + "/report.txt"})));
        // A drop does not store LastFolder, unlike Add Folder.
        QCOMPARE(Rows(window), QStringList({t + "/report.txt", t + "/A/x.ps", t + "/A/sub/y.txt",
                                            t + "/~lock.ps", t + "/B/z.ps", t + "/report.txt"}));
        QVERIFY(!WindowFixture::isStored("LastFolder"));
    }

    // Files and folders named on the command line join the list as a drop adds them: files as
    // they are, folders with their tree; a relative name is taken from the current folder as
    // the system takes it, so ".." after a link to a folder leads into the link's target.
    void commandLineItemsJoinAsADrop() {
        QTemporaryDir tree;
        MakeFiles(tree.path(), {"A/x.ps", "A/~skip.ps", "A/sub/y.txt", "report.txt", "real/b.ps",
                                "real/inner/c.ps"});
        // "jump" is a link to real/inner, so the system resolves "jump/../b.ps" to real/b.ps.
        QVERIFY(QFile::link(tree.filePath("real/inner"), tree.filePath("jump")));
        const QString t = tree.path();
        const QString before = QDir::currentPath();
        // Restores the current folder even when a check ends the test early.
        const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
        QVERIFY(QDir::setCurrent(t));
        WindowFixture f;
        Form1& window = f.start();
        // Arguments are byte strings. The empty one is skipped without a message, "bad\xff.ps" is
        // rejected and told, and "./A/x.ps" adds a second row for a file already added through A.
        AddCommandLineItems(window, {"report.txt", QFile::encodeName(t + "/A"), "", "bad\xff.ps",
                                     "jump/../b.ps", "./A/x.ps"});
        // Relative names are joined to the current folder as given, without resolving "." or "..".
        QCOMPARE(Rows(window), QStringList({t + "/report.txt", t + "/A/x.ps", t + "/A/sub/y.txt",
                                            t + "/jump/../b.ps", t + "/./A/x.ps"}));
        QVERIFY(QFileInfo(Rows(window)[3]).isFile());  // real/b.ps, reached through the link
        QCOMPARE(f.desktop.messages.size(), 1);
        QCOMPARE(f.desktop.messages[0].text, kOneNameNotText);

        // A second window given no arguments starts with an empty list.
        WindowFixture none;
        AddCommandLineItems(none.start(), {});
        QCOMPARE(Rows(*none.window), QStringList());
    }

    // Only names of local files are taken: no NUL (the system would cut the name there and
    // name another file), no other host, no other scheme.
    void droppedNamesThatNameNoLocalFile() {
        QTemporaryDir tree;
        MakeFiles(tree.path(), {"a", "good.ps"});
        const QByteArray t = QUrl::fromLocalFile(tree.path()).toEncoded();  // file:///...
        const QByteArray folder = t.mid(int(qstrlen("file://")));
        // This machine's name in ACE form. A URL naming it counts as local.
        const QByteArray host = QUrl::toAce(QSysInfo::machineHostName());
        WindowFixture f;
        Form1& window = f.start();
        auto* mixed = new QMimeData;
        // Of these seven entries, the plain one, the one with "localhost" and the one with this
        // machine's name give good.ps. The NUL name, the other host and the https one name no
        // local file. The %FF name is not valid text.
        mixed->setData("text/uri-list", t + "/a%00b.ps\r\n" + t + "/good.ps\r\n" +
                                            "file://otherhost" + folder + "/good.ps\r\n" +
                                            "file://localhost" + folder + "/good.ps\r\n" +
                                            "file://" + host + folder + "/good.ps\r\n" +
                                            "https://example.com/x.ps\r\n" + t + "/%FF.ps\r\n");
        QVERIFY(DragAndDrop(window.ListView1, mixed));
        const QString good = tree.filePath("good.ps");
        QCOMPARE(Rows(window), QStringList({good, good, good}));
        // The name that is not valid text is told; the others name no local file at all.
        QCOMPARE(f.desktop.messages.size(), 1);
        QCOMPARE(f.desktop.messages[0].text, kOneNameNotText);

        auto* onlyNul = new QMimeData;
        onlyNul->setData("text/uri-list", t + "/a%00b.ps\r\n");
        // A drop of only the NUL name is refused at enter, unlike a drop of only a non-UTF-8 name,
        // which is accepted so it can be told.
        QVERIFY(!DragAndDrop(window.ListView1, onlyNul));
        QCOMPARE(window.ListView1->jobs().count(), 3);
    }

    // Plain text that looks like a path and a remote URL are both refused at enter, so nothing is
    // added.
    void dragWithoutFilesIsRefused() {
        WindowFixture f;
        Form1& window = f.start();
        auto* text = new QMimeData;
        text->setText("/etc/passwd");
        QVERIFY(!DragAndDrop(window.ListView1, text));
        auto* remote = new QMimeData;
        remote->setUrls({QUrl("https://example.com/a.ps")});
        QVERIFY(!DragAndDrop(window.ListView1, remote));
        QCOMPARE(window.ListView1->jobs().count(), 0);
    }

    // Pressing on a row and moving over others carries its path along, one exchange per row.
    void dragReordering_data() {
        // Rows are 1-based, and 0 stands for the blank area below the rows.
        QTest::addColumn<int>("pressedRow");
        QTest::addColumn<QList<int>>("movesOverRows");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("selected");
        QTest::newRow("down one") << 1 << QList<int>{2} << QStringList{"B", "A", "C", "D"} << 2;
        QTest::newRow("down to the end")
            << 1 << QList<int>{2, 3, 4} << QStringList{"B", "C", "D", "A"} << 4;
        QTest::newRow("down and back")
            << 1 << QList<int>{2, 3, 2, 1} << QStringList{"A", "B", "C", "D"} << 1;
        // Passing straight over row 4 exchanges A with D alone, giving D B C A, and the selection
        // follows A to row 4.
        QTest::newRow("jump") << 1 << QList<int>{4} << QStringList{"D", "B", "C", "A"} << 4;
        QTest::newRow("blank space") << 2 << QList<int>{0} << QStringList{"A", "B", "C", "D"} << 2;
    }
    void dragReordering() {
        QFETCH(int, pressedRow);
        QFETCH(QList<int>, movesOverRows);
        QFETCH(QStringList, expected);
        QFETCH(int, selected);
        WindowFixture f;
        Form1& window = f.start();
        JobListView* list = window.ListView1;
        list->jobs().append(QStringList{"A", "B", "C", "D"});
        // Row 0 is a point 5 pixels above the viewport's bottom, below the four rows. Other rows
        // use their model index, row - 1.
        const auto rowCentre = [&](int row) {
            return row == 0 ? QPoint(20, list->viewport()->height() - 5)
                            : list->visualRect(list->jobs().index(row - 1, 0)).center();
        };
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, rowCentre(pressedRow));
        // Pressing on a row is enough to start dragging.
        QVERIFY(list->isDragging());
        for (int row : movesOverRows) {
            // Moves are sent with the left button held, as during a real drag.
            QMouseEvent move(QEvent::MouseMove, rowCentre(row),
                             list->viewport()->mapToGlobal(rowCentre(row)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &move);
        }
        // Releasing at the last move's point ends the drag.
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, rowCentre(movesOverRows.last()));
        QVERIFY(!list->isDragging());
        QCOMPARE(list->jobs().rows(), expected);
        QCOMPARE(list->selectedPosition(), selected);
    }

    // Rows A, A and B. Dragging the first A over the second changes nothing, so the selection
    // stays at row 1.
    void equalPathsDoNotExchange() {
        BusyState busy;
        JobListView list(busy);
        list.jobs().addColumn("PS File(s)");
        list.jobs().append(QStringList{"A", "A", "B"});
        list.selectPosition(1);
        // The click selects the row that MouseDown then starts to drag.
        list.ItemClick();
        list.MouseDown();
        list.MouseMove(list.visualRect(list.jobs().index(1, 0)).center());
        QCOMPARE(list.selectedPosition(), 1);
        list.MouseUp();
        // A removed dragged row makes moves do nothing until a row is clicked again.
        list.MouseDown();
        // Removing the dragged row mid-drag makes the following move do nothing, leaving A and B
        // in order.
        list.jobs().removeRow(1);
        list.MouseMove(list.visualRect(list.jobs().index(1, 0)).center());
        QCOMPARE(list.jobs().rows(), QStringList({"A", "B"}));
    }

    void scrollThresholdsAreScreenHeights_data() {
        QTest::addColumn<int>("landingRow");
        // The pointer's screen y, which the list reads through setScreenPointerSource.
        QTest::addColumn<int>("screenY");
        QTest::addColumn<int>("scrolledToRow");  // 0: no scroll
        QTest::newRow("row 1 high up") << 1 << 300 << 0;
        // Row 5 with the pointer high at y 300 scrolls up to row 4. At y 365 it scrolls down to
        // row 6. Row 1 has nothing above it and row 40 nothing below.
        QTest::newRow("row 5 high up") << 5 << 300 << 4;
        QTest::newRow("between thresholds") << 5 << 330 << 0;
        QTest::newRow("low down") << 5 << 365 << 6;
        QTest::newRow("last row low down") << 40 << 400 << 0;
    }
    void scrollThresholdsAreScreenHeights() {
        QFETCH(int, landingRow);
        QFETCH(int, screenY);
        QFETCH(int, scrolledToRow);
        // Records each scroll as a 1-based row and still scrolls.
        struct RecordingList : JobListView {
            using JobListView::JobListView;
            void scrollTo(const QModelIndex& index, ScrollHint hint) override {
                scrolledTo << index.row() + 1;
                JobListView::scrollTo(index, hint);
            }
            QList<int> scrolledTo;
        };
        BusyState busy;
        RecordingList list(busy);
        list.jobs().addColumn("PS File(s)");
        QStringList rows;
        for (int i = 1; i <= 40; ++i) {
            rows << QString("/f%1.ps").arg(i);
        }
        list.jobs().append(rows);
        list.resize(300, 2000);
        list.show();
        // The pointer's position comes from this lambda and not from the real cursor, so only
        // screenY decides.
        list.setScreenPointerSource([screenY] { return QPoint(10, screenY); });
        // Drag the row next to the landing row onto it.
        const int from = landingRow == 1 ? 2 : landingRow - 1;
        list.selectPosition(from);
        list.ItemClick();
        list.MouseDown();
        // Clears the scrolls made while setting up, so only those caused by the move are checked.
        list.scrolledTo.clear();
        list.MouseMove(list.visualRect(list.jobs().index(landingRow - 1, 0)).center());
        // value(0, 0) yields 0 when the move caused no scroll.
        QCOMPARE(list.scrolledTo.value(0, 0), scrolledToRow);
    }

    void samplesAreLoadedOnceAndTheQuestionAskedEveryTime() {
        WindowFixture f;
        MakeFiles(f.programFolder.path(), {"Samples/b.ps", "Samples/a.ps"});
        Form1& window = f.start();
        const QString samplesFolder = f.programFolder.path() + "/Samples/";
        // Start-up stores the sample paths sorted, a.ps before b.ps though b.ps was made first,
        // joined by "|" and scrambled with "lanterns".
        QCOMPARE(samples::UnscrambleText(WindowFixture::storedValue("Snapshot"), "lanterns"),
                 samplesFolder + "a.ps|" + samplesFolder + "b.ps");
        // The upper-case spelling counts as a different path, so it does not stop the samples from
        // being added.
        window.ListView1->jobs().append(samplesFolder.toUpper() + "A.PS");  // another spelling
        f.desktop.yesNoAnswers << false << true;
        QTest::mouseClick(window.PushButton10, Qt::LeftButton);
        QTest::mouseClick(window.PushButton10, Qt::LeftButton);
        // The first click adds both samples. The second adds none again, though it still asks its
        // question.
        QCOMPARE(Rows(window), QStringList({samplesFolder.toUpper() + "A.PS",
                                            samplesFolder + "a.ps", samplesFolder + "b.ps"}));
        QCOMPARE(f.desktop.questions.size(), 2);
        QCOMPARE(f.desktop.questions[0],
                 QString("Brindlewick|Would you like this software to open the folder where these "
                         "sample files are "
                         "stored (so that you can view them before working with them)?"));
        // Only the second click's Yes opens the folder.
        QCOMPARE(f.desktop.openedUrls, QList<QUrl>({QUrl::fromLocalFile(samplesFolder)}));
    }

    // With no program to show folders, "Yes" tells the user so and names the folder.
    void sampleFolderThatCannotBeOpened() {
        WindowFixture f;
        MakeFiles(f.programFolder.path(), {"Samples/a.ps"});
        Form1& window = f.start();
        // openUrl reports failure, as when no program can show folders.
        f.desktop.openUrlSucceeds = false;
        f.desktop.yesNoAnswers << true;
        QTest::mouseClick(window.PushButton10, Qt::LeftButton);
        QCOMPARE(f.desktop.openedUrls.size(), 1);
        QCOMPARE(f.desktop.messages.size(), 1);
        QCOMPARE(f.desktop.messages[0].title, QString("Brindlewick"));
        QVERIFY(f.desktop.messages[0].text.contains("could not be opened"));
        // The folder is named on a line of its own, between "\r" breaks.
        QVERIFY(f.desktop.messages[0].text.contains("\r" + f.programFolder.path() + "/Samples\r"));
        // The samples are added even though the folder could not be shown.
        QCOMPARE(Rows(window), QStringList({f.programFolder.path() + "/Samples/a.ps"}));
    }

    void storedSampleListIsNotRebuilt() {
        // A snapshot stored before start-up is used as it is. It names a file that does not exist,
        // so the real Samples/a.ps is not added.
        WindowFixture::store("Snapshot", samples::ScrambleText("/nowhere/x.ps", "lanterns"));
        WindowFixture f;
        MakeFiles(f.programFolder.path(), {"Samples/a.ps"});
        Form1& window = f.start();
        QTest::mouseClick(window.PushButton10, Qt::LeftButton);
        QCOMPARE(window.ListView1->jobs().count(), 0);
        QCOMPARE(f.desktop.questions.size(), 1);
        // Without a sample folder the list is empty text and start-up tries again next time.
        WindowFixture::forgetAllSettings();
        WindowFixture empty;
        empty.start();
        QVERIFY(WindowFixture::isStored("Snapshot"));
        // With no sample folder, start-up stores an empty list rather than leaving the setting
        // unset.
        QCOMPARE(WindowFixture::storedValue("Snapshot"), QString());
    }

    void scrambling() {
        QString everyCode;
        // Every code from 1 to 255.
        for (int code = 1; code <= 255; ++code) {
            everyCode += codepageCharacter(code);
        }
        for (const QString& key : {QString("lanterns"), QString("k")}) {
            const QString scrambled = samples::ScrambleText(everyCode, key);
            // Scrambling keeps the length, and unscrambling with the same key restores the text,
            // for a long key and for a one-letter key alike.
            QCOMPARE(scrambled.size(), everyCode.size());
            QCOMPARE(samples::UnscrambleText(scrambled, key), everyCode);
        }
        QCOMPARE(samples::ScrambleText("", "lanterns"), QString());
        // Wrapping: 256 -> 1, 300 -> 45, 510 -> 255; and 45 - 100 -> 200.
        QCOMPARE(samples::ScrambleText(codepageCharacter(148), "l").at(0),
                 codepageCharacter(1));  // 148 + 108
        QCOMPARE(samples::ScrambleText(codepageCharacter(192), "l").at(0),
                 codepageCharacter(45));  // 192 + 108
        QCOMPARE(
            samples::ScrambleText(codepageCharacter(255), QString(codepageCharacter(255))).at(0),
            codepageCharacter(255));
        QCOMPARE(samples::UnscrambleText(codepageCharacter(45), "d").at(0),
                 codepageCharacter(200));  // "d" is 100
        QCOMPARE(samples::ScrambleText("a", "lanterns").at(0), codepageCharacter(97 + 108));
        // Text of 32768 characters is refused with Failure rather than scrambled.
        QVERIFY_THROWS_EXCEPTION(Failure, samples::ScrambleText(QString(32768, u'a'), "lanterns"));
    }

private:
    // Maps a code from 1 to 255 to its character through the codepage table, so the checks above
    // can be written as code numbers.
    static QChar codepageCharacter(int code);
};

#include "joblist/codepage.h"
QChar AddCommandsTest::codepageCharacter(int code) {
    return codepage::CharacterOf(code);
}

QTEST_MAIN(AddCommandsTest)
#include "test_addcommands.moc"
