// Measures the program against public tools run on the same data in the same run, and prints
// one table: each figure, its baseline, their ratio and the target.
//
//   brindlewick_bench [--quick]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "app/form1.h"
#include "bench/batchbench.h"
#include "bench/benchdesktop.h"
#include "bench/benchsupport.h"
#include "bench/confinementbench.h"
#include "bench/pdfcheckbench.h"
#include "convert/runner.h"
#include "joblist/folderscan.h"
#include "joblist/joblistview.h"

namespace {

using namespace bench;

// --- nconvert against the interpreter run directly -------------------------------------

Row ConverterAgainstInterpreter(int repeats) {
    // Both tools write into the same temporary folder and overwrite a.pdf and b.pdf on each
    // repeat; the folder is removed when the function returns.
    QTemporaryDir out;
    QList<double> ours, theirs;
    // Each sample keeps the median of its repeats for each tool, and the row reports the median of
    // those per-sample medians, so one slow sample weighs no more than any other: per-sample
    // medians of 50, 60 and 70 ms give 60.
    for (const QString& sample : SampleFiles()) {
        QList<double> a, b;
        for (int i = 0; i < repeats; ++i) {
            a << Milliseconds([&] {
                RunQuietly(kNconvert,
                           {"-multi", "-out", "pdf", "-o", out.filePath("a.pdf"), sample});
            });
            b << Milliseconds([&] {
                RunQuietly("gs", {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                                  "-o", out.filePath("b.pdf"), sample});
            });
        }
        ours << Median(a);
        theirs << Median(b);
    }
    // The converter's median may be at most 1.05 times gs's: 63 ms against 60 ms gives exactly
    // 1.05, which is still met because the row is not strict.
    return {"nconvert, one file (median over the samples)",
            Median(ours),
            Median(theirs),
            "ms",
            "gs -sDEVICE=pdfwrite",
            1.05};
}

// --- adding a folder tree ----------------------------------------------------------------

void MakeTree(const QString& root, int folders, int filesPerFolder) {
    // Folders are spread over at most 100 top-level directories: folder f goes to d(f % 100)/e(f /
    // 100). So 10,000 folders give d0..d99, each holding e0..e99, and 1,000 folders give d0..d99,
    // each holding e0..e9.
    const int top = 100;
    for (int f = 0; f < folders; ++f) {
        const QString folder = QStringLiteral("%1/d%2/e%3").arg(root).arg(f % top).arg(f / top);
        QDir().mkpath(folder);
        for (int i = 0; i < filesPerFolder; ++i) {
            // Opening for writing creates an empty file, and the scan needs only names matching
            // *.ps. The QFile closes when it leaves scope at the end of each iteration.
            QFile file(QStringLiteral("%1/f%2.ps").arg(folder).arg(i));
            file.open(QIODevice::WriteOnly);
        }
    }
}

// Each call builds a fresh window, so every scan starts from an empty list. Only the AddFolderTree
// call is timed; window set-up and the event processing before it are left out.
double AddTreeToWindow(const QString& root, int expectedRows) {
    BenchDesktop desktop;
    Form1 window(&desktop);
    window.Form_Load();
    window.show();
    QApplication::processEvents();
    const double ms = Milliseconds([&] {
        folderscan::AddFolderTree(root, QStringLiteral("*.ps"), window.ListView1->jobs(), desktop);
    });
    // A row count other than the expected one aborts the whole benchmark, so no time is reported
    // for an incomplete scan.
    if (window.ListView1->jobs().count() != expectedRows) {
        qFatal("expected %d rows, got %d", expectedRows, window.ListView1->jobs().count());
    }
    return ms;
}

// Both trees are built once and reused by every repeat. Each repeat scans both into new windows
// and runs find over the large tree.
QList<Row> FolderTrees(int repeats) {
    QTemporaryDir small, large;
    MakeTree(small.path(), 1000, 10);
    MakeTree(large.path(), 10000, 10);
    QList<double> smallScan, largeScan, find;
    for (int i = 0; i < repeats; ++i) {
        smallScan << AddTreeToWindow(small.path(), 10000);
        largeScan << AddTreeToWindow(large.path(), 100000);
        find << Milliseconds([&] { RunQuietly("find", {large.path(), "-type", "f"}); });
    }
    // The first row sets the large scan against find over the same tree, with a limit of 4 times.
    // The second sets it against the scan of a tree ten times smaller, where 11 allows ten times
    // the files to take at most eleven times as long.
    return {{"add a tree of 100,000 files in 10,000 folders", Median(largeScan), Median(find), "ms",
             "find DIR -type f", 4},
            {"the same scan at 100,000 files", Median(largeScan), Median(smallScan), "ms",
             "the scan at 10,000 files", 11}};
}

// --- list operations at 100,000 rows against 10,000 ---------------------------------------

struct ListTimes {
    // Each field is milliseconds per single operation: the timed loops divide by their repeat
    // count, while clear is timed once.
    double deleteKey, clear, contains, dragStep;
};

// The operations run in a fixed order. Delete removes 20 rows before the drag is measured, and
// Clear List comes last because it empties the list the others need.
ListTimes TimeListOperations(int rows) {
    BenchDesktop desktop;
    Form1 window(&desktop);
    window.Form_Load();
    window.show();
    JobListView* list = window.ListView1;
    QStringList paths;
    for (int i = 0; i < rows; ++i) {
        paths << QStringLiteral("/home/user/documents/project %1/file %2.ps").arg(i / 100).arg(i);
    }
    list->jobs().append(paths);
    QApplication::processEvents();
    const int repeats = 20;
    ListTimes times{};
    // The path searched for is absent, so no call can end early on a match.
    times.contains = Milliseconds([&] {
                         for (int i = 0; i < repeats; ++i) {
                             list->jobs().ListContains(QStringLiteral("/not/in/the/list.ps"));
                         }
                     }) /
                     repeats;
    // Each repeat selects position rows / 2 of the original size. After at most 20 deletions that
    // position is still inside the list for the sizes used here.
    times.deleteKey = Milliseconds([&] {
                          for (int i = 0; i < repeats; ++i) {
                              list->selectPosition(rows / 2);
                              QTest::keyClick(list, Qt::Key_Delete);
                          }
                      }) /
                      repeats;
    // A user drags rows that are in view; the Delete loop above left the middle in view.
    const int middle = list->jobs().count() / 2;
    // middle is taken from the count left after the deletions: 10,000 - 20 = 9,980 rows give row
    // 4,990.
    list->scrollTo(list->jobs().index(middle, 0));
    list->selectPosition(middle);
    // ItemClick and MouseDown start a drag on the selected middle row. The moves then alternate:
    // even i goes to the centre of row middle, odd i to row middle - 1.
    list->ItemClick();
    list->MouseDown();
    const QPoint first = list->visualRect(list->jobs().index(middle - 1, 0)).center();
    const QPoint second = list->visualRect(list->jobs().index(middle, 0)).center();
    times.dragStep = Milliseconds([&] {
                         for (int i = 0; i < repeats; ++i) {
                             list->MouseMove(i % 2 ? first : second);
                         }
                     }) /
                     repeats;
    // MouseUp ends the drag before Clear List is timed.
    list->MouseUp();
    // Clear List is timed as one click on PushButton9, with no division.
    times.clear = Milliseconds([&] { QTest::mouseClick(window.PushButton9, Qt::LeftButton); });
    return times;
}

// Each repeat builds both sizes afresh. Index 0 holds 10,000 rows and index 1 holds 100,000, so
// each array pairs one figure at the two sizes.
QList<Row> ListOperations(int repeats) {
    QList<double> d[2], c[2], s[2], r[2];
    for (int i = 0; i < repeats; ++i) {
        for (int size : {0, 1}) {
            const ListTimes t = TimeListOperations(size ? 100000 : 10000);
            d[size] << t.deleteKey;
            c[size] << t.clear;
            s[size] << t.contains;
            r[size] << t.dragStep;
        }
    }
    const QString base = "the same at 10,000 rows";
    // Each row sets the 100,000-row median against the 10,000-row one. A limit of 11 lets ten
    // times the rows cost at most eleven times the time.
    return {{"Delete key at 100,000 rows", Median(d[1]), Median(d[0]), "ms", base, 11},
            {"Clear List at 100,000 rows", Median(c[1]), Median(c[0]), "ms", base, 11},
            {"ListContains at 100,000 rows", Median(s[1]), Median(s[0]), "ms", base, 11},
            {"one drag-reorder step at 100,000 rows", Median(r[1]), Median(r[0]), "ms", base, 11}};
}

// --- children: start-up and memory ----------------------------------------------------------

// Shows the window and ends at its first paint; the parent times the whole process.
int StartupChild(const QByteArray& kind) {
    // "form" shows the real window. Any other kind shows a bare 536x446 window with a tree view,
    // and "label" adds one text, which gives the two start-up baselines.
    const bool realWindow = kind == "form";
    // QApplication keeps references to argc and argv, so both stay in this frame for its whole
    // life, and argv ends with a null pointer.
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    std::unique_ptr<QWidget> window;
    BenchDesktop desktop;
    if (realWindow) {
        auto* form = new Form1(&desktop);
        form->Form_Load();
        window.reset(form);
    } else {
        window = std::make_unique<QWidget>();
        window->resize(536, 446);
        (new QTreeView(window.get()))->setGeometry(8, 8, 520, 169);
        if (kind == "label") {
            (new QLabel(QStringLiteral("Hello"), window.get()))->move(8, 200);
        }
    }
    // The filter ends the event loop on the first paint the window receives. The exit is queued,
    // so that paint finishes first. Returning false lets the paint through.
    struct FirstPaint : QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                QMetaObject::invokeMethod(
                    qApp, [] { QApplication::exit(0); }, Qt::QueuedConnection);
            }
            return false;
        }
    } firstPaint;
    window->installEventFilter(&firstPaint);
    window->show();
    // exec returns 0 once the queued exit runs. The parent times the child from its start to its
    // end, teardown included.
    return application.exec();
}

