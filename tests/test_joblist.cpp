#include <QHeaderView>
#include <QScrollBar>
#include <QToolTip>
#include <QtTest>

#include "ground/busystate.h"
#include "ground/guard.h"
#include "joblist/joblistview.h"
#include "tests/recordingreporter.h"

namespace {

struct Fixture {
    explicit Fixture(const QStringList& rows) : view(busy) {
        view.jobs().addColumn("PS File(s)");
        view.jobs().append(rows);
        view.resize(400, 300);
        view.show();
    }
    QStringList rows() const { return view.jobs().rows(); }
    QPoint centreOfRow(int position) const {
        return view.visualRect(view.jobs().index(position - 1, 0)).center();
    }
    // Through the window system's input path, which turns the second of two quick presses
    // into a double-click.
    void doubleClick(QPoint inViewport) {
        QTest::mouseDClick(view.windowHandle(), Qt::LeftButton, {},
                           view.viewport()->mapTo(&view, inViewport));
    }

    BusyState busy;
    JobListView view;
};

// Lets a list lay out its rows and then show the scroll bars their new ranges ask for.
void SettleLayout() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The mouse button events a widget receives, in order.
struct MouseEventRecorder : QObject {
    explicit MouseEventRecorder(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonRelease ||
            event->type() == QEvent::MouseButtonDblClick) {
            types << event->type();
        }
        return false;
    }
    QList<QEvent::Type> types;
};

}  // namespace

class JobListTest : public QObject {
    Q_OBJECT
private slots:
    void appendKeepsOrderAndDuplicates() {
        Fixture f({"/a.ps"});
        f.view.jobs().append("/b.ps");
        f.view.jobs().append("/a.ps");
        QCOMPARE(f.rows(), QStringList({"/a.ps", "/b.ps", "/a.ps"}));
        QCOMPARE(f.view.jobs().count(), 3);
        QCOMPARE(f.view.jobs().textOfRow(2), QString("/b.ps"));
    }

