#include <QtTest>

#include "app/busystate.h"
#include "app/guard.h"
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
