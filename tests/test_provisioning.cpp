#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "app/failure.h"
#include "convert/provisioning.h"
#include "tests/testsupport.h"

using namespace provisioning;
using namespace testsupport;

class ProvisioningTest : public QObject {
    Q_OBJECT
private slots:
    void carriedConverterIsTheBuiltOne() { QCOMPARE(ConverterBytes(), ReadFile(NconvertPath())); }

    void writesTheBytesExactlyAndPrivately() {
        QTemporaryDir dir;
        const QString path = dir.filePath("nconvert.exe");
        const QByteArray bytes = ConverterBytes();
        WriteFileIfMissing(bytes, path);
        QCOMPARE(ReadFile(path), bytes);
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
        // The written tool works.
        QCOMPARE(Run(path, {"--help"}).exitCode, 0);
    }

    void keepsATrustedExistingFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("nconvert.exe");
        WriteFile(path, "the user's own converter");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        WriteFileIfMissing("carried bytes", path);
        QCOMPARE(ReadFile(path), QByteArray("the user's own converter"));
    }

    void refusesAnUntrustedExistingFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("writable by others") << "world-writable";
        QTest::newRow("link") << "link";
        QTest::newRow("other owner") << "other-owner";
    }
    void refusesAnUntrustedExistingFile() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("nconvert.exe");
        const QByteArray native = QFile::encodeName(path);
        if (kind == "link") {
            WriteFile(dir.filePath("elsewhere"), "planted");
            QVERIFY(QFile::link(dir.filePath("elsewhere"), path));
        } else {
            WriteFile(path, "planted");
            ::chmod(native.constData(), kind == "world-writable" ? 0777 : 0700);
            if (kind == "other-owner") {
                if (::geteuid() != 0) {
                    QSKIP("only root can give a file to another user");
                }
                QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
            }
        }
        try {
            WriteFileIfMissing("carried bytes", path);
            QFAIL("an untrusted converter was accepted");
        } catch (const Failure& failure) {
            QVERIFY(failure.description().contains(path));
        }
        QCOMPARE(ReadFile(path), QByteArray("planted"));
    }

    void missingFolderIsAFailure() {
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(Failure,
                                 WriteFileIfMissing("x", dir.filePath("gone/nconvert.exe")));
    }

    void tempFolderFallsBack() {
        qputenv("TEMP", "/some/where");
        QCOMPARE(ConverterPath(), QString("/some/where/nconvert.exe"));
        qputenv("TEMP", "");
        qputenv("XDG_RUNTIME_DIR", "/run/user/1234");
        QCOMPARE(TempFolder(), QString("/run/user/1234"));
        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(TempFolder(), QDir::tempPath());
    }
};

QTEST_GUILESS_MAIN(ProvisioningTest)
#include "test_provisioning.moc"