    // The system cuts a path at a NUL and would name another file; such a path never becomes
    // a row, whichever way it comes in.
    void pathsHoldingNulAreNotAppended() {
        JobListModel jobs;
        QSignalSpy inserted(&jobs, &JobListModel::rowsInserted);
        const QString cut = QString("/out/a") + QChar(0) + "b.ps";
        jobs.append(cut);
        jobs.append(QStringList{"/x.ps", cut, "/y.ps"});
        jobs.append(QStringList{cut});
        QCOMPARE(jobs.rows(), QStringList({"/x.ps", "/y.ps"}));
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted[0].at(2).toInt(), 1);  // the last new row is row 1 (0-based)
        QVERIFY(!jobs.ListContains(cut));
    }

    void listContains_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("expected");
        QTest::newRow("exact") << "/docs/a.ps" << true;
        QTest::newRow("other letter case") << "/Docs/a.ps" << false;
        QTest::newRow("doubled separator") << "/docs//a.ps" << false;
        QTest::newRow("trailing space") << "/docs/a.ps " << false;
    }
    void listContains() {
        QFETCH(QString, path);
        QFETCH(bool, expected);
        Fixture f({"/x.ps", "/docs/a.ps"});
        QCOMPARE(f.view.jobs().ListContains(path), expected);
        QVERIFY(!Fixture({}).view.jobs().ListContains(path));
    }

    // The contains test follows every way rows change, duplicates included.
    void listContainsFollowsEveryChange() {
        JobListModel jobs;
        jobs.append(QStringList{"/a.ps", "/b.ps", "/a.ps"});
        jobs.removeRow(1);
        QVERIFY(jobs.ListContains("/a.ps"));  // the second copy is still there
        jobs.removeRow(2);
        QVERIFY(!jobs.ListContains("/a.ps"));
        jobs.setTextOfRow(1, "/c.ps");
        QVERIFY(!jobs.ListContains("/b.ps"));
        QVERIFY(jobs.ListContains("/c.ps"));
        jobs.append("/d.ps");
        jobs.clear();
        QVERIFY(!jobs.ListContains("/c.ps"));
        QVERIFY(!jobs.ListContains("/d.ps"));
    }

    void deleteKeyRemovesTheSelectedRow_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("expected");
        const QStringList withoutB{"/a.ps", "/c.ps"};
        QTest::newRow("delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << withoutB;
        QTest::newRow("shift delete") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << withoutB;
        QTest::newRow("ctrl delete") << int(Qt::Key_Delete) << int(Qt::ControlModifier) << withoutB;
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier)
                                   << QStringList{"/a.ps", "/b.ps", "/c.ps"};
    }
    void deleteKeyRemovesTheSelectedRow() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, expected);
        Fixture f({"/a.ps", "/b.ps", "/c.ps"});
        f.view.selectPosition(2);
        QTest::keyClick(&f.view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.rows(), expected);
    }

    // A double-click as the platform delivers it: press, release, double-click, release.
    // The first click selects the row under the pointer, or keeps the selection
    // when it lands on blank space; the double-click then removes the selected row.
    void doubleClickRemovesTheSelectedRow() {
        Fixture f({"/a.ps", "/b.ps", "/c.ps"});
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        MouseEventRecorder recorder(f.view.viewport());
        f.doubleClick(f.centreOfRow(3));
        QCOMPARE(recorder.types,
                 QList<QEvent::Type>({QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                      QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}));
        QCOMPARE(f.rows(), QStringList({"/a.ps", "/b.ps"}));

        // Below the last row the selected row goes, whichever it is.
        f.view.selectPosition(1);
        f.doubleClick(QPoint(20, f.view.viewport()->height() - 5));
        QCOMPARE(f.rows(), QStringList({"/b.ps"}));
    }

    void nothingSelectedOrEmptyRemovesNothing() {
        Fixture f({"/a.ps"});
        f.view.selectionModel()->clearSelection();
        f.view.ListView1_KeyDown(JobListView::kDeleteKeyCode);
        QCOMPARE(f.rows(), QStringList({"/a.ps"}));
        Fixture empty({});
        empty.view.ListView1_KeyDown(JobListView::kDeleteKeyCode);
        empty.view.ListView1_DblClick();
        QCOMPARE(empty.view.jobs().count(), 0);
    }

    void busyWindowKeepsEveryRow() {
        Fixture f({"/a.ps", "/b.ps"});
        RecordingReporter reporter;
        f.view.selectPosition(1);
        {
            BusyState::Scope conversion(f.busy);
            QTest::keyClick(&f.view, Qt::Key_Delete);
            f.view.ListView1_DblClick();
            f.view.PushButton9_Click(reporter);
            QCOMPARE(f.rows(), QStringList({"/a.ps", "/b.ps"}));
        }
        f.view.ListView1_KeyDown(JobListView::kDeleteKeyCode);
        QCOMPARE(f.rows(), QStringList({"/b.ps"}));
        f.view.PushButton9_Click(reporter);
        QCOMPARE(f.view.jobs().count(), 0);
        QVERIFY(reporter.reports.isEmpty());
    }

    // Ctrl+Up and Ctrl+Down carry the selected row along, as dragging it would; at either end
    // nothing moves, and the plain arrows only move the selection.
    void ctrlArrowsMoveTheSelectedRow_data() {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("selectedAfter");
        QTest::newRow("down") << 1 << QList<int>{Qt::Key_Down} << QStringList{"/b", "/a", "/c"}
                              << 2;
        QTest::newRow("up twice") << 3 << QList<int>{Qt::Key_Up, Qt::Key_Up}
                                  << QStringList{"/c", "/a", "/b"} << 1;
        QTest::newRow("up at the top")
            << 1 << QList<int>{Qt::Key_Up} << QStringList{"/a", "/b", "/c"} << 1;
        QTest::newRow("down at the end")
            << 3 << QList<int>{Qt::Key_Down} << QStringList{"/a", "/b", "/c"} << 3;
    }
    void ctrlArrowsMoveTheSelectedRow() {
        QFETCH(int, selected);
        QFETCH(QList<int>, keys);
        QFETCH(QStringList, expected);
        QFETCH(int, selectedAfter);
        Fixture f({"/a", "/b", "/c"});
        f.view.selectPosition(selected);
        for (int key : keys) {
            QTest::keyClick(&f.view, Qt::Key(key), Qt::ControlModifier);
        }
        QCOMPARE(f.rows(), expected);
        QCOMPARE(f.view.selectedPosition(), selectedAfter);
        QTest::keyClick(&f.view, Qt::Key_Up);
        QCOMPARE(f.rows(), expected);
    }

    void elidedPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("width");  // in widths of "x"
        QTest::addColumn<QString>("shownStart");
        QTest::addColumn<QString>("shownEnd");
        const QString longFolder = "/home/alex/Documents/Invoices/2024/Fourth quarter/Customers";
        QTest::newRow("fits") << "/home/a.ps" << 40 << "/home/a.ps"
                              << "/home/a.ps";
        QTest::newRow("folder gives way") << longFolder + "/Northwind Traders.ps" << 40 << "/home/"
                                          << "/Northwind Traders.ps";
        QTest::newRow("name alone too long") << "/x/" + QString(60, u'n') + ".ps" << 20 << "nnn"
                                             << ".ps";
        QTest::newRow("no folder") << QString(60, u'n') + ".ps" << 20 << "nnn"
                                   << ".ps";
    }
    void elidedPath() {
        QFETCH(QString, path);
        QFETCH(int, width);
        QFETCH(QString, shownStart);
        QFETCH(QString, shownEnd);
        const QFontMetrics metrics(QApplication::font());
        const int pixels = width * metrics.horizontalAdvance(u'x');
        const QString shown = ElidedPath(path, metrics, pixels);
        QVERIFY2(metrics.horizontalAdvance(shown) <= pixels, qPrintable(shown));
        QVERIFY2(shown.startsWith(shownStart) && shown.endsWith(shownEnd), qPrintable(shown));
        QCOMPARE(shown.contains(QChar(0x2026)), shown != path);
    }

    // A row whose path does not fit shows it shortened with its name whole, and tells the whole
    // path in its tool tip; a row that fits, and the space below the rows, show the list's own.
    void longPathsKeepTheirNames() {
        const QString longPath =
            "/home/alex/Documents/Invoices/2024/Fourth quarter/Customers/Northwind/Invoice 1234.ps";
        Fixture f({longPath, "/home/alex/a.ps"});
        f.view.setToolTip("the list's tool tip");
        f.view.resize(300, 200);
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        // Drawn exactly as the shortened text would be.
        const QRect firstRow = f.view.visualRect(f.view.jobs().index(0, 0));
        const QImage drawn = f.view.viewport()->grab(firstRow).toImage();
        const int textWidth =
            firstRow.width() - 2 * (f.view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        const QString shortened = ElidedPath(longPath, f.view.fontMetrics(), textWidth);
        QVERIFY(shortened.endsWith("/Invoice 1234.ps"));
        f.view.jobs().setTextOfRow(1, shortened);
        QCOMPARE(f.view.viewport()->grab(firstRow).toImage(), drawn);
        f.view.jobs().setTextOfRow(1, longPath);

        const auto toolTipAt = [&](QPoint inViewport) {
            QHelpEvent help(QEvent::ToolTip, inViewport,
                            f.view.viewport()->mapToGlobal(inViewport));
            QApplication::sendEvent(f.view.viewport(), &help);
            return QToolTip::text();
        };
        QCOMPARE(toolTipAt(f.centreOfRow(1)), longPath);
        QCOMPARE(toolTipAt(f.centreOfRow(2)), QString("the list's tool tip"));
        QCOMPARE(toolTipAt(QPoint(20, f.view.viewport()->height() - 5)),
                 QString("the list's tool tip"));

        // A name that looks like markup is shown as the characters it is.
        const QString markup = longPath + "/<img src=x><h1>big</h1>.ps";
        f.view.jobs().setTextOfRow(1, markup);
        const QString shown = toolTipAt(f.centreOfRow(1));
        QVERIFY2(shown.contains("&lt;h1&gt;big&lt;/h1&gt;"), qPrintable(shown));
    }

    // The column fills the list, grows when the user drags its divider right, and Clear List
    // scrolls back to the start of the paths.
    void columnFillsTheListAndClearScrollsBack() {
        Fixture f({"/a.ps"});
        f.view.setColumnWidth(0, 100);  // as start-up sets it, narrower than the list
        QCOMPARE(f.view.columnWidth(0), f.view.viewport()->width());
        QStringList many;
        for (int i = 0; i < 40; ++i) {
            many << QString("/f%1.ps").arg(i);
        }
        f.view.jobs().append(many);  // a vertical scroll bar takes room from the list
        SettleLayout();
        QVERIFY(f.view.verticalScrollBar()->isVisible());
        QCOMPARE(f.view.columnWidth(0), f.view.viewport()->width());
        QVERIFY(!f.view.horizontalScrollBar()->isVisible());

        f.view.header()->resizeSection(0, 2000);  // the user drags the divider
        QCOMPARE(f.view.columnWidth(0), 2000);
        SettleLayout();
        f.view.horizontalScrollBar()->setValue(f.view.horizontalScrollBar()->maximum());
        QVERIFY(f.view.horizontalScrollBar()->value() > 0);
        RecordingReporter reporter;
        f.view.PushButton9_Click(reporter);
        QCOMPARE(f.view.horizontalScrollBar()->value(), 0);
    }

    void overlappingOperationsStayBusyUntilTheLastEnds() {
        BusyState busy;
        QSignalSpy changes(&busy, &BusyState::busyChanged);
        busy.enter();  // a conversion
        busy.enter();  // a folder add during it
        busy.leave();  // the folder add ends
        QVERIFY(busy.isBusy());
        busy.leave();
        QVERIFY(!busy.isBusy());
        QCOMPARE(changes.size(), 2);
    }
};

QTEST_MAIN(JobListTest)
#include "test_joblist.moc"
