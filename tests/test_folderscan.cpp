#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "app/guard.h"
#include "joblist/folderscan.h"
#include "joblist/joblistmodel.h"
#include "tests/recordingreporter.h"
#include "tests/testsupport.h"

using namespace folderscan;

namespace {

// Builds a tree from entries: "dir/" makes a folder, anything else a small file.
void MakeTree(const QString& root, const QStringList& entries) {
    for (const QString& entry : entries) {
        if (entry.endsWith(u'/')) {
            QDir().mkpath(root + u'/' + entry);
        } else {
            QDir().mkpath(QFileInfo(root + u'/' + entry).path());
            testsupport::WriteFile(root + u'/' + entry, "%!PS\n");
        }
    }
}

QStringList Walk(const QString& start, RecordingReporter& reporter) {
    QStringList folders{start + u'/'};
    GetSubDirectories2016(folders, true, reporter);
    return folders;
}

// Paths relative to the root, for readable comparisons.
QStringList Relative(const QStringList& paths, const QString& root) {
    QStringList relative;
    for (const QString& path : paths) {
        relative << path.mid(root.size());
    }
    return relative;
}

QStringList AddTree(const QString& start, const QString& pattern) {
    JobListModel jobs;
    RecordingReporter reporter;
    AddFolderTree(start, pattern, jobs, reporter);
    return jobs.rows();
}

const char kListAsOtherUser[] = "--walk-as-other-user";

}  // namespace

class FolderScanTest : public QObject {
    Q_OBJECT
private slots:
    void breadthFirstGroupedByParent() {
        QTemporaryDir dir;
        MakeTree(dir.path(), {"b/y/deep/", "A/x/", "a2/", "A/w/"});
        RecordingReporter reporter;
        QCOMPARE(Relative(Walk(dir.path(), reporter), dir.path()),
                 QStringList({"/", "/A/", "/a2/", "/b/", "/A/w/", "/A/x/", "/b/y/", "/b/y/deep/"}));
        QVERIFY(reporter.reports.isEmpty());
    }

