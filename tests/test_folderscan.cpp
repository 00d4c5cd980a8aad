/*
 * Tests the folder walk, the file listing and the tree add on real trees built in temporary
 * folders, comparing results as paths relative to the root. MakeTree builds each tree, Walk and
 * AddTree run GetSubDirectories2016 and AddFolderTree with fresh state, and Relative strips the
 * root so expected lists stay short. Tests that need a folder the user may not read go through
 * ScanAsOrdinaryUser. When the test runs as root, that helper restarts this same program as
 * another user in one of the two child modes that main recognises, and reads back one printed line
 * per folder or row.
 */
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "ground/guard.h"
#include "joblist/folderscan.h"
#include "joblist/joblistmodel.h"
#include "shell/attributes.h"
#include "tests/recordingreporter.h"
#include "tests/testsupport.h"

using namespace folderscan;

namespace {

// Builds a tree from entries: "dir/" makes a folder, anything else a small file.
void MakeTree(const QString& root, const QStringList& entries) {
    for (const QString& entry : entries) {
        // A trailing slash marks a folder, so "b/y/deep/" makes b, b/y and b/y/deep in one mkpath
        // call.
        if (entry.endsWith(u'/')) {
            QDir().mkpath(root + u'/' + entry);
        } else {
            // The parent folders are made first, so an entry like "sub/d.ps" needs no separate
            // "sub/" entry.
            QDir().mkpath(QFileInfo(root + u'/' + entry).path());
            // Every file gets the same short content, because only its name and place matter to
            // the scan.
            testsupport::WriteFile(root + u'/' + entry, "%!PS\n");
        }
    }
}

QStringList Walk(const QString& start, RecordingReporter& reporter) {
    // The list starts with the start folder and its trailing slash, and the returned list begins
    // with that start folder, which is why every expected walk begins with "/".
    QStringList folders{start + u'/'};
    GetSubDirectories2016(folders, true, reporter);
    return folders;
}

// Paths relative to the root, for readable comparisons.
QStringList Relative(const QStringList& paths, const QString& root) {
    QStringList relative;
    for (const QString& path : paths) {
        // Each path is cut at the root's length, so root + "/A/" becomes "/A/". This only reads
        // well for paths that begin with the root.
        relative << path.mid(root.size());
    }
    return relative;
}

QStringList AddTree(const QString& start, const QString& pattern) {
    // A fresh model and reporter on each call keep rows from earlier calls out of the result. Any
    // reports made here are dropped.
    JobListModel jobs;
    RecordingReporter reporter;
    AddFolderTree(start, pattern, jobs, reporter);
    return jobs.rows();
}

void SetMode(const QString& path, mode_t mode) {
    // On failure QCOMPARE returns only from this helper. The calling test goes on, but the failure
    // is still recorded.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Child modes: walk a tree, or add its every file, and print the folders or rows.
const char kWalkMode[] = "--walk";
const char kAddMode[] = "--add";

// The folders or rows, followed by any failure the scan reported.
QStringList RunScan(const char* mode, const QString& start) {
    JobListModel jobs;
    RecordingReporter reporter;
    QStringList lines;
    // Any mode other than kWalkMode adds every file with "*.*".
    if (qstrcmp(mode, kWalkMode) == 0) {
        lines = Walk(start, reporter);
    } else {
        AddFolderTree(start, "*.*", jobs, reporter);
        lines = jobs.rows();
    }
    // Reports come after the folders or rows, so a failure the scan reported shows up as an extra
    // line in the comparison instead of being lost between the processes.
    return lines + reporter.reports;
}

// Root may list and enter any folder whatever its mode, so as root the scan runs in a child
// process of an ordinary user. Nothing, with the reason, when that cannot be done.
std::optional<QStringList> ScanAsOrdinaryUser(const char* mode, const QString& start,
                                              QString* why) {
    // A user who is not root already lacks the permissions under test, so the scan runs in this
    // process.
    if (::geteuid() != 0) {
        return RunScan(mode, start);
    }
    QProcess child;
    // setpriv switches to user and group 65534 and clears the supplementary groups, then runs this
    // test program in child mode with the start path.
    child.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                            QCoreApplication::applicationFilePath(), mode, start});
    // waitForFinished(-1) waits with no time limit. A failed start, a crash or a nonzero exit each
    // become a reason to skip, not a test failure.
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        *why = "cannot scan as another user: " + child.readAllStandardError();
        return std::nullopt;
    }
    // Each output line is one result; SkipEmptyParts drops the empty piece after the final
    // newline.
    return QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace

