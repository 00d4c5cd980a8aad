/*
 * Tests provisioning, which places the converter's carried bytes at a path with WriteFileIfMissing
 * and returns a ConverterHold whose DeleteIfUnused removes the file once no run holds it. The
 * written file must match the built converter, have mode 0700, run, and appear at its name already
 * complete, which FolderEvents checks through inotify. An existing owner-only file is kept, while
 * a link, a FIFO, a world-writable file or another user's file raises Failure naming the path.
 * Further tests cover two holds sharing one file, a file renamed over the path, a deletion racing
 * a new run, and the choice of temporary folder.
 */
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <thread>

#include "convert/provisioning.h"
#include "ground/failure.h"
#include "tests/testsupport.h"

using namespace provisioning;
using namespace testsupport;

namespace {

// What happened to each name in a folder, as inotify reports it.
class FolderEvents {
public:
    // The watch must exist before the write so that creation events are queued. IN_NONBLOCK lets
    // seenFor stop reading once the queue is empty instead of waiting.
    explicit FolderEvents(const QString& folder)
        : m_descriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(m_descriptor, QFile::encodeName(folder).constData(),
                            IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);
    }
    ~FolderEvents() { ::close(m_descriptor); }

    // The union of the event masks seen for the name since the watch began.
    uint32_t seenFor(const QByteArray& name) {
        // Events are read in place through reinterpret_cast, so the buffer is aligned for
        // inotify_event.
        alignas(inotify_event) char buffer[65536];
        ssize_t length;
        // With IN_NONBLOCK, read returns -1 once no events are left, which ends the loop.
        while ((length = ::read(m_descriptor, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // Events with len 0 concern the watched folder itself and are filed under the
                // empty name.
                m_masks[QByteArray(event->len ? event->name : "")] |= event->mask;
                // Each record is the fixed header followed by len bytes of padded name, so this
                // steps to the next record.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return m_masks.value(name);
    }

private:
    int m_descriptor;
    // Masks are ORed per name and kept across calls, so later calls still report earlier events.
    QHash<QByteArray, uint32_t> m_masks;
};

}  // namespace

class ProvisioningTest : public QObject {
    Q_OBJECT
private slots:
    void carriedConverterIsTheBuiltOne() { QCOMPARE(ConverterBytes(), ReadFile(NconvertPath())); }

    void writesTheBytesExactlyAndPrivately() {
        QTemporaryDir dir;
        const QString path = dir.filePath("nconvert.exe");
        const QByteArray bytes = ConverterBytes();
        const ConverterHold hold = WriteFileIfMissing(bytes, path);
        QVERIFY(hold.holds());
        QCOMPARE(ReadFile(path), bytes);
        QCOMPARE(ListTree(dir.path()), QStringList({"nconvert.exe"}));
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // Only the owner may read, write or run the file; group and others get nothing.
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
        // The written tool works.
        QCOMPARE(Run(path, {"--help"}).exitCode, 0);
    }

    // The owner-only file is kept and not overwritten, yet the hold takes it over: DeleteIfUnused
    // removes it afterwards.
    void keepsATrustedExistingFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("nconvert.exe");
        WriteFile(path, "the user's own converter");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ConverterHold hold = WriteFileIfMissing("carried bytes", path);
        QCOMPARE(ReadFile(path), QByteArray("the user's own converter"));
        hold.DeleteIfUnused();
        QVERIFY(!QFile::exists(path));
    }

    void refusesAnUntrustedExistingFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("writable by others") << "world-writable";
        QTest::newRow("link") << "link";
        QTest::newRow("other owner") << "other-owner";
        QTest::newRow("FIFO") << "fifo";
    }
    void refusesAnUntrustedExistingFile() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("nconvert.exe");
        const QByteArray native = QFile::encodeName(path);
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(native.constData(), 0700), 0);
        } else if (kind == "link") {
            WriteFile(dir.filePath("elsewhere"), "planted");
            QVERIFY(QFile::link(dir.filePath("elsewhere"), path));
        } else {
            WriteFile(path, "planted");
            ::chmod(native.constData(), kind == "world-writable" ? 0777 : 0700);
            if (kind == "other-owner") {
                if (::geteuid() != 0) {
                    QSKIP("only root can give a file to another user");
                }
                // 65534 is the user and group ids this case hands the file to.
                QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
            }
        }
        try {
            (void)WriteFileIfMissing("carried bytes", path);
            QFAIL("an untrusted converter was accepted");
        } catch (const Failure& failure) {
            QVERIFY(failure.description().contains(path));
        }
        // The FIFO is not read back, because opening a FIFO for reading blocks while no writer has
        // it open.
        if (kind != "fifo") {
            QCOMPARE(ReadFile(path), QByteArray("planted"));
        }
    }

    void missingFolderIsAFailure() {
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(Failure,
                                 (void)WriteFileIfMissing("x", dir.filePath("gone/nconvert.exe")));
    }

    // Another run that looks at the path while the bytes are being written must never find a
    // partial file there, so the path may only ever name a complete one.
    void pathNeverNamesAPartlyWrittenFile() {
        QTemporaryDir dir;
        FolderEvents events(dir.path());
        const ConverterHold hold =
            WriteFileIfMissing(ConverterBytes(), dir.filePath("nconvert.exe"));
        const uint32_t seen = events.seenFor("nconvert.exe");
        QVERIFY(seen & IN_CREATE);
        // IN_CREATE is seen, but neither IN_MODIFY nor IN_CLOSE_WRITE: the name appeared without
        // any bytes ever being written under it.
        QCOMPARE(seen & (IN_MODIFY | IN_CLOSE_WRITE), 0u);
        QCOMPARE(ReadFile(dir.filePath("nconvert.exe")), ConverterBytes());
    }

    // Two windows' runs share the file: the one that ends first leaves it to the other.
    void heldConverterOutlivesTheOtherRun() {
        QTemporaryDir dir;
        const QString path = dir.filePath("nconvert.exe");
        ConverterHold first = WriteFileIfMissing("carried bytes", path);
        // The second hold finds the file already there, so "other bytes" are never written.
        ConverterHold second = WriteFileIfMissing("other bytes", path);
        QCOMPARE(ReadFile(path), QByteArray("carried bytes"));
        // second does not delete the file while first still holds it, and afterwards second no
        // longer holds anything.
        second.DeleteIfUnused();
        QVERIFY(!second.holds());
        QCOMPARE(ReadFile(path), QByteArray("carried bytes"));
        first.DeleteIfUnused();
        QCOMPARE(ListTree(dir.path()), QStringList());
    }

    // The path was given to another file during the run: that file is not this run's to delete.
    void deletesOnlyTheFileItHolds() {
        QTemporaryDir dir;
        const QString path = dir.filePath("nconvert.exe");
        ConverterHold hold = WriteFileIfMissing("carried bytes", path);
        WriteFile(dir.filePath("replacement"), "someone else's");
        // The rename puts a different file at the held name, and DeleteIfUnused then leaves it in
        // place.
        QVERIFY(::rename(QFile::encodeName(dir.filePath("replacement")).constData(),
                         QFile::encodeName(path).constData()) == 0);
        hold.DeleteIfUnused();
        QCOMPARE(ReadFile(path), QByteArray("someone else's"));
    }

    // A run that starts while a finishing run deletes the converter gets a complete converter
    // of its own at the path, not the one on its way out.
    void runStartingDuringADeletionGetsAFreshConverter() {
        QTemporaryDir dir;
        const QString path = dir.filePath("nconvert.exe");
        const QByteArray native = QFile::encodeName(path);
        WriteFile(path, "on its way out");
        ::chmod(native.constData(), 0700);
        // The finishing run is played by an exclusive flock on the old file. The thread unlinks
        // that file after 50 ms and only then closes it, releasing the lock.
        const int finishing = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        QCOMPARE(::flock(finishing, LOCK_EX), 0);
        std::thread deleter([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ::unlink(native.constData());
            ::close(finishing);
        });
        ConverterHold hold = WriteFileIfMissing("carried bytes", path);
        deleter.join();
        // The path ends up with the carried bytes, not the unlinked file's, and the new hold still
        // deletes them when done.
        QCOMPARE(ReadFile(path), QByteArray("carried bytes"));
        hold.DeleteIfUnused();
        QVERIFY(!QFile::exists(path));
    }

    void tempFolderFallsBack() {
        // A non-empty TEMP decides where the converter goes. An empty TEMP falls back to
        // XDG_RUNTIME_DIR, and with that unset too, QDir::tempPath is used.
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