    void whichFilesAreAdded() {
        QTemporaryDir dir;
        MakeTree(dir.path(), {"a.ps", "B.PS", "c.txt", "~lock.ps", ".hidden.ps", "sub/d.ps",
                              ".dotfolder/e.ps", "noext"});
        // A read-only dot-file is not exactly "archive + hidden", so it is added.
        QFile::setPermissions(dir.filePath(".readonly.ps"), QFile::ReadOwner);
        testsupport::WriteFile(dir.filePath(".readonly.ps"), "%!PS\n");
        ::chmod(QFile::encodeName(dir.filePath(".readonly.ps")).constData(), 0444);
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("pipe.ps")).constData(), 0600) == 0);
        QVERIFY(QFile::link(dir.filePath("a.ps"), dir.filePath("link.ps")));
        QVERIFY(QFile::link(dir.filePath("gone.ps"), dir.filePath("broken.ps")));

        const QString root = dir.path();
        QCOMPARE(Relative(AddTree(root, "*.ps"), root),
                 QStringList({"/.readonly.ps", "/a.ps", "/B.PS", "/link.ps", "/.dotfolder/e.ps",
                              "/sub/d.ps"}));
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
        QCOMPARE(jobs.count(), 4);
        QCOMPARE(jobs.textOfRow(3), jobs.textOfRow(1));
    }

    void namesOfTheCodePageAreKeptOthersSkippedWithTheirSubtree() {
        QTemporaryDir dir;
        MakeTree(dir.path(), {"Café naïve/x/", "Ωμέγα/inner/", "日本/", "it’s/", "what?/",
                              "tab\tname/", "euro€/", "plain/"});
        RecordingReporter reporter;
        QCOMPARE(Relative(Walk(dir.path(), reporter), dir.path()),
                 QStringList({"/", "/Café naïve/", "/plain/", "/Café naïve/x/"}));
    }

    void hasUnusualCharacters_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("unusual");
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
        QVERIFY(QFile::link("/proc", dir.filePath("proc")));
        QVERIFY(QFile::link("/sys", dir.filePath("sys")));
        RecordingReporter reporter;
        QCOMPARE(Relative(Walk(dir.path(), reporter), dir.path()), QStringList({"/", "/ok/"}));
    }

    void linkBackToAnAncestorEnds() {
        QTemporaryDir dir;
        MakeTree(dir.path(), {"a/f.ps"});
        QVERIFY(QFile::link(dir.path(), dir.filePath("a/back")));
        RecordingReporter reporter;
        const QStringList folders = Walk(dir.path(), reporter);
        QVERIFY(folders.size() > 3);
        for (const QString& folder : folders) {
            QVERIFY(folder.size() < kMaxPathLength + 10);
        }
        QVERIFY(reporter.reports.isEmpty());
    }

    void manyFilesInOneFolder() {
        QTemporaryDir dir;
        for (int i = 0; i < 101; ++i) {
            testsupport::WriteFile(dir.filePath(QString("f%1.ps").arg(i, 3, 10, QChar('0'))), "x");
        }
        const QStringList names = GetFilesInFolder(dir.path(), "*.ps");
        QCOMPARE(names.size(), 101);
        QCOMPARE(names.first(), QString("f000.ps"));
        QCOMPARE(names.last(), QString("f100.ps"));
        QTemporaryDir empty;
        QVERIFY(GetFilesInFolder(empty.path(), "*.*").isEmpty());
        QVERIFY_THROWS_EXCEPTION(Failure, GetFilesInFolder(empty.filePath("missing"), "*.*"));
    }

    // Folders the user may not list leave the result quietly; their neighbours stay.
    void foldersThatCannotBeListed() {
        QTemporaryDir dir;
        MakeTree(dir.path(), {"open/inner/", "shut1/secret/", "shut2/", "zeta/"});
        ::chmod(QFile::encodeName(dir.filePath("shut1")).constData(), 0);
        ::chmod(QFile::encodeName(dir.filePath("shut2")).constData(), 0);
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        QString output;
        if (::geteuid() == 0) {
            // Root may list anything; ask an ordinary user to walk instead.
            QProcess walker;
            walker.start("setpriv",
                         {"--reuid=65534", "--regid=65534", "--clear-groups",
                          QCoreApplication::applicationFilePath(), kListAsOtherUser, dir.path()});
            QVERIFY(walker.waitForFinished());
            if (walker.exitCode() != 0) {
                QSKIP(qPrintable("cannot walk as another user: " + walker.readAllStandardError()));
            }
            output = QString::fromUtf8(walker.readAllStandardOutput());
        } else {
            RecordingReporter reporter;
            output = Walk(dir.path(), reporter).join(u'\n') + u'\n';
        }
        ::chmod(QFile::encodeName(dir.filePath("shut1")).constData(), 0755);
        ::chmod(QFile::encodeName(dir.filePath("shut2")).constData(), 0755);
        QCOMPARE(Relative(output.split(u'\n', Qt::SkipEmptyParts), dir.path()),
                 QStringList({"/", "/open/", "/zeta/", "/open/inner/"}));
    }
};

int main(int argc, char** argv) {
    // Child mode for the test above: walk a tree as whoever runs this and print the folders.
    if (argc == 3 && qstrcmp(argv[1], kListAsOtherUser) == 0) {
        QCoreApplication application(argc, argv);
        RecordingReporter reporter;
        for (const QString& folder : Walk(QString::fromLocal8Bit(argv[2]), reporter)) {
            std::printf("%s\n", qPrintable(folder));
        }
        return reporter.reports.isEmpty() ? 0 : 1;
    }
    QCoreApplication application(argc, argv);
    FolderScanTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_folderscan.moc"
