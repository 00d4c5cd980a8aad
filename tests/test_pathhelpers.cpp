/*
 * Checks the string helpers in the paths namespace and the file queries in files and attributes.
 * Each string helper has a _data table whose rows give a path, a one-character separator column
 * and the expected result, and its test passes that separator as a QChar. The file-system tests
 * build real files, links and folders inside a QTemporaryDir, which removes them when it goes out
 * of scope. Paths holding a NUL character are shown to name nothing, while the forcing delete
 * throws Failure on them.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "ground/failure.h"
#include "shell/attributes.h"
#include "shell/fileinfo.h"
#include "shell/pathhelpers.h"

using namespace paths;

// The helper tables are written with "\" as the separator, as the paths were first described;
// the rows marked "slash" show the same rules with Linux paths.
class PathHelpersTest : public QObject {
    Q_OBJECT
private slots:
    // FileNameOf returns the text after the last separator: with no separator the whole path comes
    // back, and a trailing separator gives an empty name. Under "\" a "/" splits nothing, so
    // "C:/Docs/c.ps" is returned whole.
    void fileNameOf_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("expected");
        QTest::newRow("drive path") << R"(C:\Docs\a.ps)"
                                    << "\\"
                                    << "a.ps";
        QTest::newRow("bare name") << "a.ps"
                                   << "\\"
                                   << "a.ps";
        QTest::newRow("ends with separator") << R"(C:\Docs\)"
                                             << "\\"
                                             << "";
        QTest::newRow("network path") << R"(\\server\share\b.ps)"
                                      << "\\"
                                      << "b.ps";
        QTest::newRow("slash is ordinary under backslash") << "C:/Docs/c.ps"
                                                           << "\\"
                                                           << "C:/Docs/c.ps";
        QTest::newRow("empty") << ""
                               << "\\"
                               << "";
        QTest::newRow("slash path") << "/home/u/a.ps"
                                    << "/"
                                    << "a.ps";
    }
    void fileNameOf() {
        QFETCH(QString, path);
        QFETCH(QString, separator);
        QFETCH(QString, expected);
        // separator.at(0) needs at least one character, so every row must fill the separator
        // column.
        QCOMPARE(FileNameOf(path, separator.at(0)), expected);
    }

    // NameWithoutExtension takes no separator and cuts at the last dot anywhere in the string.
    // "C:\a.b\file" therefore becomes "C:\a". A dot at index 0 is kept as part of the name (".ps"
    // stays), and a trailing dot is dropped ("a." gives "a").
    void nameWithoutExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one extension") << "report.ps"
                                       << "report";
        QTest::newRow("last dot only") << "report.final.ps"
                                       << "report.final";
        QTest::newRow("no extension") << "report"
                                      << "report";
        QTest::newRow("leading dot is a name") << ".ps"
                                               << ".ps";
        QTest::newRow("trailing dot") << "a."
                                      << "a";
        QTest::newRow("dot in a folder counts") << R"(C:\a.b\file)"
                                                << R"(C:\a)";
        QTest::newRow("empty") << ""
                               << "";
    }
    void nameWithoutExtension() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(NameWithoutExtension(name), expected);
    }

    // FolderOf keeps the separator it cuts at, so "C:\Docs\a.ps" gives "C:\Docs\" and "/a.ps"
    // gives "/". A path already ending in a separator comes back unchanged, and a bare name gives
    // an empty string.
    void folderOf_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("expected");
        QTest::newRow("drive path") << R"(C:\Docs\a.ps)"
                                    << "\\"
                                    << R"(C:\Docs\)";
        QTest::newRow("drive root") << R"(C:\a.ps)"
                                    << "\\"
                                    << R"(C:\)";
        QTest::newRow("ends with separator") << R"(C:\Docs\)"
                                             << "\\"
                                             << R"(C:\Docs\)";
        QTest::newRow("network path") << R"(\\server\share\a.ps)"
                                      << "\\"
                                      << R"(\\server\share\)";
        QTest::newRow("bare name") << "a.ps"
                                   << "\\"
                                   << "";
        QTest::newRow("slash root") << "/a.ps"
                                    << "/"
                                    << "/";
    }
    void folderOf() {
        QFETCH(QString, path);
        QFETCH(QString, separator);
        QFETCH(QString, expected);
        QCOMPARE(FolderOf(path, separator.at(0)), expected);
    }

    // The rows show two rules. Inside a path each pair of separators becomes one, so a run of 2
    // gives 1, 3 gives 2 and 4 gives 2. At the start, a run of two or more becomes exactly two
    // ("\\\\server" gives "\\server"), and a lone leading "\" becomes two. A lone leading "/"
    // stays single, and "//a.pdf" is kept as it is.
    void normalizeBackslashes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pair") << R"(C:\Docs\\a.pdf)"
                              << "\\"
                              << R"(C:\Docs\a.pdf)";
        QTest::newRow("three become two") << R"(C:\Docs\\\a.pdf)"
                                          << "\\"
                                          << R"(C:\Docs\\a.pdf)";
        QTest::newRow("four become two") << R"(C:\Docs\\\\a.pdf)"
                                         << "\\"
                                         << R"(C:\Docs\\a.pdf)";
        QTest::newRow("unchanged") << R"(C:\Docs\a.pdf)"
                                   << "\\"
                                   << R"(C:\Docs\a.pdf)";
        QTest::newRow("network prefix kept") << R"(\\server\share\\a.pdf)"
                                             << "\\"
                                             << R"(\\server\share\a.pdf)";
        QTest::newRow("long prefix becomes two") << R"(\\\\server\share)"
                                                 << "\\"
                                                 << R"(\\server\share)";
        QTest::newRow("single leading becomes two") << R"(\Docs\a.pdf)"
                                                    << "\\"
                                                    << R"(\\Docs\a.pdf)";
        QTest::newRow("lone separator") << R"(\)"
                                        << "\\"
                                        << R"(\\)";
        QTest::newRow("two separators") << R"(\\)"
                                        << "\\"
                                        << R"(\\)";
        QTest::newRow("empty") << ""
                               << "\\"
                               << "";
        QTest::newRow("slash folder join") << "/home/u//a.pdf"
                                           << "/"
                                           << "/home/u/a.pdf";
        QTest::newRow("slash root join") << "//a.pdf"
                                         << "/"
                                         << "//a.pdf";
        QTest::newRow("slash long prefix") << "////srv/a.pdf"
                                           << "/"
                                           << "//srv/a.pdf";
        QTest::newRow("slash root stays single") << "/a.pdf"
                                                 << "/"
                                                 << "/a.pdf";
    }
    void normalizeBackslashes() {
        QFETCH(QString, path);
        QFETCH(QString, separator);
        QFETCH(QString, expected);
        QCOMPARE(NormalizeBackslashes(path, separator.at(0)), expected);
    }

    // IsFolder is true only for an existing directory. FileExists is false for an empty path, a
    // missing file and a folder-less path alike. QFile(file).open creates the empty file, and the
    // temporary QFile closes it at the end of that statement.
    void existenceQueries() {
        QTemporaryDir dir;
        const QString file = dir.filePath("a.ps");
        QFile(file).open(QIODevice::WriteOnly);
        QVERIFY(files::IsFolder(dir.path()));
        QVERIFY(!files::IsFolder(file));
        QVERIFY(!files::IsFolder(dir.filePath("missing")));
        QVERIFY(!files::IsFolder(QString()));
        QVERIFY(files::FileExists(file));
        QVERIFY(!files::FileExists(dir.filePath("missing")));
        QVERIFY(!files::FileExists(QString()));
        // A symbolic link whose target is missing counts as not existing, so FileExists looks
        // through the link rather than at the link itself.
        QVERIFY(QFile::link(dir.filePath("missing"), dir.filePath("broken")));
        QVERIFY(!files::FileExists(dir.filePath("broken")));
    }

    // The file is left with owner read only, yet DeleteFileQuietly still removes it. A missing
    // path and an empty string raise nothing.
    void deleteFileQuietlyRemovesReadOnlyAndIgnoresMissing() {
        QTemporaryDir dir;
        const QString readOnly = dir.filePath("old.pdf");
        QFile(readOnly).open(QIODevice::WriteOnly);
        QFile::setPermissions(readOnly, QFile::ReadOwner);
        files::DeleteFileQuietly(readOnly);
        QVERIFY(!QFile::exists(readOnly));

        files::DeleteFileQuietly(dir.filePath("missing.pdf"));
        files::DeleteFileQuietly(QString());

        // A file held open is deleted as well; folders are never deleted.
        const QString inUse = dir.filePath("open.pdf");
        // held keeps the file open while it is deleted; on Linux the name can go even while a
        // descriptor stays open.
        QFile held(inUse);
        QVERIFY(held.open(QIODevice::WriteOnly));
        files::DeleteFileQuietly(inUse);
        QVERIFY(!QFile::exists(inUse));
        // A folder passed to DeleteFileQuietly is left in place, and the call raises nothing.
        QDir(dir.path()).mkdir("sub");
        files::DeleteFileQuietly(dir.filePath("sub"));
        QVERIFY(files::IsFolder(dir.filePath("sub")));
    }

    // A path holding NUL would be cut there and name another file: it names nothing.
    void pathsHoldingNulNameNothing() {
        QTemporaryDir dir;
        const QString file = dir.filePath("a");
        QFile(file).open(QIODevice::WriteOnly);
        // Up to the NUL, cut spells the existing file "a"; the checks below show that the text
        // after the NUL is not ignored.
        const QString cut = file + QChar(0) + "b.pdf";
        const QString cutFolder = dir.path() + QChar(0) + "/x";
        QVERIFY(!files::FileExists(cut));
        QVERIFY(!files::IsFolder(cutFolder));
        QVERIFY(!files::IsSameFile(cut, file));
        // attributes::Of yields a value that tests false for such a path.
        QVERIFY(!attributes::Of(cut));
        files::DeleteFileQuietly(cut);
        QVERIFY_THROWS_EXCEPTION(Failure, files::ForceDeleteFile(cut));
        QVERIFY(QFile::exists(file));
    }

    void forceDeleteFileThrowsWhenMissing() {
        QTemporaryDir dir;
        // The thrown type must derive from std::exception for this check to pass.
        QVERIFY_THROWS_EXCEPTION(std::exception, files::ForceDeleteFile(dir.filePath("missing")));
    }
};

QTEST_GUILESS_MAIN(PathHelpersTest)
#include "test_pathhelpers.moc"