// The figure is VmHWM, the process's peak resident size, from /proc/self/status: "VmHWM:   204800
// kB" gives 204800 / 1024 = 200.0 MB. It returns 0 when the file cannot be read or the line is
// missing.
double PeakMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            // mid(6) drops "VmHWM:", trimmed drops the leading spaces, and the first field before
            // a space is the value in kB.
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

// Prints one number for ChildFigure. With the real window it is the peak with 100,000 rows
// scrolled to the bottom; otherwise it is the peak for the same bare window with an empty tree
// view that StartupChild uses.
int MemoryChild(bool realWindow) {
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    BenchDesktop desktop;
    if (realWindow) {
        Form1 window(&desktop);
        window.Form_Load();
        window.show();
        QStringList paths;
        for (int i = 0; i < 100000; ++i) {
            paths
                << QStringLiteral("/home/user/documents/project %1/file %2.ps").arg(i / 100).arg(i);
        }
        window.ListView1->jobs().append(paths);
        paths.clear();
        QApplication::processEvents();
        // Scrolling to the end makes the view lay out the last rows as well, so the peak also
        // covers showing the far end of the list.
        window.ListView1->scrollToBottom();
        QApplication::processEvents();
        std::printf("%.1f\n", PeakMegabytes());
    } else {
        QWidget window;
        window.resize(536, 446);
        (new QTreeView(&window))->setGeometry(8, 8, 520, 169);
        window.show();
        QApplication::processEvents();
        std::printf("%.1f\n", PeakMegabytes());
    }
    return 0;
}