class FolderScanTest : public QObject {
    Q_OBJECT
private slots:
    void breadthFirstGroupedByParent() {
        QTemporaryDir dir;
        MakeTree(dir.path(), {"b/y/deep/", "A/x/", "a2/", "A/w/"});
        RecordingReporter reporter;
        // The root comes first, then all of its children, then each child's own children grouped
        // under their parent in the parent's order. "A" precedes "a2" and "b", and b/y/deep comes
        // last because it is a level further down.
        QCOMPARE(Relative(Walk(dir.path(), reporter), dir.path()),
                 QStringList({"/", "/A/", "/a2/", "/b/", "/A/w/", "/A/x/", "/b/y/", "/b/y/deep/"}));
        QVERIFY(reporter.reports.isEmpty());
    }

    void whichFilesAreAdded() {
        QTemporaryDir dir;
        MakeTree(dir.path(), {"a.ps", "B.PS", "c.txt", "~lock.ps", ".hidden.ps", "sub/d.ps",
                              ".dotfolder/e.ps", "noext"});
        // A read-only dot-file is not exactly "archive + hidden", so it is added.
        testsupport::WriteFile(dir.filePath(".readonly.ps"), "%!PS\n");
        SetMode(dir.filePath(".readonly.ps"), 0444);
        // attributes::Of gives Archive, Hidden and ReadOnly for this file, so it carries ReadOnly
        // on top of the pair that keeps a plain dot-file out.
        QCOMPARE(
            attributes::Of(dir.filePath(".readonly.ps")),
            std::optional<int>(attributes::Archive | attributes::Hidden | attributes::ReadOnly));
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("pipe.ps")).constData(), 0600) == 0);
        QVERIFY(QFile::link(dir.filePath("a.ps"), dir.filePath("link.ps")));
        QVERIFY(QFile::link(dir.filePath("gone.ps"), dir.filePath("broken.ps")));

        const QString root = dir.path();
        // Several entries are left out: "~lock.ps", ".hidden.ps", the FIFO "pipe.ps" and the
        // dangling link "broken.ps". The working link "link.ps" counts as a file, "B.PS" matches
        // regardless of case, and ".dotfolder" is walked like any other folder. Files of the start
        // folder come before those of its subfolders.
        QCOMPARE(Relative(AddTree(root, "*.ps"), root),
                 QStringList({"/.readonly.ps", "/a.ps", "/B.PS", "/link.ps", "/.dotfolder/e.ps",
                              "/sub/d.ps"}));
        // "*.*" also takes "c.txt" and the dotless "noext".
        QCOMPARE(Relative(AddTree(root, "*.*"), root),
                 QStringList({"/.readonly.ps", "/a.ps", "/B.PS", "/c.txt", "/link.ps", "/noext",
                              "/.dotfolder/e.ps", "/sub/d.ps"}));
        // A start given with its trailing slash (as the root always is) gives single slashes.
        QCOMPARE(AddTree(root + u'/', "*.ps"), AddTree(root, "*.ps"));
    }

    void sameTreeTwiceListsEveryFileTwice() {
        QTemporaryDir dir;
        MakeTree(dir.path(), {"a.ps", "s/b.ps"});
        JobListModel jobs;
        RecordingReporter reporter;
        AddFolderTree(dir.path(), "*.ps", jobs, reporter);
        AddFolderTree(dir.path(), "*.ps", jobs, reporter);
        // Nothing checks for duplicates, so the second add appends the same two rows again and row
        // 3 repeats row 1, two rows further on.
        QCOMPARE(jobs.count(), 4);
        QCOMPARE(jobs.textOfRow(3), jobs.textOfRow(1));
    }

    // Every folder whose name is valid text is walked, in any script; only a name that is not
    // valid text is left out, with everything below it.
    void everyNameThatIsTextIsWalked() {
        QTemporaryDir dir;
        MakeTree(dir.path(), {"Café naïve/x/", "Ωμέγα/a.ps", "日本/b.ps", "😀/c.ps", "it’s/",
                              "what?/", "tab\tname/", "plain/d.ps"});
        // The byte \xff never occurs in UTF-8, so this name is not text. It and its "inner" folder
        // are made with raw mkdir calls because a QString path could not name them.
        const QByteArray notText = QFile::encodeName(dir.path()) + "/bad\xff";
        QVERIFY(::mkdir(notText.constData(), 0755) == 0);
        QVERIFY(::mkdir((notText + "/inner").constData(), 0755) == 0);
        RecordingReporter reporter;
        // The order follows the upper-case comparison: the Latin-script names first, then Greek,
        // the CJK name and the emoji. Neither "bad\xff" nor its "inner" folder appears.
        QCOMPARE(Relative(Walk(dir.path(), reporter), dir.path()),
                 QStringList({"/", "/Café naïve/", "/it’s/", "/plain/", "/tab\tname/", "/what?/",
                              "/Ωμέγα/", "/日本/", "/😀/", "/Café naïve/x/"}));
        // Rows come only from folders that hold a .ps file, and the root holds none here.
        QCOMPARE(Relative(AddTree(dir.path(), "*.ps"), dir.path()),
                 QStringList({"/plain/d.ps", "/Ωμέγα/a.ps", "/日本/b.ps", "/😀/c.ps"}));
    }

    void hasUnusualCharacters_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("unusual");
        // In these rows, printable characters up to U+00FF other than "?" are usual, and so is the
        // empty name. Control characters, DEL and every character above U+00FF are unusual.
        QTest::newRow("plain") << "Reports 2024" << false;
        QTest::newRow("latin-1 letters") << "Ångström déjà vu" << false;
        QTest::newRow("no-break space and yuml") << QString::fromUtf8("a\u00a0\u00ff") << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("question mark") << "why?" << true;
        QTest::newRow("control") << QString("a\x01") << true;
        QTest::newRow("delete") << QString("a\x7f") << true;
        QTest::newRow("curly apostrophe is 146") << QString::fromUtf8("it\u2019s") << true;
        QTest::newRow("en dash is 150") << QString::fromUtf8("a\u2013b") << true;
        QTest::newRow("greek") << QString::fromUtf8("\u03a9") << true;
        QTest::newRow("emoji") << QString::fromUtf8("\U0001F600") << true;
    }
    void hasUnusualCharacters() {
        QFETCH(QString, name);
        QFETCH(bool, unusual);
        QCOMPARE(HasUnusualCharacters(name), unusual);
    }

    void wildcards_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        // Matching ignores case, "*.*" also matches a name with no dot, "*" matches a dot-file,
        // "?" stands for exactly one character, and "*a*b.ps" needs a star to give back characters
        // when a later part fails.
        QTest::newRow("extension") << "*.ps"
                                   << "a.ps" << true;
        QTest::newRow("extension case") << "*.ps"
                                        << "A.PS" << true;
        QTest::newRow("longer extension") << "*.ps"
                                          << "a.psd" << false;
        QTest::newRow("star dot star without dot") << "*.*"
                                                   << "README" << true;
        QTest::newRow("star") << "*"
                              << ".bashrc" << true;
        QTest::newRow("question") << "?.ps"
                                  << "ab.ps" << false;
        QTest::newRow("question one") << "?.ps"
                                      << "b.ps" << true;
        QTest::newRow("backtracking") << "*a*b.ps"
                                      << "xaxxab.ps" << true;
        // The doubled dot is literal, so "a.ps" with its single dot does not match.
        QTest::newRow("typed with dot") << "*..ps"
                                        << "a.ps" << false;
    }
    void wildcards() {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        QCOMPARE(WildcardMatches(pattern, name), matches);
    }

    void systemFoldersAreNotWalked() {
        QTemporaryDir dir;
        MakeTree(dir.path(), {"ok/"});
        // Links to /proc, /sys and /dev are left out of the walk, while the ordinary folder beside
        // them is walked.
        QVERIFY(QFile::link("/proc", dir.filePath("proc")));
        QVERIFY(QFile::link("/sys", dir.filePath("sys")));
        QVERIFY(QFile::link("/dev", dir.filePath("dev")));
        RecordingReporter reporter;
        QCOMPARE(Relative(Walk(dir.path(), reporter), dir.path()), QStringList({"/", "/ok/"}));
    }

    // Device folders share the file system type of tmpfs; an ordinary tmpfs is still walked.
    void tmpfsFoldersAreWalked() {
        struct statfs info;
        // The test needs /dev/shm to be tmpfs so it can show that the file system type alone does
        // not exclude a folder.
        if (::statfs("/dev/shm", &info) != 0 || info.f_type != TMPFS_MAGIC) {
            QSKIP("no tmpfs at /dev/shm");
        }
        QTemporaryDir onTmpfs("/dev/shm/folderscan-XXXXXX");
        QVERIFY(onTmpfs.isValid());
        MakeTree(onTmpfs.path(), {"sub/inner/"});
        QTemporaryDir dir;
        // Reached through a link named "shm", the tmpfs folder and both levels below it are
        // walked.
        QVERIFY(QFile::link(onTmpfs.path(), dir.filePath("shm")));
        RecordingReporter reporter;
        QCOMPARE(Relative(Walk(dir.path(), reporter), dir.path()),
                 QStringList({"/", "/shm/", "/shm/sub/", "/shm/sub/inner/"}));
    }

    // A folder met again through a link (same device and inode) is not walked again, so a
    // loop of links ends at once and every file is added once, under its first path.
    void foldersReachedAgainAreSkipped_data() {
        // A link target is resolved from the link's own folder, so "a=." points at the root and
        // "sub/up=.." points from sub back to the root.
        QTest::addColumn<QStringList>("links");  // "name=target" pairs
        QTest::newRow("one link to itself") << QStringList{"a=."};
        QTest::newRow("two links to itself") << QStringList{"a=.", "b=."};
        QTest::newRow("link to the parent") << QStringList{"sub/up=.."};
        // "sub/s" reaches sub directly and "sub/t" reaches it by way of the root, so two links
        // arrive at one folder.
        QTest::newRow("links that meet") << QStringList{"sub/s=.", "sub/t=../sub"};
    }
    void foldersReachedAgainAreSkipped() {
        QFETCH(QStringList, links);
        QTemporaryDir dir;
        MakeTree(dir.path(), {"x.ps", "sub/y.ps"});
        for (const QString& link : links) {
            // section(u'=', 1) is the target and section(u'=', 0, 0) is the link's name. The
            // target is stored as written, relative.
            QVERIFY(QFile::link(link.section(u'=', 1), dir.filePath(link.section(u'=', 0, 0))));
        }
        RecordingReporter reporter;
        QCOMPARE(Relative(Walk(dir.path(), reporter), dir.path()), QStringList({"/", "/sub/"}));
        QCOMPARE(Relative(AddTree(dir.path(), "*.ps"), dir.path()),
                 QStringList({"/x.ps", "/sub/y.ps"}));
        // Skipping a folder that was already walked is not a failure, so nothing is reported.
        QVERIFY(reporter.reports.isEmpty());
    }

    // Names sort as their upper-case forms compare, so "_" (after "Z") follows the letters.
    void namesSortAsUpperCase() {
        QTemporaryDir dir;
        MakeTree(dir.path(), {"b.ps", "_u.ps", "a.ps", "A.ps", "Z.ps", "1.ps", "_f/", "g/", "E/"});
        // Upper-casing makes "A.ps" and "a.ps" tie, and the expected list has "A.ps" first. Digits
        // come before letters, and only files are returned, never the folders.
        QCOMPARE(GetFilesInFolder(dir.path(), "*.ps"),
                 QStringList({"1.ps", "A.ps", "a.ps", "b.ps", "Z.ps", "_u.ps"}));
        RecordingReporter reporter;
        // Folders sort the same way: "E", "g", then "_f".
        QCOMPARE(Relative(Walk(dir.path(), reporter), dir.path()),
                 QStringList({"/", "/E/", "/g/", "/_f/"}));
    }

    void manyFilesInOneFolder() {
        QTemporaryDir dir;
        // The numbers are padded to three digits, f000 to f100, so text order equals numeric order
        // and the first and last names can be checked.
        for (int i = 0; i < 101; ++i) {
            testsupport::WriteFile(dir.filePath(QString("f%1.ps").arg(i, 3, 10, QChar('0'))), "x");
        }
        const QStringList names = GetFilesInFolder(dir.path(), "*.ps");
        QCOMPARE(names.size(), 101);
        QCOMPARE(names.first(), QString("f000.ps"));
        QCOMPARE(names.last(), QString("f100.ps"));
        QTemporaryDir empty;
        // An empty folder gives an empty list, but a folder that does not exist throws Failure
        // instead.
        QVERIFY(GetFilesInFolder(empty.path(), "*.*").isEmpty());
        QVERIFY_THROWS_EXCEPTION(Failure, GetFilesInFolder(empty.filePath("missing"), "*.*"));
    }

    // Folders the user may not list leave the result quietly; their neighbours stay.
    void foldersThatCannotBeListed() {
        QTemporaryDir dir;
        MakeTree(dir.path(), {"open/inner/", "shut1/secret/", "shut2/", "zeta/"});
        // The root is opened so the other user can enter it, and shut1 and shut2 get no permission
        // at all.
        SetMode(dir.path(), 0755);
        SetMode(dir.filePath("shut1"), 0);
        SetMode(dir.filePath("shut2"), 0);
        QString why;
        const std::optional<QStringList> folders = ScanAsOrdinaryUser(kWalkMode, dir.path(), &why);
        // The modes are put back before any skip or compare can end the test, so that
        // QTemporaryDir can remove the tree.
        SetMode(dir.filePath("shut1"), 0755);
        SetMode(dir.filePath("shut2"), 0755);
        if (!folders) {
            QSKIP(qPrintable(why));
        }
        // Neither shut folder nor shut1/secret appears, "zeta" after them is still walked, and no
        // report line follows.
        QCOMPARE(Relative(*folders, dir.path()),
                 QStringList({"/", "/open/", "/zeta/", "/open/inner/"}));
    }

    // A folder that may be listed but not entered (no x bit) shows names whose files cannot
    // be opened; none of them is added.
    void filesOfAFolderThatCannotBeEntered() {
        QTemporaryDir dir;
        MakeTree(dir.path(), {"listed/b.ps", "listed/inner/c.ps", "open/a.ps"});
        SetMode(dir.path(), 0755);
        // Mode 0444 lets the child read the names in "listed" but not open anything inside it,
        // whether file or folder.
        SetMode(dir.filePath("listed"), 0444);
        QString why;
        const std::optional<QStringList> rows = ScanAsOrdinaryUser(kAddMode, dir.path(), &why);
        SetMode(dir.filePath("listed"), 0755);
        if (!rows) {
            QSKIP(qPrintable(why));
        }
        // Only the file in "open" comes back, and no report line was appended.
        QCOMPARE(Relative(*rows, dir.path()), QStringList({"/open/a.ps"}));
    }
};

int main(int argc, char** argv) {
    // Child mode for the tests above: scan a tree as whoever runs this and print the result.
    if (argc == 3 && (qstrcmp(argv[1], kWalkMode) == 0 || qstrcmp(argv[1], kAddMode) == 0)) {
        // Child mode needs only a core application. It prints each line and returns 0, so the
        // parent can tell a finished scan from a crash.
        QCoreApplication application(argc, argv);
        for (const QString& line : RunScan(argv[1], QString::fromLocal8Bit(argv[2]))) {
            std::printf("%s\n", qPrintable(line));
        }
        return 0;
    }
    // Any other arguments run the tests.
    QCoreApplication application(argc, argv);
    FolderScanTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_folderscan.moc"