// Each repeat starts this program three times in its start-up mode and times each child from
// launch to exit. The memory figures come from a single child each and are not repeated.
QList<Row> StartupAndMemory(int repeats) {
    QList<double> form, minimal, label;
    for (int i = 0; i < repeats; ++i) {
        label << Milliseconds([] {
            RunQuietly(QCoreApplication::applicationFilePath(), {"--child-startup", "label"});
        });
        form << Milliseconds([] {
            RunQuietly(QCoreApplication::applicationFilePath(), {"--child-startup", "form"});
        });
        minimal << Milliseconds([] {
            RunQuietly(QCoreApplication::applicationFilePath(), {"--child-startup", "minimal"});
        });
    }
    // The memory row is the real window's peak minus the bare window's, against a fixed 80 MB with
    // limit 1.0: 230 - 170 = 60 MB gives a ratio of 0.75, which is met.
    const double formMemory = ChildFigure({"--child-memory", "form"});
    const double minimalMemory = ChildFigure({"--child-memory", "minimal"});
    // The real window's start-up is set against two baselines, each with a limit of 1.3: 130 ms
    // against 100 ms is met.
    return {{"start-up to the first painted window", Median(form), Median(minimal), "ms",
             "a minimal Qt window", 1.3},
            {"the same start-up", Median(form), Median(label), "ms",
             "a minimal Qt window showing one text", 1.3},
            {"peak memory with 100,000 rows (difference, MB)", formMemory - minimalMemory, 80, "MB",
             "80 MB allowance", 1.0}};
}

// Prints a Markdown table to stdout, one line per row in the given order. The ratio is value
// divided by baseline.
void PrintTable(const QList<Row>& rows) {
    std::printf(
        "\n| Figure | Value | Baseline | Ratio | Target | Met |\n|---|---|---|---|---|---|\n");
    for (const Row& row : rows) {
        const double ratio = row.value / row.baseline;
        // Report-only rows show their ratio but no target and no yes or no.
        if (row.reportOnly) {
            std::printf("| %s | %.1f %s | %.1f %s (%s) | %.2f | (reported) | |\n",
                        qPrintable(row.figure), row.value, qPrintable(row.unit), row.baseline,
                        qPrintable(row.unit), qPrintable(row.baselineName), ratio);
            continue;
        }
        // Strict rows need the ratio below the limit; the others need it at or below. A ratio of
        // 1.05 against a limit of 1.05 is met only when the row is not strict.
        const bool met = row.strict ? ratio < row.limit : ratio <= row.limit;
        std::printf("| %s | %.1f %s | %.1f %s (%s) | %.2f | %s %.2f | %s |\n",
                    qPrintable(row.figure), row.value, qPrintable(row.unit), row.baseline,
                    qPrintable(row.unit), qPrintable(row.baselineName), ratio,
                    row.strict ? "<" : "<=", row.limit, met ? "yes" : "no");
    }
}

// Window runs keep their settings and the converter they put in TEMP to folders of their own,
// removed at the end.
struct Sandbox {
    // config and temp are built before this body runs, so their paths exist here. Child processes
    // started later inherit both variables.
    Sandbox() {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        qputenv("TEMP", QFile::encodeName(temp.path()));
    }
    // Both folders are removed when the Sandbox is destroyed, which in main comes after the
    // QApplication declared after it.
    QTemporaryDir config, temp;
};

}  // namespace

// Modes are chosen by exact argument counts. Anything that matches no mode falls through to the
// full run: "--child-memory" with no second argument runs the whole benchmark, and only a lone
// "--quick" selects the short run.
int main(int argc, char** argv) {
    // Child modes return before any Sandbox is made. When the full run starts them, they inherit
    // its environment, which already points into its temporary folders.
    if (argc == 3 && qstrcmp(argv[1], "--child-startup") == 0) {
        return StartupChild(argv[2]);
    }
    if (argc == 3 && qstrcmp(argv[1], "--child-one-processor") == 0) {
        return OneProcessorChild(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 4 && qstrcmp(argv[1], "--child-run-memory") == 0) {
        return RunMemoryChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    }
    if (argc == 3 && qstrcmp(argv[1], "--child-memory") == 0) {
        return MemoryChild(qstrcmp(argv[2], "form") == 0);
    }
    if (argc == 3 && qstrcmp(argv[1], "--profile-list") == 0) {
        // For a profiler: the list operations alone, at the given size.
        QApplication application(argc, argv);
        // The size comes from the argument; text that is no number converts to 0.
        const ListTimes t = TimeListOperations(QByteArray(argv[2]).toInt());
        std::printf("delete %.3f clear %.3f contains %.3f drag %.3f\n", t.deleteKey, t.clear,
                    t.contains, t.dragStep);
        return 0;
    }
    if (argc == 3 && qstrcmp(argv[1], "--profile-runner") == 0) {
        // For a profiler: the runner against a plain process start, on a program that does nothing.
        QApplication application(argc, argv);
        const int n = QByteArray(argv[2]).toInt();
        // Times n starts through the runner, then n plain QProcess starts of a program that exits
        // at once, and prints each as milliseconds per start.
        const double runner = Milliseconds([&] {
            for (int i = 0; i < n; ++i) {
                runner::RunAndWait("/bin/true", {}, 0, nullptr, {}, 0, 1);
            }
        });
        const double plain = Milliseconds([&] {
            for (int i = 0; i < n; ++i) {
                RunQuietly("/bin/true", {});
            }
        });
        std::printf("runner %.2f ms, plain %.2f ms per start\n", runner / n, plain / n);
        return 0;
    }
    if (argc == 4 && qstrcmp(argv[1], "--profile-repeated-runs") == 0) {
        // Whether a window's memory grows run after run: the heap in use (what a leak would
        // raise) and the resident size after each of N runs over F small files.
        const Sandbox sandbox;
        QApplication application(argc, argv);
        RepeatedRuns(QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt());
        return 0;
    }
    if (argc >= 2 && qstrcmp(argv[1], "--profile-batch") == 0) {
        // For a profiler, or a quick look: the conversion-run rows alone, repeated as asked.
        const Sandbox sandbox;
        QApplication application(argc, argv);
        // When no count is given, three repeats are used.
        PrintTable(BatchRuns(argc == 3 ? QByteArray(argv[2]).toInt() : 3));
        return 0;
    }
    if (argc == 4 && qstrcmp(argv[1], "--profile-window-run") == 0) {
        // For a profiler or strace: the window converting one given file, or every PostScript
        // file of a given folder, as often as asked.
        const Sandbox sandbox;
        QApplication application(argc, argv);
        const QFileInfo given(QString::fromLocal8Bit(argv[2]));
        // A folder yields its .ps and .eps files, by name; any other path is taken as one file.
        const QStringList files = given.isDir() ? PostScriptFilesIn(given.absoluteFilePath())
                                                : QStringList{given.absoluteFilePath()};
        // Each round is a separate WindowRun with its own window, printing its milliseconds; a
        // count of 0 or a non-numeric count prints nothing.
        for (int round = QByteArray(argv[3]).toInt(); round > 0; --round) {
            std::printf("%.1f ms\n", WindowRun(files));
        }
        return 0;
    }
    if (argc == 2 && qstrcmp(argv[1], "--profile-confinement") == 0) {
        // The confinement's rows alone.
        QCoreApplication application(argc, argv);
        PrintTable(ConfinementCosts(5));
        return 0;
    }
    if (argc == 2 && qstrcmp(argv[1], "--profile-pdf-check") == 0) {
        // For a profiler, or a quick look: the PDF check's row alone.
        QCoreApplication application(argc, argv);
        PrintTable(PdfChecks(5));
        return 0;
    }
    if (argc == 3 && qstrcmp(argv[1], "--profile-scan") == 0) {
        // For a profiler: one tree of the given number of folders (ten files each), added once.
        QApplication application(argc, argv);
        QTemporaryDir tree;
        const int folders = QByteArray(argv[2]).toInt();
        MakeTree(tree.path(), folders, 10);
        // The expected row count is folders * 10, matching the ten files per folder made just
        // above.
        std::printf("scan %.1f ms\n", AddTreeToWindow(tree.path(), folders * 10));
        return 0;
    }
    const bool quick = argc == 2 && qstrcmp(argv[1], "--quick") == 0;
    const Sandbox sandbox;
    QApplication application(argc, argv);

    // This count applies to start-up and memory only. The other stages choose their own: 9 for the
    // converter and 3 for folder trees and list operations in a full run, and 1 each with --quick.
    const int repeats = quick ? 1 : 5;
    QList<Row> rows;
    // The stage's rows are computed before the call, so each name is logged to stderr once its
    // stage has finished. The table on stdout keeps the stages' order.
    const auto stage = [&](const char* name, const QList<Row>& result) {
        std::fprintf(stderr, "measured: %s\n", name);
        rows += result;
    };
    // One conversion takes some 60 ms; more repeats keep its ratio out of the noise.
    stage("converter", {ConverterAgainstInterpreter(quick ? 1 : 9)});
    stage("conversion runs", BatchRuns(quick ? 1 : 5));
    stage("confinement", ConfinementCosts(quick ? 1 : 5));
    stage("PDF check", PdfChecks(quick ? 1 : 5));
    stage("folder trees", FolderTrees(quick ? 1 : 3));
    stage("start-up and memory", StartupAndMemory(repeats));
    stage("list operations", ListOperations(quick ? 1 : 3));
    // The table is printed only after every stage, so a qFatal in any stage leaves no table at
    // all.
    PrintTable(rows);
    return 0;
}
